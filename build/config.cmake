# Application configuration fixed at build time. Every value can be
# overridden on the cmake command line (-DDRIFTPOCKET_BUNDLE_ID=...).
set(DRIFTPOCKET_PRODUCT_NAME "Driftpocket" CACHE STRING "Product name")
set(DRIFTPOCKET_BUNDLE_ID "app.driftpocket.Driftpocket" CACHE STRING "Bundle identifier; names the data folder")
set(DRIFTPOCKET_WEBSITE "https://driftpocket.app" CACHE STRING "Product web site")
set(DRIFTPOCKET_FEEDBACK_MAIL "feedback@driftpocket.app" CACHE STRING "Feedback mail address")
set(DRIFTPOCKET_MAINTAINER "The ${DRIFTPOCKET_PRODUCT_NAME} developers <${DRIFTPOCKET_FEEDBACK_MAIL}>"
    CACHE STRING "Maintainer named by the Debian package")
set(DRIFTPOCKET_ISSUES_URL "https://driftpocket.app/issues" CACHE STRING "Where users report problems")
set(DRIFTPOCKET_UPDATE_ENDPOINTS "https://driftpocket.app/releases/{{target}}/{{arch}}/latest.json"
    CACHE STRING "Update manifest endpoints, separated by semicolons")
set(DRIFTPOCKET_UPDATE_PUBKEY "" CACHE STRING "Base64 text of the minisign public key file that signs updates")
set(DRIFTPOCKET_UPDATE_USER_AGENT "Driftpocket-Updater/${PROJECT_VERSION}"
    CACHE STRING "User-Agent header of update requests")
set(DRIFTPOCKET_CONTENT_SECURITY_POLICY
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:")

configure_file(${CMAKE_CURRENT_LIST_DIR}/app_config.h.in
               ${CMAKE_BINARY_DIR}/generated/app_config.h @ONLY)

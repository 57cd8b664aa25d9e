# The Debian package, made by CPack from the install tree under /usr
# (scripts/package --deb). Its dependencies are the libraries the program
# links, as dpkg-shlibdeps finds them, plus the tools it starts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ${DRIFTPOCKET_PRODUCT_NAME} developers")
set(CPACK_PACKAGE_CONTACT ${DRIFTPOCKET_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quick notes and task lists in a panel at the edge of the screen")
# Lines kept short by hand: CPack does not wrap them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "${DRIFTPOCKET_PRODUCT_NAME} lives in the tray: a global shortcut or a click on its"
  "icon slides in a panel at the right edge of the screen that holds cards,"
  "free notes and task lists with checkboxes. Every card is one plain"
  "Markdown file, so other tools can read, back up and edit it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DRIFTPOCKET_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xclip copies to the clipboard, xdg-open opens links and the notes folder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xclip, xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# A package-managed copy never replaces itself: the updater only tells the
# user that a newer version exists.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/mark_deb.cmake)
set(CPACK_DRIFTPOCKET_MARK ${PROJECT_SOURCE_DIR}/scripts/mark-bundle-kind)

include(CPack)

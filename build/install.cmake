# What `cmake --install` lays out under its prefix besides the program in bin/:
# the desktop entry, the icons, the AppStream metadata, the manual page and
# the package documents, named after the bundle identifier where the desktop
# looks them up by it.
set(data ${PROJECT_SOURCE_DIR}/data)
set(generated ${CMAKE_BINARY_DIR}/install)

# The Debian changelog wants its date as RFC 2822 text.
execute_process(COMMAND date -u -R -d "${DRIFTPOCKET_RELEASE_DATE}"
                OUTPUT_VARIABLE DRIFTPOCKET_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

configure_file(${data}/driftpocket.desktop.in ${generated}/${DRIFTPOCKET_BUNDLE_ID}.desktop @ONLY)
configure_file(${data}/driftpocket.metainfo.xml.in ${generated}/${DRIFTPOCKET_BUNDLE_ID}.metainfo.xml @ONLY)
configure_file(${data}/driftpocket.1.in ${generated}/driftpocket.1 @ONLY)
configure_file(${data}/changelog.in ${generated}/changelog @ONLY)

# Debian wants both compressed at the highest level, without a name or time
# in the gzip header, so the same release gives the same bytes.
foreach(document driftpocket.1 changelog)
  add_custom_command(OUTPUT ${generated}/${document}.gz
                     COMMAND gzip -9nc ${generated}/${document} > ${generated}/${document}.gz
                     DEPENDS ${generated}/${document} VERBATIM)
endforeach()
add_custom_target(driftpocket_documents ALL DEPENDS ${generated}/driftpocket.1.gz ${generated}/changelog.gz)

install(FILES ${generated}/${DRIFTPOCKET_BUNDLE_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${DRIFTPOCKET_BUNDLE_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${data}/icons/app.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${DRIFTPOCKET_BUNDLE_ID}.svg)
install(FILES ${data}/icons/symbolic.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps
        RENAME ${DRIFTPOCKET_BUNDLE_ID}-symbolic.svg)
install(FILES ${generated}/driftpocket.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${data}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

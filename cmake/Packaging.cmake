# Installation layout and the Debian package.
include(GNUInstallDirs)

set(PELLORY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/pellory)

# Manual pages and the Debian changelog are shipped compressed as Debian does: gzip -9 with no
# name or time stamp, so the package is reproducible.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PELLORY_GZIPPED "")
function(pellory_gzip source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${GZIP_PROGRAM} -9n -c ${source} > ${output}
                       DEPENDS ${source})
    set(PELLORY_GZIPPED ${PELLORY_GZIPPED} ${output} PARENT_SCOPE)
endfunction()

set(PELLORY_MAN_PAGES pellory-cli)
if(TARGET pellory)
    list(APPEND PELLORY_MAN_PAGES pellory)
endif()
foreach(page IN LISTS PELLORY_MAN_PAGES)
    configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
    pellory_gzip(${CMAKE_BINARY_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A native package (no Debian revision in its version) names its one changelog changelog.gz.
pellory_gzip(${CMAKE_SOURCE_DIR}/data/debian/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(pellory-gzipped-docs ALL DEPENDS ${PELLORY_GZIPPED})

if(TARGET pellory)
    install(TARGETS pellory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/data/${PELLORY_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_SOURCE_DIR}/data/${PELLORY_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
if(TARGET pellory-icon)
    foreach(size IN LISTS PELLORY_ICON_SIZES)
        install(FILES ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/pellory.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${CMAKE_BINARY_DIR}/icons/hicolor/scalable/apps/pellory.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(TARGETS pellory-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/data/debian/copyright
              ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${PELLORY_DOC_DIR})

set(CPACK_PACKAGE_NAME "pellory")
set(CPACK_PACKAGE_VERSION "${PELLORY_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "Pellory developers")
set(CPACK_PACKAGE_CONTACT "Pellory developers <pellory@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Economic calendar and day notes for currency traders")
# Lines of the control file's long description stay under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "One borderless window with a month calendar, the economic-calendar events\n"
       "of the chosen day and a plain-text note for that day. Events come from a\n"
       "weekly XML feed, are cached offline and are filtered by currency and\n"
       "impact; on today the next event is highlighted.\n"
       "\n"
       "Includes pellory-cli, which prints a day's or a week's events in a\n"
       "terminal or as JSON, and exports them as an iCalendar file.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin, which libqt6gui6 only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
set(CPACK_STRIP_FILES ON)
include(CPack)

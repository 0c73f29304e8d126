# Installation layout and the Debian package.
include(GNUInstallDirs)

if(TARGET pellory)
    install(TARGETS pellory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/data/pellory.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
if(TARGET pellory-icon)
    install(FILES ${CMAKE_BINARY_DIR}/pellory.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
endif()
install(TARGETS pellory-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pellory)

set(CPACK_PACKAGE_NAME "pellory")
set(CPACK_PACKAGE_VERSION "${PELLORY_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "Pellory developers")
set(CPACK_PACKAGE_CONTACT "Pellory developers <pellory@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Economic calendar and day notes for currency traders")
set(CPACK_PACKAGE_DESCRIPTION
    "One borderless window with a month calendar, the economic-calendar events of the chosen day \
(fetched from a weekly XML feed, cached offline, filtered by currency and impact) and a \
plain-text note for that day. Includes pellory-cli, which prints a day's events in a terminal.")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin, which libqt6gui6 only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
set(CPACK_STRIP_FILES ON)
include(CPack)

# Uninstalling what `cmake --install` put in place, and the Debian package made from the same install rules
# (scripts/package.sh).
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -D MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
                          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
                  COMMENT "Removing the files of the last install")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zizarodudava)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Seal files and prove later which file you held, and when")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zizarodudava)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The library packages from what the program and the page extension link; the rest is what they run at need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnome-keyring | org.freedesktop.secrets, librsvg2-common, ffmpegthumbnailer, poppler-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer-nogui, gstreamer1.0-plugins-good, gstreamer1.0-libav")
include(CPack)

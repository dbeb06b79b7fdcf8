# The folders an install creates are recorded as it starts (install_folders.txt beside install_manifest.txt), so
# that uninstalling removes them again once empty, and never a folder that was there before.
# Each install rule names its destination with zd_install_folders().
add_library(zd_install_record INTERFACE)
function(zd_install_folders)
  set_property(TARGET zd_install_record APPEND PROPERTY ZD_FOLDERS ${ARGN})
endfunction()
install(CODE "set(zd_folders \"$<TARGET_PROPERTY:zd_install_record,ZD_FOLDERS>\")
set(zd_record \"${CMAKE_BINARY_DIR}/install_folders.txt\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/record_install_folders.cmake)

# Our own targets build warning-free; third-party headers come in as system includes.
# GCC 12 at -O3 reports false overlaps inside std::string concatenation (GCC bug 105329), so -Wrestrict is off.
function(zd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# One GoogleTest executable per module, registered with CTest; test properties may follow PROPERTIES, and a
# command its tests (and their listing) run through may follow RUN_THROUGH.
function(zd_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUN_THROUGH" "PROPERTIES")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  zd_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  if(arg_RUN_THROUGH)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${arg_RUN_THROUGH})
  endif()
  if(arg_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${arg_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

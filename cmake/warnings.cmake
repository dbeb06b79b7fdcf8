# Our own targets build warning-free; third-party headers come in as system includes.
# GCC 12 at -O3 reports false overlaps inside std::string concatenation (GCC bug 105329), so -Wrestrict is off.
function(zd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# One GoogleTest executable per module, registered with CTest.
function(zd_test name)
  add_executable(${name} ${ARGN})
  zd_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# The C interface and the Python module: the table of problems all front
# doors share (api_cases), the C++ driver that calls pqe.h and judges every
# result with the truth-table checker, the program that proves pqe.h is C,
# and the Python tests. Included from tests/api/CMakeLists.txt, after the
# C++ interface's api_tests, which take the shared table too.
enable_language(C)

# The programs a solve runs beside the library.
set(PQE_API_HELPERS kemvo lunsk_plus pqe_bp_worker pqe_bdd_worker)

add_library(api_cases_table STATIC ${CMAKE_CURRENT_LIST_DIR}/api_cases.cpp)
target_link_libraries(api_cases_table PUBLIC test_support)
target_link_libraries(api_tests api_cases_table)

# Prints the table and checks results for the Python tests.
add_executable(api_cases ${CMAKE_CURRENT_LIST_DIR}/api_cases_main.cpp)
target_link_libraries(api_cases api_cases_table)

add_executable(capi_tests ${CMAKE_CURRENT_LIST_DIR}/test_capi.cpp)
target_link_libraries(capi_tests api_cases_table pqe_shared GTest::gtest GTest::gtest_main)
target_compile_definitions(capi_tests PRIVATE BENCH_DIR="${CMAKE_SOURCE_DIR}/bench/instances")
add_dependencies(capi_tests ${PQE_API_HELPERS})
gtest_discover_tests(capi_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

add_executable(c_api_test ${CMAKE_CURRENT_LIST_DIR}/c_api_test.c)
set_target_properties(c_api_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c_api_test PRIVATE -pedantic)
target_link_libraries(c_api_test pqe_shared)
add_dependencies(c_api_test ${PQE_API_HELPERS})
add_test(NAME c_api_test COMMAND c_api_test)
set_tests_properties(c_api_test PROPERTIES TIMEOUT 300)

# The Python module's tests, with Debian's python3 and its pytest (a python3
# earlier on PATH may lack pytest). Not in the sanitizer build: a library
# built with AddressSanitizer cannot be loaded into a python without it.
if(NOT PQE_SANITIZE)
  find_program(PQE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  add_test(NAME python.pqe
    COMMAND ${PQE_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_LIST_DIR}/test_python.py)
  set_tests_properties(python.pqe PROPERTIES TIMEOUT 900 ENVIRONMENT
    "PYTHONPATH=${CMAKE_BINARY_DIR}/python;PYTHONDONTWRITEBYTECODE=1;PQE_API_CASES=$<TARGET_FILE:api_cases>")
endif()

# Driven by the library's lists of strategies and settings: each door
# (command line, C, C++) against them, and the usage text and man page.
add_executable(table_tests ${CMAKE_CURRENT_LIST_DIR}/test_tables.cpp)
target_link_libraries(table_tests test_support pqe_shared GTest::gtest GTest::gtest_main)
target_compile_definitions(table_tests PRIVATE
  PQE_SOLVE_BIN="$<TARGET_FILE:pqe_solve>"
  EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
  BENCH_DIR="${CMAKE_SOURCE_DIR}/bench/instances"
  SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(table_tests pqe_solve ${PQE_API_HELPERS})
gtest_discover_tests(table_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

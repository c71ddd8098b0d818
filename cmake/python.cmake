# The Python module pqe (pure Python, ctypes over the C interface): a copy in
# the build tree, build/python, for the tests and for use from a checkout,
# and its installation. Beside the module, _location.py holds the path of
# libpqe.so.1 relative to the module's folder, so that the module finds the
# library it was built or installed with, under any prefix. Included from
# install.cmake.
set(PQE_PYTHON_SOURCE ${CMAKE_SOURCE_DIR}/libpqe/python/pqe/__init__.py)
set(PQE_PYTHON_TYPED ${CMAKE_SOURCE_DIR}/libpqe/python/pqe/py.typed)
set(PQE_PYTHON_BUILD_DIR ${CMAKE_BINARY_DIR}/python)
set(PQE_SHARED_NAME libpqe.so.1)

include(${CMAKE_CURRENT_LIST_DIR}/python_location.cmake)

configure_file(${PQE_PYTHON_SOURCE} ${PQE_PYTHON_BUILD_DIR}/pqe/__init__.py COPYONLY)
configure_file(${PQE_PYTHON_TYPED} ${PQE_PYTHON_BUILD_DIR}/pqe/py.typed COPYONLY)
get_target_property(pqe_shared_dir pqe_shared LIBRARY_OUTPUT_DIRECTORY)
if(NOT pqe_shared_dir)
  get_target_property(pqe_shared_dir pqe_shared BINARY_DIR)
endif()
pqe_write_location(${PQE_PYTHON_BUILD_DIR}/pqe/_location.py ${PQE_PYTHON_BUILD_DIR}/pqe
                   ${pqe_shared_dir}/${PQE_SHARED_NAME})

# Debian's python3 reads /usr/lib/python3/dist-packages (the packages'
# place) and PREFIX/lib/python3.<minor>/dist-packages for other prefixes
# such as /usr/local. The prefix is known only when installing (make
# install PREFIX=..., the package's /usr), so the folder is chosen then.
set(PQE_PYTHON_DIR "" CACHE STRING
    "Folder of the Python module, absolute or under the prefix; empty: lib/python3/dist-packages for the prefix /usr, else lib/python3.<minor>/dist-packages")
find_program(PQE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PQE_SYSTEM_PYTHON)
  find_program(PQE_SYSTEM_PYTHON python3)
endif()
execute_process(COMMAND ${PQE_SYSTEM_PYTHON} -c "import sys; print(sys.version_info[1])"
                OUTPUT_VARIABLE PQE_PYTHON_MINOR OUTPUT_STRIP_TRAILING_WHITESPACE)

install(CODE "
  set(PQE_PY_SOURCE \"${PQE_PYTHON_SOURCE}\")
  set(PQE_PY_TYPED \"${PQE_PYTHON_TYPED}\")
  set(PQE_PY_DIR \"${PQE_PYTHON_DIR}\")
  set(PQE_PY_MINOR \"${PQE_PYTHON_MINOR}\")
  set(PQE_PY_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(PQE_PY_LOCATION \"${CMAKE_BINARY_DIR}/python-install/_location.py\")
  set(PQE_SHARED_NAME \"${PQE_SHARED_NAME}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/python_location.cmake\")")
install(CODE [[
  if(PQE_PY_DIR)
    set(pqe_py_dir "${PQE_PY_DIR}")
  elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(pqe_py_dir lib/python3/dist-packages)
  else()
    set(pqe_py_dir lib/python3.${PQE_PY_MINOR}/dist-packages)
  endif()
  get_filename_component(pqe_py_dir "${pqe_py_dir}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
  get_filename_component(pqe_py_libdir "${PQE_PY_LIBDIR}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
  pqe_write_location("${PQE_PY_LOCATION}" "${pqe_py_dir}/pqe" "${pqe_py_libdir}/${PQE_SHARED_NAME}")
  file(INSTALL DESTINATION "${pqe_py_dir}/pqe" TYPE FILE FILES "${PQE_PY_SOURCE}" "${PQE_PY_TYPED}" "${PQE_PY_LOCATION}")
]])

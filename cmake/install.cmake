# Installation, uninstallation and the Debian package: the programs, their
# manual pages, the README and the examples; the library libpqe with its
# headers, pkg-config file, CMake package, helper program and Python module.
# Included at the end of the top CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

set(PQE_PACKAGE_NAME pqe-solvers)
set(PQE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PQE_PACKAGE_NAME})
set(PQE_MAINTAINER "PQE solver developers <pqe-solvers@maintainers.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(PQE_PROGRAMS kemvo lunsk_plus pqe_verify)
if(TARGET pqe_solve)
  list(APPEND PQE_PROGRAMS pqe_solve)
endif()

# Each program's manual page carries the program's file name.
set(PQE_MAN_PAGES)
foreach(program ${PQE_PROGRAMS})
  get_target_property(file_name ${program} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${program})
  endif()
  list(APPEND PQE_MAN_PAGES ${CMAKE_SOURCE_DIR}/man/${file_name}.1)
endforeach()

install(TARGETS ${PQE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PQE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The library's page, for C and C++ alike (pqe++.3 sources it).
install(FILES ${CMAKE_SOURCE_DIR}/man/pqe.3 ${CMAKE_SOURCE_DIR}/man/pqe++.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${PQE_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${PQE_DOC_DIR}/examples
        FILES_MATCHING PATTERN "*.cnf" PATTERN "*.txt" PATTERN "*.clauses")

include(${CMAKE_CURRENT_LIST_DIR}/library_install.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/python.cmake)

# What an installation holds, built without the tests: `make install`
# builds this target only.
add_custom_target(installable DEPENDS ${PQE_PROGRAMS} pqe_shared pqe_static pqe_bp_worker pqe_bdd_worker)

# Removes what the last install listed in its manifest.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DDOC_DIR_NAME=${PQE_PACKAGE_NAME} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PQE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PQE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PQE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "partial quantifier elimination for CNF formulas")
set(CPACK_PACKAGE_DESCRIPTION
    "Solvers that compute, for a CNF formula F with quantified and free variables and a set of target clauses G, a formula H over the free variables with H and Exists X [F without G] equivalent to Exists X [F]: kemvo, lunsk+, pqe-solve, the result checker pqe-verify, and the library libpqe with its C++, C and Python interfaces.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the packages of the shared libraries the programs
# load (the MiniSat library; CaDiCaL is linked statically).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libpqe.so.1: a shlibs file for packages built against
# it, and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The package takes the files of the default component, so that its install
# step writes install_manifest_Unspecified.txt and leaves the manifest of
# `make install` (install_manifest.txt) alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)

add_subdirectory(tests/delivery)

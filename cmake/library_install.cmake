# libpqe for other programs: libpqe.so* and libpqe.a in LIBDIR, the headers
# in include/pqe/, pqe.pc for pkg-config, the CMake package (find_package(pqe)
# gives pqe::pqe and pqe::pqe_static) and the helper programs the library
# runs, pqe-bp-worker and pqe-bdd-worker, in LIBEXECDIR/pqe. Included from
# install.cmake.
include(CMakePackageConfigHelpers)

set(PQE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pqe)
set_target_properties(pqe_shared PROPERTIES EXPORT_NAME pqe)
set_target_properties(pqe_static PROPERTIES EXPORT_NAME pqe_static)
install(TARGETS pqe_shared pqe_static EXPORT pqeTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/libpqe/include/pqe DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
install(TARGETS pqe_bp_worker pqe_bdd_worker RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pqe)
# A statically linked program cannot find the helpers from its own place and
# names one folder in Options::helper_dir: LIBEXECDIR/pqe holds all four,
# kemvo and lunsk+ as links to the programs in BINDIR.
file(RELATIVE_PATH pqe_helpers_to_bin /prefix/${CMAKE_INSTALL_LIBEXECDIR}/pqe /prefix/${CMAKE_INSTALL_BINDIR})
set(pqe_helper_links)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/helper-links)
foreach(program kemvo lunsk+)
  file(CREATE_LINK ${pqe_helpers_to_bin}/${program} ${CMAKE_BINARY_DIR}/helper-links/${program} SYMBOLIC)
  list(APPEND pqe_helper_links ${CMAKE_BINARY_DIR}/helper-links/${program})
endforeach()
install(FILES ${pqe_helper_links} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pqe)

install(EXPORT pqeTargets NAMESPACE pqe:: DESTINATION ${PQE_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pqeConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/pqeConfig.cmake INSTALL_DESTINATION ${PQE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/pqeConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/pqeConfig.cmake ${CMAKE_BINARY_DIR}/pqeConfigVersion.cmake
        DESTINATION ${PQE_CMAKE_DIR})

# pkg-config: the prefix relative to the .pc file; a static link also
# needs the SAT solvers' and the diagram package's libraries and the C++
# runtime (for C programs).
file(RELATIVE_PATH PQE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" PQE_PC_TO_PREFIX "${PQE_PC_TO_PREFIX}")
set(PQE_PC_LIBS_PRIVATE "-lcadical -lminisat -lbdd -lstdc++ -lm -pthread -ldl")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pqe.pc.in ${CMAKE_BINARY_DIR}/pqe.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pqe.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

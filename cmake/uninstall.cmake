# Removes the files an install listed in MANIFEST, below $DESTDIR as the
# install put them, then the package's own folders that are left empty: its
# documentation folder and the library's folders named pqe (include/pqe,
# lib/cmake/pqe, libexec/pqe and the Python package, with the byte code
# python compiled there). Folders shared with other software (bin/, man1/,
# lib/) stay.
# Usage: DESTDIR=<dir> cmake -DMANIFEST=<install_manifest.txt> -DDOC_DIR_NAME=<name> -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no install manifest ${MANIFEST}: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
set(folders)
foreach(listed ${installed})
  # The manifest lists the paths without DESTDIR.
  set(path "$ENV{DESTDIR}${listed}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    message(STATUS "removed ${path}")
  else()
    message(STATUS "already gone: ${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
# Deepest first, so that examples/ goes before its parent.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  # The Python package's byte code comes from its own modules only.
  if(folder MATCHES "/pqe$" AND IS_DIRECTORY "${folder}/__pycache__")
    file(REMOVE_RECURSE "${folder}/__pycache__")
  endif()
  if(folder MATCHES "(/doc/${DOC_DIR_NAME}(/.*)?|/pqe)$" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
      message(STATUS "removed ${folder}")
    endif()
  endif()
endforeach()

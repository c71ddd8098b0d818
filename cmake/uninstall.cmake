# Removes the files an install listed in MANIFEST, below $DESTDIR as the
# install put them, then the package's documentation folders that are left
# empty. Folders shared with other software (bin/, man1/) stay.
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
  if(folder MATCHES "/doc/${DOC_DIR_NAME}(/.*)?$" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
      message(STATUS "removed ${folder}")
    endif()
  endif()
endforeach()

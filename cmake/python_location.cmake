# pqe_write_location(FILE MODULE_DIR LIBRARY): writes the Python module's
# _location.py, the path of LIBRARY relative to MODULE_DIR. Used when
# configuring (the build tree's module) and when installing.
function(pqe_write_location file module_dir library)
  file(RELATIVE_PATH relative "${module_dir}" "${library}")
  file(WRITE "${file}" "# Written by the build: libpqe.so.1 relative to this folder.\nLIBRARY = \"${relative}\"\n")
endfunction()

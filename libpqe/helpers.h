// Where the helper programs of the strategy table (each row names its own)
// are; the cores and the CPU time of the process.
#pragma once
#include <string>
#include <vector>

namespace pqe {

// helper_dir alone when given; else the directory of the module that holds
// the library (the shared library, or the program it is linked into), then
// the directories where an installation puts the programs relative to it.
std::vector<std::string> helper_dirs(const std::string &helper_dir);

// The path of an executable program in the first directory that has it,
// or "" with why it cannot be run.
std::string find_helper(const std::vector<std::string> &dirs, const char *program, std::string &why);

// The cores this process may run on, at least 1.
int available_cores();
// CPU seconds of this process and of its children reaped so far.
double cpu_seconds_with_children();

}  // namespace pqe

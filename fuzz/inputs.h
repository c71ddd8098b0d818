// How the harnesses turn fuzz bytes into command lines and problem files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The bytes as the words after "prog root": words are separated by NUL or
// newline bytes (so an empty word can occur).
std::vector<std::string> option_words(const uint8_t *data, size_t size);

// argv for "prog root words...", pointing into the strings (which must
// outlive it), ended by nullptr.
std::vector<char *> make_argv(const std::string &prog, const std::string &root,
                              std::vector<std::string> &words);

// A whole run: the first byte selects a set of options, the rest holds
// root.cnf, root.txt and root.clauses separated by NUL bytes (missing parts
// are empty files).
struct RunInput {
  unsigned selector = 0;
  std::string cnf, txt, clauses;
};
RunInput split_run_input(const uint8_t *data, size_t size);

// Writes the three files of root; abort()s if it cannot.
void write_problem_files(const std::string &root, const RunInput &in);

// A scratch directory of this process, made once, removed at exit.
const std::string &scratch_dir();

}  // namespace fuzz

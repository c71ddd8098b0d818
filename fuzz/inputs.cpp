/*
 * Turns fuzz bytes into either option words with an argv over them, or a selector and three texts
 * written as problem files. An argv borrows its strings, and make_argv keeps the first two in
 * statics, so each call invalidates the argv before it. The scratch directory is made on first use
 * and then shared by later runs.
 */
#include "fuzz/inputs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

std::vector<std::string> option_words(const uint8_t *data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0' || data[i] == '\n')
      words.emplace_back();
    else
      words.back().push_back(static_cast<char>(data[i]));
  }
  // Empty input gives no words, while a single newline gives two empty ones.
  if (size == 0) words.clear();
  return words;
}

std::vector<char *> make_argv(const std::string &prog, const std::string &root,
                              std::vector<std::string> &words) {
  static std::string prog_copy, root_copy;
  prog_copy = prog;
  root_copy = root;
  std::vector<char *> argv = {prog_copy.data(), root_copy.data()};
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

RunInput split_run_input(const uint8_t *data, size_t size) {
  RunInput in;
  if (size == 0) return in;
  in.selector = data[0];
  std::string *parts[] = {&in.cnf, &in.txt, &in.clauses};
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    // Only the first two NULs separate parts; later ones stay in clauses as data.
    if (data[i] == '\0' && part < 2)
      ++part;
    else
      parts[part]->push_back(static_cast<char>(data[i]));
  }
  return in;
}

void write_problem_files(const std::string &root, const RunInput &in) {
  const std::pair<const char *, const std::string *> files[] = {
      {".cnf", &in.cnf}, {".txt", &in.txt}, {".clauses", &in.clauses}};
  for (const auto &f : files) {
    std::ofstream out(root + f.first, std::ios::binary | std::ios::trunc);
    out << *f.second;
    // Flushing here exposes a write error that the destructor would swallow.
    if (!out.flush()) abort();
  }
}

namespace {
std::string made_dir;
void remove_scratch() { std::filesystem::remove_all(made_dir); }
}  // namespace

const std::string &scratch_dir() {
  if (made_dir.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pqe-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    made_dir = tmpl;
    // A run_in_child child leaves through _exit, which skips this handler, so the directory
    // survives it.
    atexit(remove_scratch);
  }
  return made_dir;
}

}  // namespace fuzz

#include "app/problem_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "formula/dimacs.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::ReadError;
using pqe_core::folder_text;
using pqe_core::parse_dimacs_file;
using pqe_core::parse_numbers_file;

namespace app {
namespace {

const std::string kQdimacsEnding = ".qdimacs";
const std::string kCnfEnding = ".cnf";
const std::string kResultEnding = ".res.cnf";

bool ends_with(const std::string &s, const std::string &end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string without(const std::string &s, const std::string &end) { return s.substr(0, s.size() - end.size()); }

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool is_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The programs' readers word a missing file the same way.
std::ifstream open_text(const std::string &path) {
  const std::string folder = folder_text(path);
  if (!folder.empty()) throw pqe::InputError(folder);
  std::ifstream in(path);
  if (!in) throw pqe::InputError("cannot open file " + path);
  return in;
}

void read_targets_file(pqe::Problem &p, const std::string &path) {
  std::ifstream in = open_text(path);
  p.read_targets(in, path);
}

// root.cnf and root.txt through the shared readers, which drop a clause
// holding v and -v as read_files does, so that target indices count the
// same clauses; the targets come from targets_file.
pqe::Problem read_root_with_targets(const std::string &root, const std::string &targets_file) {
  DNF F;
  int num_vars = 0;
  bool clean = true;
  std::vector<int> free_vars;
  ReadError err;
  if (!parse_dimacs_file(root + kCnfEnding, F, num_vars, clean, err, {}) ||
      !parse_numbers_file(root + ".txt", free_vars, err))
    throw pqe::InputError(err.message());
  pqe::Problem p;
  p.set_num_vars(num_vars);
  for (const CUBE &c : F) p.add_clause(c);
  for (int v : free_vars) p.add_free(v);
  read_targets_file(p, targets_file);
  return p;
}

pqe::Problem read_qdimacs(std::istream &in, const std::string &name, const std::string &targets_file) {
  pqe::Problem p = pqe::Problem::read_qdimacs(in, name);
  if (targets_file.empty())
    p.target_all();
  else
    read_targets_file(p, targets_file);
  return p;
}

}  // namespace

ProblemSource classify_problem(const std::string &arg) {
  if (arg == "-") return {ProblemSource::STANDARD_INPUT, ""};
  if (ends_with(arg, kQdimacsEnding)) return {ProblemSource::QDIMACS_FILE, arg};
  // Every root that was ever accepted stays a root.
  if (exists(arg + kCnfEnding)) return {ProblemSource::ROOT, arg};
  if (ends_with(arg, kCnfEnding)) return {ProblemSource::ROOT, without(arg, kCnfEnding)};
  if (is_file(arg)) return {ProblemSource::QDIMACS_FILE, arg};
  return {ProblemSource::ROOT, arg};
}

pqe::Problem read_problem(const ProblemSource &s, const std::string &targets_file) {
  switch (s.kind) {
    case ProblemSource::ROOT:
      return targets_file.empty() ? pqe::Problem::read_files(s.path) : read_root_with_targets(s.path, targets_file);
    case ProblemSource::QDIMACS_FILE: {
      std::ifstream in = open_text(s.path);
      return read_qdimacs(in, s.path, targets_file);
    }
    case ProblemSource::STANDARD_INPUT:
      break;
  }
  return read_qdimacs(std::cin, "standard input", targets_file);
}

std::string quantifier_warning(const ProblemSource &s, const pqe::Problem &p) {
  if (s.kind == ProblemSource::ROOT || p.num_clauses() == 0) return "";
  const std::vector<int> &free = p.free_vars();
  for (const pqe::Clause &C : p.clauses())
    for (int lit : C)
      if (!std::binary_search(free.begin(), free.end(), std::abs(lit))) return "";
  const std::string name = s.kind == ProblemSource::STANDARD_INPUT ? "standard input" : s.path;
  return name + " has no quantified variable (no e line): every variable is free and H is F itself";
}

std::string default_result_name(const ProblemSource &s) {
  switch (s.kind) {
    case ProblemSource::ROOT:
      return s.path + kResultEnding;
    case ProblemSource::QDIMACS_FILE:
      return (ends_with(s.path, kQdimacsEnding) ? without(s.path, kQdimacsEnding) : s.path) + kResultEnding;
    case ProblemSource::STANDARD_INPUT:
      break;
  }
  return "-";
}

}  // namespace app

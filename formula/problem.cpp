/*
 * Loads a problem from three files into one PqeProblem and checks that its lists fit the formula.
 * The formula is read first, since the ranges for free variables and targets come from its
 * variable count and its number of kept clauses. Checking also rewrites the lists where the chosen
 * ListCheck asks for it, so callers must use them after the check. The data-check entry points
 * turn a ProblemError into message text, while read_problem_files hands it back raw.
 */
#include "formula/problem.h"

#include <algorithm>

#include <set>

#include "formula/dimacs.h"

namespace pqe_core {

namespace {

// Sorts the list and drops repeats.
void sort_unique(std::vector<int> &v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

const int *first_outside(const std::vector<int> &v, int lo, int hi) {
  for (const int &x : v)
    if (x < lo || x > hi) return &x;
  return nullptr;
}

// The set only answers whether a value was seen; kept preserves the order, so 3 1 3 2 becomes 3 1
// 2.
void drop_repeats(std::vector<int> &v) {
  std::set<int> seen;
  std::vector<int> kept;
  for (int x : v)
    if (seen.insert(x).second) kept.push_back(x);
  v = kept;
}

// No target is required here, so NO_TARGET cannot arise and data_message needs to tell only two
// kinds apart.
const ProblemChecks kDataChecks = {ListCheck::IN_RANGE_SORTED, false, ListCheck::IN_RANGE_SORTED,
                                   ClauseCount::EXACT};

namespace {

// Applies one list check; false with the entry outside lo..hi.
bool check_list(std::vector<int> &v, ListCheck c, int lo, int hi, int &bad) {
  if (c == ListCheck::NONE) return true;
  // The range test comes before any rewriting, so a list that fails is left as it was.
  if (const int *x = first_outside(v, lo, hi)) {
    bad = *x;
    return false;
  }
  if (c == ListCheck::IN_RANGE_ONCE) drop_repeats(v);
  if (c == ListCheck::IN_RANGE_SORTED) sort_unique(v);
  return true;
}

// The data checks' words for a failed check.
std::string data_message(const PqeProblem &p, const ProblemError &e) {
  if (e.kind == ProblemError::FREE_VAR)
    return "free variable " + std::to_string(e.value) + " is out of range: the formula has variables 1 to " +
           std::to_string(p.num_vars);
  return "target clause index " + std::to_string(e.value) + " is out of range: the formula has " +
         std::to_string(p.F.size()) + " clauses (indices from 0)";
}

}  // namespace

bool check_problem(PqeProblem &p, const ProblemChecks &c, ProblemError &e) {
  if (!check_list(p.free_vars, c.free_vars, 1, p.num_vars, e.value)) {
    e.kind = ProblemError::FREE_VAR;
    return false;
  }
  if (c.need_target && p.targets.empty()) {
    e.kind = ProblemError::NO_TARGET;
    return false;
  }
  // With an empty formula the upper bound is -1: any listed target fails, while an empty list
  // passes.
  if (!check_list(p.targets, c.targets, 0, static_cast<int>(p.F.size()) - 1, e.value)) {
    e.kind = ProblemError::TARGET;
    return false;
  }
  return true;
}

bool read_problem_files(const std::string &root, const ProblemChecks &c, PqeProblem &p, ProblemError &e,
                        const ReadWarning &warn) {
  bool clean = true;
  // Kind and file are set ahead of each read, so a failing reader can return at once with e
  // already filled in.
  e.kind = ProblemError::READ;
  e.file = ProblemError::CNF;
  if (!parse_dimacs_file(root + ".cnf", p.F, p.num_vars, clean, e.read, warn, c.clause_count)) return false;
  e.file = ProblemError::TXT;
  if (!parse_numbers_file(root + ".txt", p.free_vars, e.read)) return false;
  e.file = ProblemError::CLAUSES;
  if (!parse_numbers_file(root + ".clauses", p.targets, e.read)) return false;
  return check_problem(p, c, e);
}

bool validate_problem(PqeProblem &p, std::string &error) {
  ProblemError e;
  if (check_problem(p, kDataChecks, e)) return true;
  error = data_message(p, e);
  return false;
}

bool read_problem(const std::string &root, PqeProblem &p, ReadError &err, const ReadWarning &warn) {
  ProblemError e;
  if (read_problem_files(root, kDataChecks, p, e, warn)) return true;
  // The text already starts with the root, so names_file is true to keep message() from prefixing
  // a file name.
  err = e.kind == ProblemError::READ ? e.read : ReadError{root + ": " + data_message(p, e), true, kOpenFault, "", true};
  return false;
}

// Slot 0 is unused so that variables index directly: 4 variables with 2 and 4 free give 0 0 1 0 1.
// Entries must already lie in 1 to num_vars, as the range check ensures.
std::vector<char> free_mask(const PqeProblem &p) {
  std::vector<char> free(p.num_vars + 1, 0);
  for (int v : p.free_vars) free[v] = 1;
  return free;
}

}  // namespace pqe_core

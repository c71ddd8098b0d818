#include "formula/problem.h"

#include <algorithm>

#include <set>

#include "formula/dimacs.h"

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

void drop_repeats(std::vector<int> &v) {
  std::set<int> seen;
  std::vector<int> kept;
  for (int x : v)
    if (seen.insert(x).second) kept.push_back(x);
  v = kept;
}

bool validate_problem(PqeProblem &p, std::string &error) {
  if (const int *v = first_outside(p.free_vars, 1, p.num_vars)) {
    error = "free variable " + std::to_string(*v) + " is out of range: the formula has variables 1 to " +
            std::to_string(p.num_vars);
    return false;
  }
  if (const int *t = first_outside(p.targets, 0, static_cast<int>(p.F.size()) - 1)) {
    error = "target clause index " + std::to_string(*t) + " is out of range: the formula has " +
            std::to_string(p.F.size()) + " clauses (indices from 0)";
    return false;
  }
  sort_unique(p.free_vars);
  sort_unique(p.targets);
  return true;
}

bool read_problem(const std::string &root, PqeProblem &p, ReadError &err, const ReadWarning &warn) {
  bool clean = true;
  if (!parse_dimacs_file(root + ".cnf", p.F, p.num_vars, clean, err, warn) ||
      !parse_numbers_file(root + ".txt", p.free_vars, err) || !parse_numbers_file(root + ".clauses", p.targets, err))
    return false;
  std::string why;
  if (validate_problem(p, why)) return true;
  err = ReadError{root + ": " + why, true, 0};
  return false;
}

std::vector<char> free_mask(const PqeProblem &p) {
  std::vector<char> free(p.num_vars + 1, 0);
  for (int v : p.free_vars) free[v] = 1;
  return free;
}

#include "formula/problem.h"

#include <algorithm>

namespace {

// Sorts the list and drops repeats.
void sort_unique(std::vector<int> &v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

bool validate_problem(PqeProblem &p, std::string &error) {
  for (int v : p.free_vars)
    if (v < 1 || v > p.num_vars) {
      error = "free variable " + std::to_string(v) + " is out of range: the formula has variables 1 to " +
              std::to_string(p.num_vars);
      return false;
    }
  for (int t : p.targets)
    if (t < 0 || static_cast<size_t>(t) >= p.F.size()) {
      error = "target clause index " + std::to_string(t) + " is out of range: the formula has " +
              std::to_string(p.F.size()) + " clauses (indices from 0)";
      return false;
    }
  sort_unique(p.free_vars);
  sort_unique(p.targets);
  return true;
}

std::vector<char> free_mask(const PqeProblem &p) {
  std::vector<char> free(p.num_vars + 1, 0);
  for (int v : p.free_vars) free[v] = 1;
  return free;
}

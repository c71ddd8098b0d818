/*
 * Derives a diagram variable order from the clauses. place_variables starts from the problem's own
 * numbering, lets one_round move the positions and total_span judge them, and keeps the last
 * positions that lowered the sum. The variables that occur then enter a VarMap in that order, its
 * two tables inverse to each other.
 */
#include "bdd/order.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace pqe_core {

namespace {

const int kRounds = 32;

// Summed span of the clauses: the measure the placement lowers.
double total_span(const DNF &clauses, const std::vector<double> &pos) {
  double span = 0;
  for (const CUBE &C : clauses) {
    double lo = 1e300, hi = -1e300;
    for (int lit : C) {
      lo = std::min(lo, pos[std::abs(lit)]);
      hi = std::max(hi, pos[std::abs(lit)]);
    }
    // An empty clause leaves lo and hi at their start values and would add -2e300.
    if (!C.empty()) span += hi - lo;
  }
  return span;
}

// Each variable moves to the mean centre of its clauses; ranks replace the
// raw means so that positions stay spread.
std::vector<double> one_round(const DNF &clauses, const std::vector<double> &pos, int num_vars) {
  std::vector<double> sum(num_vars + 1, 0), count(num_vars + 1, 0);
  for (const CUBE &C : clauses) {
    if (C.empty()) continue;
    double centre = 0;
    for (int lit : C) centre += pos[std::abs(lit)];
    centre /= static_cast<double>(C.size());
    for (int lit : C) {
      sum[std::abs(lit)] += centre;
      count[std::abs(lit)] += 1;
    }
  }
  std::vector<int> vars(num_vars);
  std::iota(vars.begin(), vars.end(), 1);
  auto target = [&](int v) { return count[v] > 0 ? sum[v] / count[v] : pos[v]; };
  // From the first positions, clauses {1, 3} and {2, 4} have centres 1 and 2: the order becomes 1,
  // 3, 2, 4 and the span falls from 4 to 2. Ties keep the lower number first.
  std::stable_sort(vars.begin(), vars.end(), [&](int a, int b) { return target(a) < target(b); });
  std::vector<double> next(num_vars + 1, 0);
  for (int k = 0; k < num_vars; ++k) next[vars[k]] = k;
  return next;
}

}  // namespace

void VarMap::add(int v) {
  if (diagram[v] >= 0) return;
  diagram[v] = size();
  problem.push_back(v);
}

// The shift by one lets diagram variable 0 carry a sign; an unmapped variable would give 0.
int VarMap::to_diagram(int lit) const {
  const int k = diagram[std::abs(lit)] + 1;
  return lit < 0 ? -k : k;
}

int VarMap::to_problem(int lit) const {
  const int v = problem[std::abs(lit) - 1];
  return lit < 0 ? -v : v;
}

VarMap place_variables(const DNF &clauses, int num_vars) {
  std::vector<double> pos(num_vars + 1, 0);
  for (int v = 1; v <= num_vars; ++v) pos[v] = v - 1;
  double best = total_span(clauses, pos);
  std::vector<double> best_pos = pos;
  for (int round = 0; round < kRounds; ++round) {
    pos = one_round(clauses, pos, num_vars);
    const double span = total_span(clauses, pos);
    // A round that merely equals the best also ends the search, and its positions are dropped.
    if (span >= best) break;
    best = span;
    best_pos = pos;
  }
  std::vector<char> used(num_vars + 1, 0);
  for (const CUBE &C : clauses)
    for (int lit : C) used[std::abs(lit)] = 1;
  std::vector<int> order;
  for (int v = 1; v <= num_vars; ++v)
    if (used[v]) order.push_back(v);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return best_pos[a] < best_pos[b]; });
  VarMap map;
  map.diagram.assign(num_vars + 1, -1);
  for (int v : order) map.add(v);
  return map;
}

}  // namespace pqe_core

/*
 * Builds the index-th soak problem from a seed in three steps: the index picks a shape, the shape
 * picks where the base formula comes from, and a switch then bends that formula into the corner
 * case. The helpers edit one Problem in place and draw from one Rng, so the order of the draws
 * decides the result. Targets are positions in the clause list, which is why new clauses go to the
 * end and none is removed.
 */
#include "tests/soak/soak_problems.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "tests/random_problems.h"

using pqe_check::Clause;
using pqe_check::Problem;

namespace soak {
namespace {

using pqe_gen::Rng;

std::set<int> free_set(const Problem &p) { return std::set<int>(p.free_vars.begin(), p.free_vars.end()); }

bool has_quantified(const Clause &c, const std::set<int> &free) {
  for (int lit : c)
    if (!free.count(std::abs(lit))) return true;
  return false;
}

bool any_free_only_target(const Problem &p) {
  const std::set<int> free = free_set(p);
  // An empty target has no quantified literal either, so it counts as free only.
  for (int t : p.targets)
    if (!has_quantified(p.clauses[t], free)) return true;
  return false;
}

// A quantified literal of a target, or 0 when no target has one.
int quantified_target_lit(Rng &rng, const Problem &p, int &target) {
  const std::set<int> free = free_set(p);
  for (int t : p.targets) {
    std::vector<int> lits;
    for (int lit : p.clauses[t])
      if (!free.count(std::abs(lit))) lits.push_back(lit);
    // The first target with a quantified literal wins; only the choice of the literal within it is
    // random.
    if (lits.empty()) continue;
    target = t;
    return lits[rng.below(static_cast<int>(lits.size()))];
  }
  return 0;
}

// The four clauses over two variables: no assignment satisfies them.
void make_unsat(Rng &rng, Problem &p) {
  const int a = rng.between(1, p.num_vars);
  int b = rng.between(1, p.num_vars);
  // The next variable, wrapping at the end: of 5 variables, a = 5 gives 5 % 5 + 1 = 1. It differs
  // from a when there are at least two.
  if (b == a) b = a % p.num_vars + 1;
  for (int sa : {1, -1})
    for (int sb : {1, -1}) p.clauses.push_back({sa * a, sb * b});
}

void add_units(Rng &rng, Problem &p) {
  for (int i = rng.between(1, 3); i > 0; --i) p.clauses.push_back({rng.signed_lit(rng.between(1, p.num_vars))});
}

// Variables beyond those of the clauses, some free, some quantified.
void add_unused_vars(Rng &rng, Problem &p) {
  const int extra = rng.between(1, 4);
  // num_vars must still hold the old count here: with 6 variables and 3 extra, the new ones are 7,
  // 8 and 9.
  for (int v = p.num_vars + 1; v <= p.num_vars + extra; ++v)
    if (rng.chance(70)) p.free_vars.push_back(v);
  p.num_vars += extra;
}

// A unit clause that satisfies a target from the start.
void satisfy_target(Rng &rng, Problem &p) {
  int t = 0;
  const int lit = quantified_target_lit(rng, p, t);
  if (lit != 0) p.clauses.push_back({lit});
}

// Makes a quantified literal of a target pure: the target is then blocked
// at that literal (it has no clause to resolve with).
void block_target(Rng &rng, Problem &p) {
  int t = 0;
  const int lit = quantified_target_lit(rng, p, t);
  for (Clause &c : p.clauses)
    for (int &l : c)
      if (l == -lit) l = lit;
}

// Random 3-CNF beyond the truth tables, near the satisfiability threshold.
Problem larger_problem(Rng &rng) {
  Problem p;
  p.num_vars = rng.between(26, 45);
  // Between 3.0 and 4.6 clauses a variable, drawn in tenths: 30 variables and a draw of 43 give
  // 1290 / 10 = 129.
  const int num_clauses = p.num_vars * rng.between(30, 46) / 10;
  for (int i = 0; i < num_clauses; ++i) {
    std::set<int> vars;
    while (vars.size() < 3) vars.insert(rng.between(1, p.num_vars));
    Clause c;
    for (int v : vars) c.push_back(rng.signed_lit(v));
    p.clauses.push_back(c);
  }
  for (int v = 1; v <= p.num_vars; ++v)
    if (rng.chance(30)) p.free_vars.push_back(v);
  const std::set<int> free = free_set(p);
  std::set<int> targets;
  for (int tries = rng.between(1, 4); tries > 0; --tries) {
    const int t = rng.below(num_clauses);
    if (has_quantified(p.clauses[t], free)) targets.insert(t);
  }
  // Without a target, a unit clause over a variable made quantified becomes one. It sits at index
  // num_clauses, right after the random clauses.
  if (targets.empty()) {
    p.clauses.push_back({rng.between(1, p.num_vars)});
    p.free_vars.erase(std::remove(p.free_vars.begin(), p.free_vars.end(), p.clauses.back()[0]),
                      p.free_vars.end());
    targets.insert(num_clauses);
  }
  p.targets.assign(targets.begin(), targets.end());
  return p;
}

// The order must match kShapeNames, and NUM_SHAPES stays last because it is the count.
enum Shape {
  RANDOM,
  UNSAT,
  EMPTY_CLAUSE,
  UNITS,
  UNUSED_VARS,
  TARGET_SATISFIED,
  TARGET_BLOCKED,
  ALL_FREE,
  ALL_QUANTIFIED,
  EMPTY_TARGET,
  LARGER,
  STRUCTURED,
  NUM_SHAPES
};

const char *const kShapeNames[NUM_SHAPES] = {
    "random",           "unsat",          "empty clause", "unit clauses",   "unused variables",
    "target satisfied", "target blocked", "all free",     "all quantified", "empty target",
    "larger",           "structured"};

}  // namespace

SoakProblem make_problem(uint64_t seed, int index) {
  // Each index gets its own generator, so one problem can be rebuilt without making those before
  // it.
  Rng rng(seed * 1000003 + static_cast<uint64_t>(index));
  const Shape shape = static_cast<Shape>(index % NUM_SHAPES);
  SoakProblem sp;
  sp.shape = kShapeNames[shape];
  Problem &p = sp.problem;
  if (shape == LARGER) {
    p = larger_problem(rng);
  } else if (shape == STRUCTURED) {
    // The shape comes round every 12 indices: 11, 23 and 35 ask for entries 0, 1 and 2, modulo the
    // length of the list.
    static const std::vector<pqe_gen::NamedProblem> structured = pqe_gen::structured_problems();
    p = structured[(index / NUM_SHAPES) % structured.size()].problem;
  } else {
    p = pqe_gen::random_problem(seed * 7919 + static_cast<uint64_t>(index));
  }
  switch (shape) {
    case UNSAT: make_unsat(rng, p); break;
    case EMPTY_CLAUSE: p.clauses.push_back({}); break;
    case UNITS: add_units(rng, p); break;
    case UNUSED_VARS: add_unused_vars(rng, p); break;
    case TARGET_SATISFIED: satisfy_target(rng, p); break;
    case TARGET_BLOCKED: block_target(rng, p); break;
    case ALL_FREE:
      p.free_vars.clear();
      for (int v = 1; v <= p.num_vars; ++v) p.free_vars.push_back(v);
      break;
    case ALL_QUANTIFIED: p.free_vars.clear(); break;
    case EMPTY_TARGET:
      p.clauses.push_back({});
      p.targets.push_back(static_cast<int>(p.clauses.size()) - 1);
      break;
    default: break;
  }
  // Taken after the edits, since ALL_FREE and EMPTY_TARGET can turn it true.
  sp.free_only_target = any_free_only_target(p);
  return sp;
}

}  // namespace soak

/*
 * Computes reference answers by brute force and supplies problems to try solvers on. Two tables
 * record, for each assignment of the free variables, whether the formula has a model there with
 * and without its targets; comparing them shows which assignments a result must exclude, may
 * exclude or has to leave. simplify_then puts a strategy behind the simplifier, small_cases lists
 * corner cases by hand, and shaped_problem adds clauses to a random problem.
 */
#include "tests/solve/solve_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "solver/simplify.h"
#include "tests/random_problems.h"

using namespace pqe_core;

namespace solve_test {
namespace {

// Values of the six lowest assignment bits across the 64 bits of a word.
constexpr uint64_t kLowPatterns[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                      0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                      0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// Per free assignment (bit i is the value of free_vars[i]): whether F \ G
// and whether F has a model there.
struct FreeTables {
  std::vector<char> rest_sat, all_sat;
};

uint64_t clause_mask(const CUBE &c, const std::vector<uint64_t> &masks) {
  uint64_t m = 0;
  for (int lit : c) m |= lit > 0 ? masks[lit] : ~masks[-lit];
  return m;
}

FreeTables free_tables(const PqeProblem &p) {
  const int n = p.num_vars;
  // ADD_FAILURE does not leave the function, so the size is tested again below and the tables come
  // back all zero.
  if (n > pqe_check::kMaxVars) ADD_FAILURE() << "problem too large for truth tables: " << n;
  const size_t nfree = p.free_vars.size();
  FreeTables t;
  t.rest_sat.assign(size_t(1) << nfree, 0);
  t.all_sat.assign(size_t(1) << nfree, 0);
  if (n > pqe_check::kMaxVars) return t;
  std::vector<char> target(p.F.size(), 0);
  for (int i : p.targets) target[i] = 1;
  const uint64_t total = uint64_t(1) << n;
  // With n below 6 only part of the word is used: n = 3 gives 0xFF. A shift by 64 would be
  // undefined, hence the first case.
  const uint64_t valid = total >= 64 ? ~uint64_t(0) : (uint64_t(1) << total) - 1;
  std::vector<uint64_t> masks(n + 1, 0);
  for (uint64_t base = 0; base < total; base += 64) {
    // Bit v - 1 of the assignment number is the value of v. Variables 1 to 6 vary within a word,
    // the higher ones are constant in it: at base 64, variable 7 is true in all 64 places.
    for (int v = 1; v <= n; v++)
      masks[v] = v <= 6 ? kLowPatterns[v - 1] : (((base >> (v - 1)) & 1) ? ~uint64_t(0) : 0);
    uint64_t rest = valid, targ = valid;
    for (size_t i = 0; i < p.F.size(); i++) (target[i] ? targ : rest) &= clause_mask(p.F[i], masks);
    for (int j = 0; j < 64 && rest != 0; j++) {
      if (!((rest >> j) & 1)) continue;
      const uint64_t a = base + j;
      size_t y = 0;
      // Keeps just the free bits, in the order of free_vars: with {5, 6, 7} and 5 and 7 true, y is
      // 1 + 4 = 5.
      for (size_t i = 0; i < nfree; i++) y |= size_t((a >> (p.free_vars[i] - 1)) & 1) << i;
      t.rest_sat[y] = 1;
      if ((targ >> j) & 1) t.all_sat[y] = 1;
    }
  }
  return t;
}

// The clause over all free variables that is false exactly at y.
CUBE excluding_clause(const PqeProblem &p, size_t y) {
  // For {5, 6, 7} and y = 5 this is {-5, 6, -7}. Without free variables it is the empty clause.
  CUBE c;
  for (size_t i = 0; i < p.free_vars.size(); i++) c.push_back(((y >> i) & 1) ? -p.free_vars[i] : p.free_vars[i]);
  return c;
}

DNF result_excluding(const PqeProblem &p, bool weakest) {
  const FreeTables t = free_tables(p);
  DNF h;
  for (size_t y = 0; y < t.all_sat.size(); y++)
    if (!t.all_sat[y] && (t.rest_sat[y] || !weakest)) h.push_back(excluding_clause(p, y));
  return h;
}

int pick(pqe_gen::Rng &rng, const std::vector<int> &v) { return v[rng.below(static_cast<int>(v.size()))]; }

}  // namespace

DNF weakest_result(const PqeProblem &p) { return result_excluding(p, true); }
DNF strongest_result(const PqeProblem &p) { return result_excluding(p, false); }

DNF simplify_then(const PqeProblem &p, const std::function<DNF(const PqeProblem &)> &strategy) {
  const Simplified s = simplify(p);
  DNF h = s.H0;
  // When settled, H0 alone is the result; otherwise it is joined with the strategy's clauses for
  // the remaining problem.
  if (s.settled) return h;
  const DNF rest = strategy(s.prob);
  h.insert(h.end(), rest.begin(), rest.end());
  return h;
}

// Variables 1..4 are quantified, 5..7 free unless a case says otherwise.
std::vector<SmallCase> small_cases() {
  struct Row {
    const char *name;
    pqe_check::Cnf F;
    std::vector<int> free_vars;
    std::vector<int> targets;
  };
  const std::vector<int> Y = {5, 6, 7};
  const Row rows[] = {
      {"F unsatisfiable, F without targets satisfiable", {{1, 5}, {-1, 5}, {-5, 2}, {-5, -2}}, Y, {0}},
      {"F without targets unsatisfiable", {{1}, {-1}, {2, 5}}, Y, {2}},
      {"no targets", {{1, 5}, {-1, 6}}, Y, {}},
      {"all free", {{5, 6}, {-5, 7}, {6, 7}}, {1, 2, 3, 4, 5, 6, 7}, {0, 1}},
      {"all quantified", {{1, 2}, {-1, 3}, {-2, -3}, {3, 4}}, {}, {0, 2}},
      {"all quantified, unsatisfiable", {{1}, {-1, 2}, {-2}}, {}, {1}},
      {"unit target over X", {{1}, {-1, 5}, {1, 6}}, Y, {0}},
      {"unit target over Y", {{5}, {1, 6}}, Y, {0}},
      {"empty target", {{}, {1, 5}}, Y, {0}},
      {"target over Y", {{5, 6}, {1, 7}}, Y, {0}},
      {"every clause a target", {{1, 5}, {-1, 6}, {1, -7}}, Y, {0, 1, 2}},
      {"two targets needing the same H", {{1, 5}, {-1, 5}, {2, 6}, {-2, 6}}, Y, {0, 2}},
  };
  std::vector<SmallCase> out;
  for (const Row &r : rows) {
    pqe_check::Problem p;
    p.num_vars = 7;
    p.clauses = r.F;
    p.free_vars = r.free_vars;
    p.targets = r.targets;
    out.push_back({r.name, p});
  }
  return out;
}

pqe_check::Problem shaped_problem(uint64_t seed) {
  pqe_check::Problem p = pqe_gen::random_problem(seed);
  pqe_gen::Rng rng(seed * 7919 + 1);
  std::vector<int> xs, ys, rest;
  std::vector<bool> is_free(p.num_vars + 1, false);
  for (int v : p.free_vars) is_free[v] = true;
  for (int v = 1; v <= p.num_vars; v++) (is_free[v] ? ys : xs).push_back(v);
  for (int i = 0; i < static_cast<int>(p.clauses.size()); i++)
    if (std::find(p.targets.begin(), p.targets.end(), i) == p.targets.end()) rest.push_back(i);
  // A copy, since add grows p.clauses and may move its elements. pick needs a non-empty list, so
  // the random problem must have a target.
  const CUBE target = p.clauses[pick(rng, p.targets)];
  auto add = [&](const CUBE &c, bool is_target) {
    if (is_target) p.targets.push_back(static_cast<int>(p.clauses.size()));
    p.clauses.push_back(c);
  };
  switch (seed % 10) {
    case 1:
      if (!xs.empty()) add({rng.signed_lit(pick(rng, xs))}, true);
      break;
    case 2:
      if (!ys.empty()) add({rng.signed_lit(pick(rng, ys))}, true);
      break;
    case 3:
      if (ys.size() >= 2) add({rng.signed_lit(ys[0]), rng.signed_lit(ys.back())}, true);
      break;
    case 4:
      // The same clause outside the targets makes the target redundant.
      add(target, false);
      break;
    case 5:
      // Without its first literal the clause is stronger and implies the target; a single literal
      // is kept, as dropping it would leave the empty clause.
      add(CUBE(target.begin() + (target.size() > 1 ? 1 : 0), target.end()), false);
      break;
    case 6:
      if (!rest.empty() && p.clauses[rest[0]].size() > 1) add(CUBE(p.clauses[rest[0]].begin() + 1, p.clauses[rest[0]].end()), true);
      break;
    case 7:
      add({}, true);
      break;
    case 8:
      add({target[0]}, false);
      break;
    case 9: {
      const int v = 1 + rng.below(p.num_vars);
      add({v}, false);
      add({-v}, false);
      break;
    }
    default:
      break;
  }
  return p;
}

std::string check(const pqe_check::Problem &p, const DNF &h) {
  const pqe_check::Verdict v = pqe_check::check_result(p, h);
  return v.ok ? "" : v.reason;
}

}  // namespace solve_test

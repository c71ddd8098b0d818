// The simplification the result checker works on: F' must have exactly F's
// projection on the free variables, and extend() must turn every model of
// F' into a model of F. Judged by enumerating assignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/random_problems.h"
#include "verifier/projection.h"

using namespace pqe_core;

namespace {

typedef std::vector<char> Values;

Values free_mask(int num_vars, const std::vector<int> &free_vars) {
  Values free(num_vars + 1, 0);
  for (int v : free_vars) free[v] = 1;
  return free;
}

bool satisfies(const DNF &F, const Values &values) {
  for (const CLAUSE &C : F) {
    bool sat = false;
    for (int lit : C) sat = sat || values[std::abs(lit)] == (lit > 0);
    if (!sat) return false;
  }
  return true;
}

// Assignment number a over variables 1..n: bit v-1 is the value of v.
Values assignment(uint32_t a, int n) {
  Values values(n + 1, 0);
  for (int v = 1; v <= n; v++) values[v] = (a >> (v - 1)) & 1;
  return values;
}

// The free part of assignment a as one number, and whether F holds for
// some assignment with that free part, for each free part.
std::vector<char> projection_table(const DNF &F, int n, const Values &free) {
  std::vector<char> table(size_t(1) << n, 0);
  uint32_t free_bits = 0;
  for (int v = 1; v <= n; v++)
    if (free[v]) free_bits |= 1u << (v - 1);
  for (uint32_t a = 0; a < (1u << n); a++)
    if (satisfies(F, assignment(a, n))) table[a & free_bits] = 1;
  return table;
}

void expect_same_projection_and_extension(const DNF &F, int n, const std::vector<int> &free_vars,
                                          const std::string &what) {
  const Values free = free_mask(n, free_vars);
  const Projection proj(F, free);
  ASSERT_EQ(projection_table(F, n, free), projection_table(proj.clauses(), n, free)) << what;
  for (uint32_t a = 0; a < (1u << n); a++) {
    const Values model = assignment(a, n);
    if (!satisfies(proj.clauses(), model)) continue;
    // Whatever the preference, the extension is a model of F.
    Values values = model;
    proj.extend(values, assignment(~a, n));
    ASSERT_TRUE(satisfies(F, values)) << what << ", model " << a;
    // A model of F, preferred, comes back unchanged.
    if (!satisfies(F, model)) continue;
    values = model;
    proj.extend(values, model);
    ASSERT_EQ(values, model) << what << ", model " << a;
  }
}

// Problems small enough to enumerate every assignment quickly.
constexpr int kMaxVars = 14;

TEST(Projection, KeepsTheProjectionOfRandomProblemsAndExtendsTheirModels) {
  int tried = 0;
  for (uint64_t seed = 0; seed < 400; seed++) {
    const pqe_check::Problem p = pqe_gen::random_problem(seed);
    if (p.num_vars > kMaxVars) continue;
    tried++;
    expect_same_projection_and_extension(p.clauses, p.num_vars, p.free_vars, "seed " + std::to_string(seed));
  }
  EXPECT_GT(tried, 50);
}

TEST(Projection, KeepsTheProjectionOfCircuits) {
  for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems())
    if (np.problem.num_vars <= 18)
      expect_same_projection_and_extension(np.problem.clauses, np.problem.num_vars, np.problem.free_vars,
                                           np.name);
}

TEST(Projection, SimplifiesAsExpected) {
  struct Case {
    const char *what;
    DNF F;
    std::vector<int> free_vars;
    DNF reduced;  // F' as expected (clauses sorted by variable)
    int eliminated;
  };
  const Case cases[] = {
      {"a quantified unit goes with its variable", {{1}, {-1, 2}, {-1, 3, 2}}, {2, 3}, {{2}}, 1},
      {"opposite quantified units give the empty clause", {{1}, {-1}, {1, 2}}, {2}, {{}}, 1},
      {"a free unit stays and shortens its other clauses", {{2}, {-2, 1, 3}, {2, 3}}, {2, 3}, {{2}}, 1},
      {"a pure quantified literal goes with its clauses", {{1, 2}, {1, -3}, {2, 3}}, {2, 3}, {{2, 3}}, 1},
      {"resolution replaces a variable's clauses", {{1, 2}, {-1, 3}}, {2, 3}, {{2, 3}}, 1},
      {"a variable whose resolvents outnumber its clauses stays",
       {{1, 2}, {1, 3}, {1, 4}, {-1, 5}, {-1, 6}, {-1, 7}},
       {2, 3, 4, 5, 6, 7},
       {{1, 2}, {1, 3}, {1, 4}, {-1, 5}, {-1, 6}, {-1, 7}},
       0},
      {"free variables are never eliminated", {{1, 2}, {-1, 3}}, {1, 2, 3}, {{1, 2}, {-1, 3}}, 0},
      {"a tautology is dropped", {{1, -1}, {2}}, {2}, {{2}}, 0},
  };
  for (const Case &c : cases) {
    const Projection proj(c.F, free_mask(7, c.free_vars));
    EXPECT_EQ(proj.clauses(), c.reduced) << c.what;
    EXPECT_EQ(proj.eliminated(), c.eliminated) << c.what;
  }
}

}  // namespace

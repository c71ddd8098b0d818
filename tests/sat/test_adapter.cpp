// The SAT solver adapter: literal mapping both ways, assumptions, models and
// the reading of the final conflict.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sat/minisat_adapter.h"

using namespace pqe_core;

namespace {

// Pins down how signed literals map to the solver library's literal codes, then checks the solve,
// model and final-conflict calls built on that mapping. Literal vectors are compared through
// codes, so a mismatch shows as plain integers, and solver_with gives a test a fresh solver
// already holding its clauses. The solving tests keep one order: fill an assumption vector, solve,
// then read the model after a satisfiable answer or the final conflict after an unsatisfiable one.
std::vector<int> codes(const MlitVec &v) {
  std::vector<int> out;
  for (int i = 0; i < v.size(); ++i) out.push_back(Minisat::toInt(v[i]));
  return out;
}

// The caller owns the solver that init_sat_solver returns, so it is wrapped at once. Literals in
// clauses must stay within 1..n.
std::unique_ptr<Msolver> solver_with(int n, const DNF &clauses) {
  std::unique_ptr<Msolver> s(init_sat_solver(n));
  accept_new_clauses(s.get(), clauses);
  return s;
}

TEST(Adapter, LiteralMappingRoundTrip) {
  std::unique_ptr<Msolver> s(init_sat_solver(7));
  EXPECT_EQ(s->nVars(), 7);
  MlitVec v;
  conv_to_mclause(v, {7, -7, 1, -1});
  // Library code 2(v-1) for v, 2(v-1)+1 for -v.
  EXPECT_EQ(codes(v), (std::vector<int>{12, 13, 0, 1}));
  // Library variables count from 0, so variable 7 is 6 there and has codes 12 and 13.
  EXPECT_EQ(Minisat::var(v[0]), 6);
  const std::vector<int> back = {mlit_to_lit(s.get(), v[0]), mlit_to_lit(s.get(), v[1]),
                                 mlit_to_lit(s.get(), v[2]), mlit_to_lit(s.get(), v[3])};
  EXPECT_EQ(back, (std::vector<int>{7, -7, 1, -1}));
}

TEST(Adapter, BackMappingChecksTheVariableRange) {
  std::unique_ptr<Msolver> s(init_sat_solver(3));
  // Index 3 is the first one out of range for three variables. The expected text is a regular
  // expression, hence the escaped parentheses.
  EXPECT_DEATH(mlit_to_lit(s.get(), Minisat::mkLit(3, false)), "var\\(L\\) < Slvr->nVars\\(\\)");
}

TEST(Adapter, AssumptionsKeepTheOrderOfTheClause) {
  const CLAUSE C = {3, -5};
  MlitVec neg, pos, empty;
  add_negated_assumps(neg, C);
  add_assumps(pos, C);
  conv_to_mclause(empty, {});
  EXPECT_EQ(codes(neg), (std::vector<int>{5, 8}));  // -3, then 5
  EXPECT_EQ(codes(pos), (std::vector<int>{4, 9}));  // 3, then -5
  EXPECT_EQ(empty.size(), 0);
  // Output vectors are appended to.
  add_assumps(neg, {1});
  EXPECT_EQ(codes(neg), (std::vector<int>{5, 8, 0}));
}

TEST(Adapter, NoVariablesIsSatisfiable) {
  std::unique_ptr<Msolver> s(init_sat_solver(0));
  EXPECT_TRUE(solve_with_assumps(s.get(), MlitVec()));
}

TEST(Adapter, ModelGivesEveryVariableAValue) {
  // Propagation alone fixes this model: -2 leaves 3 as the only way to satisfy (2 3). The expected
  // values therefore do not depend on the solver's decisions.
  auto s = solver_with(3, {{1}, {-2}, {2, 3}});
  ASSERT_TRUE(solve_with_assumps(s.get(), MlitVec()));
  EXPECT_TRUE(model_true(s.get(), 1));
  EXPECT_FALSE(model_true(s.get(), 2));
  EXPECT_TRUE(model_true(s.get(), 3));
}

TEST(Adapter, AssumptionsSteerTheModel) {
  auto s = solver_with(2, {{1, 2}});
  MlitVec a;
  add_negated_assumps(a, {1});
  ASSERT_TRUE(solve_with_assumps(s.get(), a));
  EXPECT_FALSE(model_true(s.get(), 1));
  EXPECT_TRUE(model_true(s.get(), 2));
}

TEST(Adapter, FinalConflictHoldsTheBlamedAssumptionsNegatedInOrder) {
  // x1 and x3 together contradict (-1 -3); x2 is innocent.
  auto s = solver_with(4, {{-1, -3}, {2, 4}});
  MlitVec a;
  add_assumps(a, {1, 2, 3});
  ASSERT_FALSE(solve_with_assumps(s.get(), a));
  CLAUSE B;
  read_final_conflict(B, s.get(), a);
  // The exact comparison also fixes the order, which follows the assumptions in a.
  EXPECT_EQ(B, (CLAUSE{-1, -3}));
}

TEST(Adapter, FinalConflictOfAnAssumptionFalseAtTheTopLevel) {
  auto s = solver_with(2, {{-2}});
  MlitVec a;
  add_assumps(a, {1, 2});
  ASSERT_FALSE(solve_with_assumps(s.get(), a));
  CLAUSE B;
  read_final_conflict(B, s.get(), a);
  EXPECT_EQ(B, (CLAUSE{-2}));
}

TEST(Adapter, EmptyClauseMakesEveryLaterSolveUnsatisfiableWithAnEmptyConflict) {
  auto s = solver_with(2, {{1, 2}});
  ASSERT_TRUE(solve_with_assumps(s.get(), MlitVec()));
  accept_new_clause(s.get(), {});
  // The second round checks that the solver stays unsatisfiable after a failed call, still blaming
  // no assumption.
  for (int round = 0; round < 2; ++round) {
    MlitVec a;
    add_assumps(a, {1});
    EXPECT_FALSE(solve_with_assumps(s.get(), a));
    CLAUSE B;
    read_final_conflict(B, s.get(), a);
    EXPECT_TRUE(B.empty());
  }
}

TEST(Adapter, ClausesAddedBetweenCallsCount) {
  auto s = solver_with(2, {{1, 2}});
  ASSERT_TRUE(solve_with_assumps(s.get(), MlitVec()));
  accept_new_clauses(s.get(), {{-1}, {-2}});
  EXPECT_FALSE(solve_with_assumps(s.get(), MlitVec()));
  CLAUSE B;
  read_final_conflict(B, s.get(), MlitVec());
  EXPECT_TRUE(B.empty());
}

}  // namespace

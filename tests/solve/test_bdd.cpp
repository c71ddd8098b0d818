// Strategy bdd: its results, alone and after the simplification, judged on
// the original problem by the truth-table checker; its limits; and its
// helper program, through pqe-solve, on bundled instances that pqe-verify
// judges by its SAT checks (the diagram checks share code with bdd).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formula/problem.h"
#include "solver/bdd.h"
#include "solver/simplify.h"
#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/solve/solve_runs.h"
#include "tests/solve/solve_support.h"
#include "tests/test_support.h"

using namespace pqe_core;

using pqe_check::Problem;
using solve_test::check;

namespace {

constexpr int kMaxReportedFailures = 10;

DNF run_bdd(const PqeProblem &p, const BddOptions &opts = {}, BddStats *stats = nullptr) {
  DNF h;
  const BddStats st = solve_bdd(p, opts, [&](const CUBE &c) { h.push_back(c); });
  if (stats) *stats = st;
  return h;
}

DNF simplify_then_bdd(const PqeProblem &p, const BddOptions &opts = {}) {
  return solve_test::simplify_then(p, [&](const PqeProblem &q) { return run_bdd(q, opts); });
}

// With the care set and without it (H is then all of Exists X [F]).
std::vector<BddOptions> option_sets() {
  BddOptions with, without;
  without.use_care_set = false;
  return {with, without};
}

TEST(Bdd, SmallCases) {
  for (const solve_test::SmallCase &c : solve_test::small_cases()) {
    const PqeProblem p = to_pqe(c.problem);
    for (const BddOptions &o : option_sets()) {
      EXPECT_EQ(check(c.problem, run_bdd(p, o)), "") << c.name << (o.use_care_set ? "" : ", no care set");
      EXPECT_EQ(check(c.problem, simplify_then_bdd(p, o)), "") << c.name << ", simplified first";
    }
  }
}

TEST(Bdd, RandomAndStructuredProblems) {
  const std::vector<BddOptions> sets = option_sets();
  int failures = 0;
  for (uint64_t seed = 1; seed <= 1500 && failures < kMaxReportedFailures; seed++) {
    const Problem orig = solve_test::shaped_problem(seed);
    const PqeProblem p = to_pqe(orig);
    const BddOptions &o = sets[seed % sets.size()];
    const std::string alone = check(orig, run_bdd(p, o));
    const std::string simplified = check(orig, simplify_then_bdd(p, o));
    if (!alone.empty() || !simplified.empty()) failures++;
    EXPECT_EQ(alone, "") << "seed " << seed;
    EXPECT_EQ(simplified, "") << "seed " << seed << ", simplified first";
  }
  for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems()) {
    const PqeProblem p = to_pqe(np.problem);
    EXPECT_EQ(check(np.problem, run_bdd(p)), "") << np.name;
    EXPECT_EQ(check(np.problem, simplify_then_bdd(p)), "") << np.name << ", simplified first";
  }
}

// y_i = x_i, with the targets asking for one x_i true: Exists X [F] is
// y_1 or ... or y_n, and F without the targets allows every y. The care
// set lets H be that one clause; so does all of B here. With a target that
// F without the targets implies, B = C and H is empty: the care set is
// what makes it so.
TEST(Bdd, TheCareSetLeavesOutWhatTheOtherClausesGive) {
  Problem orig;
  orig.num_vars = 6;
  orig.clauses = {{-1, 4}, {1, -4}, {-2, 5}, {2, -5}, {-3, 6}, {3, -6}, {1, 2}, {4, 5}};
  orig.free_vars = {4, 5, 6};
  orig.targets = {7};  // implied by the rest
  const PqeProblem p = to_pqe(orig);
  EXPECT_EQ(run_bdd(p), DNF{}) << "with the care set";
  const DNF h = run_bdd(p, option_sets()[1]);
  EXPECT_EQ(h.size(), 1u);
  EXPECT_EQ(check(orig, h), "");
}

// add8 needs some 20,000 nodes: with 2,000 bdd gives up, and the package is
// whole again for the next run.
TEST(Bdd, ANodeBudgetTooSmallGivesUpAndTheNextRunWorks) {
  PqeProblem add8;
  ReadError err;
  ASSERT_TRUE(read_problem(solve_test::bench_instance("equiv/add8").string(), add8, err, ReadWarning()))
      << err.message();
  BddOptions tiny;
  tiny.limits.max_nodes = 2000;
  EXPECT_THROW(run_bdd(add8, tiny), DiagramGaveUp);
  const Problem orig = solve_test::shaped_problem(3);
  EXPECT_EQ(check(orig, run_bdd(to_pqe(orig))), "");
  EXPECT_FALSE(run_bdd(add8).empty());
}

TEST(Bdd, StatisticsLinesComeThroughTheLog) {
  const Problem orig = solve_test::shaped_problem(5);
  BddOptions o;
  std::vector<std::string> lines;
  o.log = [&](const std::string &line) { lines.push_back(line); };
  BddStats st;
  run_bdd(to_pqe(orig), o, &st);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("bdd: B ", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find(" clauses of H; table "), std::string::npos) << lines[1];
  EXPECT_GT(st.diagram.produced, 0);
}

class BddRuns : public solve_test::SolveDir {};

// add16 and mul8: two copies of a circuit whose inputs the targets make
// equal. H must say the outputs are equal: a clause pair per output bit.
// Too big for the truth tables, and too hard for the SAT checks to find H
// strong enough: they check that F implies each clause.
TEST_F(BddRuns, EquivalenceMitersGiveTheSmallH) {
  const struct {
    const char *instance;
    size_t most_clauses;
  } cases[] = {{"equiv/add16", 2 * 17}, {"equiv/mul8", 2 * 16}};
  for (const auto &c : cases) {
    copy_problem(solve_test::bench_instance(c.instance));
    const solve_test::Outcome r = run({"f", "-s", "bdd", "-t", "300"});
    ASSERT_EQ(r.status, 0) << c.instance << r.out << r.err;
    EXPECT_NE(r.out.find("winner: bdd\n"), std::string::npos) << r.out;
    pqe_check::Cnf h;
    std::string error;
    ASSERT_TRUE(pqe_check::read_result((dir / "f.res.cnf").string(), h, error)) << error;
    EXPECT_LE(h.size(), c.most_clauses) << c.instance;
    EXPECT_GT(h.size(), 0u) << c.instance;
    const solve_test::Outcome implied = verify("f", "f.res.cnf", true);
    EXPECT_EQ(implied.status, 0) << c.instance << implied.out;
  }
}

// A budget too small fails bdd alone; the other strategies go on.
TEST_F(BddRuns, ABudgetTooSmallFailsOnlyBdd) {
  copy_problem(solve_test::bench_instance("equiv/add8"));
  const solve_test::Outcome alone = run({"f", "-s", "bdd", "--bdd-nodes", "2000"});
  EXPECT_EQ(alone.status, 1) << alone.out << alone.err;
  EXPECT_NE(alone.err.find("strategy bdd failed: the diagram grew past its budget of "), std::string::npos)
      << alone.err;
  EXPECT_TRUE(left_in_tmp().empty());
  const solve_test::Outcome with_bp = run({"f", "-s", "bdd,bp", "-j", "1", "--bdd-nodes", "2000"});
  EXPECT_EQ(with_bp.status, 0) << with_bp.out << with_bp.err;
  EXPECT_NE(with_bp.out.find("winner: bp\n"), std::string::npos) << with_bp.out;
  const solve_test::Outcome verdict = verify("f", "f.res.cnf");
  EXPECT_EQ(verdict.status, 0) << verdict.out;
}

// With 10,000 nodes, B and C of add8 fit but the cover with C does not:
// H is then read off B alone, and is still right.
TEST_F(BddRuns, BIsKeptWhenTheCoverWithCPassesTheBudget) {
  copy_problem(solve_test::bench_instance("equiv/add8"));
  const solve_test::Outcome r = run({"f", "-s", "bdd", "--bdd-nodes", "10000", "-v"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("winner: bdd\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("; again without C"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("budget 10000 nodes (391 KB)"), std::string::npos) << r.err;
  const solve_test::Outcome verdict = verify("f", "f.res.cnf");
  EXPECT_EQ(verdict.status, 0) << verdict.out;
}

// No variable at all, and variables but no clause, taken by bdd alone (the
// diagrams once failed on an empty order).
TEST(Bdd, ProblemsWithoutVariables) {
  Problem none;
  none.clauses = {{}};
  none.targets = {0};
  Problem no_clauses;
  no_clauses.num_vars = 3;
  no_clauses.free_vars = {1, 3};
  for (const Problem &orig : {none, no_clauses})
    for (const BddOptions &o : option_sets()) EXPECT_EQ(check(orig, run_bdd(to_pqe(orig), o)), "");
}

}  // namespace

// Strategy bp: its results, alone and after the simplification, judged on
// the ORIGINAL problem by the truth-table checker, and on bundled instances
// by pqe-verify.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formula/program_io.h"
#include "solver/bp.h"
#include "solver/simplify.h"
#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/solve/solve_support.h"
#include "tests/test_support.h"

using namespace pqe_core;

using pqe_check::Problem;
using solve_test::check;
namespace fs = std::filesystem;

namespace {

// Enough failures to see a pattern.
constexpr int kMaxReportedFailures = 10;

// Gathers H from the sink, one clause per call in the order solve_bp hands them over, so h is
// complete only once solve_bp has returned. The statistics are copied out only when the caller
// passes a place for them.
DNF run_bp(const PqeProblem &p, const BpOptions &opts = {}, BpStats *stats = nullptr) {
  DNF h;
  const BpStats st = solve_bp(p, opts, [&](const CUBE &c) { h.push_back(c); });
  if (stats) *stats = st;
  return h;
}

// The strategy sees the simplified problem q, but the H returned is meant for p, so callers check
// it against p. When the simplification settles the problem, run_bp is not called at all.
DNF simplify_then_bp(const PqeProblem &p, const BpOptions &opts = {}) {
  return solve_test::simplify_then(p, [&](const PqeProblem &q) { return run_bp(q, opts); });
}

// Every option that changes the search.
std::vector<BpOptions> option_sets() {
  // 3 orders, 3 shrinks and 2 phase settings give 18 sets. The phases vary fastest, then the
  // shrink, so set 2 is GIVEN, TRIM, no phases.
  std::vector<BpOptions> sets;
  for (TargetOrder order : {TargetOrder::GIVEN, TargetOrder::REVERSE, TargetOrder::SHORT_FIRST})
    for (CoreShrink shrink : {CoreShrink::NONE, CoreShrink::TRIM, CoreShrink::MINIMIZE})
      for (bool phases : {false, true}) {
        BpOptions o;
        o.order = order;
        o.shrink = shrink;
        o.point_phases = phases;
        sets.push_back(o);
      }
  return sets;
}

TEST(Bp, SmallCases) {
  for (const solve_test::SmallCase &c : solve_test::small_cases()) {
    const Problem &orig = c.problem;
    const PqeProblem p = to_pqe(orig);
    for (const BpOptions &o : option_sets()) {
      EXPECT_EQ(check(orig, run_bp(p, o)), "") << c.name;
      EXPECT_EQ(check(orig, simplify_then_bp(p, o)), "") << c.name << ", simplified first";
    }
  }
}

TEST(Bp, EmptyTargetGivesTheEmptyClause) {
  Problem orig;
  orig.num_vars = 3;
  orig.clauses = {{1, 2}, {}, {-1, 3}};
  orig.free_vars = {3};
  // Targets are clause indices from 0, so 1 names the empty clause. The other two clauses can be
  // satisfied with variable 3 either way, so H has to exclude both of its values.
  orig.targets = {1};
  BpStats st;
  const DNF h = run_bp(to_pqe(orig), {}, &st);
  // Stricter than the checker: the pair of unit clauses 3 and -3 excludes the same assignments,
  // but only the single empty clause passes here.
  EXPECT_EQ(h, DNF{CUBE{}});
  EXPECT_EQ(check(orig, h), "");
}

TEST(Bp, RandomProblems) {
  constexpr uint64_t kProblems = 1500;
  const std::vector<BpOptions> sets = option_sets();
  int failures = 0;
  for (uint64_t seed = 1; seed <= kProblems && failures < kMaxReportedFailures; seed++) {
    const Problem orig = solve_test::shaped_problem(seed);
    const PqeProblem p = to_pqe(orig);
    // One option set per seed keeps the run short: seed 20 takes set 20 % 18 = 2, and over 1500
    // seeds each set gets at least 83 problems.
    const BpOptions &o = sets[seed % sets.size()];
    const std::string alone = check(orig, run_bp(p, o));
    const std::string simplified = check(orig, simplify_then_bp(p, o));
    // Counts seeds, not failed checks: a seed that fails both ways adds one. The EXPECTs below do
    // not end the test, so this count is what stops the loop.
    if (!alone.empty() || !simplified.empty()) failures++;
    EXPECT_EQ(alone, "") << "seed " << seed;
    EXPECT_EQ(simplified, "") << "seed " << seed << ", simplified first";
  }
}

TEST(Bp, StructuredProblems) {
  for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems()) {
    const PqeProblem p = to_pqe(np.problem);
    EXPECT_EQ(check(np.problem, run_bp(p)), "") << np.name;
    EXPECT_EQ(check(np.problem, simplify_then_bp(p)), "") << np.name << ", simplified first";
  }
}

TEST(Bp, ClausesReachTheSinkOneByOne) {
  // Every clause handed over must already be implied: a run stopped at any
  // point leaves only implied clauses.
  for (uint64_t seed = 1; seed <= 300; seed++) {
    const Problem orig = solve_test::shaped_problem(seed);
    DNF h;
    solve_bp(to_pqe(orig), {}, [&](const CUBE &c) {
      h.push_back(c);
      const std::string why = check(orig, h);
      // A partial H may still be too weak, so that reason is accepted; any other reason fails the
      // test. Whether the finished H is strong enough is not asked here.
      EXPECT_TRUE(why.empty() || why.find("too weak") != std::string::npos) << "seed " << seed << ": " << why;
    });
  }
}

class BpInstances : public test_support::ScratchDir {};

// Bundled instances, solved alone and after the simplification; pqe-verify
// judges each result against the instance as bundled.
TEST_F(BpInstances, ResultsAcceptedByVerifier) {
  const char *const kInstances[] = {"equiv/add4",         "equiv/mul3",          "equiv/add6_bug",
                                    "synth-seq/counter4_k3", "hwmcc-pg/syncarb5_k4", "satlib/ii8a1_y24l",
                                    "hwmcc-local/s208_t3_k2"};
  for (const char *name : kInstances)
    for (bool simplified : {false, true}) {
      const std::string root = std::string(BENCH_DIR) + "/" + name;
      const std::string label = std::string(name) + (simplified ? ", simplified first" : "");
      PqeProblem p;
      read_dimacs_file(root + ".cnf", p.F, p.num_vars);
      read_numbers(root + ".txt", p.free_vars);
      read_numbers(root + ".clauses", p.targets);
      std::string error;
      ASSERT_TRUE(validate_problem(p, error)) << error;
      const DNF h = simplified ? simplify_then_bp(p) : run_bp(p);
      const fs::path result = dir / "result.cnf";
      // The header takes the variable count of the bundled problem, also when H came from the
      // simplified one.
      ASSERT_TRUE(print_dnf(h, result.string(), p.num_vars));
      const test_support::ChildRun run =
          test_support::run_child(PQE_VERIFY_BIN, dir, {root, result.string()}, dir / "verify.log", {}, 300);
      // The status counts only if the program ended by itself, so a verifier that was killed is a
      // failure too.
      EXPECT_TRUE(run.exited && run.status == 0)
          << label << ": " << test_support::slurp(dir / "verify.log");
    }
}

}  // namespace

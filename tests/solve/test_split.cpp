// Splitting on the free variables and joining the cubes' results. The
// cubes' results come from truth tables (the weakest and the strongest
// result of each cube's problem) or from pqe-solve itself; every joined H is
// judged by the truth-table checker on the whole problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pqe_solve/join.h"
#include "pqe_solve/split.h"
#include "tests/pqe_problem.h"
#include "tests/random_problems.h"
#include "tests/solve/solve_runs.h"
#include "tests/solve/solve_support.h"

using pqe_check::Problem;
using solve_test::check;
namespace fs = std::filesystem;

namespace {

// The strongest result has a clause per free assignment: kept small.
constexpr size_t kMaxFreeForStrongest = 12;
constexpr int kSeeds = 40;

Problem with_units(Problem p, const CUBE &lits) {
  for (int lit : lits) p.clauses.push_back({lit});
  return p;
}

// A result of F & lits by truth tables; which one varies with the cube.
DNF cube_result(const Problem &p, const CUBE &lits, bool strongest) {
  const PqeProblem q = to_pqe(with_units(p, lits));
  return strongest && q.free_vars.size() <= kMaxFreeForStrongest ? solve_test::strongest_result(q)
                                                                 : solve_test::weakest_result(q);
}

// A random tree of cubes over the free variables: each node branches on a
// free variable not in its cube, chosen anew per node, or (below the root)
// stops early.
void random_tree(pqe_gen::Rng &rng, const std::vector<int> &free, CUBE lits, int depth,
                 std::vector<CUBE> &leaves) {
  std::vector<int> open;
  for (int v : free)
    if (std::find_if(lits.begin(), lits.end(), [v](int l) { return std::abs(l) == v; }) == lits.end())
      open.push_back(v);
  if (depth == 0 || open.empty() || (!lits.empty() && rng.chance(20))) {
    leaves.push_back(lits);
    return;
  }
  const int v = open[rng.below(static_cast<int>(open.size()))];
  lits.push_back(v);
  random_tree(rng, free, lits, depth - 1, leaves);
  lits.back() = -v;
  random_tree(rng, free, lits, depth - 1, leaves);
}

// Joins the cubes with truth-table results and checks H, then H after the
// removal of implied clauses; "" when both are right.
std::string join_and_check(const Problem &p, const std::vector<CUBE> &leaves, pqe_gen::Rng &rng) {
  std::vector<SolvedCube> cubes;
  for (const CUBE &lits : leaves) cubes.push_back(SolvedCube{lits, cube_result(p, lits, rng.chance(50))});
  // The join takes its cubes in any order.
  rng.shuffle(cubes);
  DNF H;
  std::string why;
  if (!join_cubes(cubes, H, why)) return "join refused: " + why;
  if (!(why = check(p, H)).empty()) return "joined: " + why;
  drop_implied(H, to_pqe(p), DropBudget{});
  if (!(why = check(p, H)).empty()) return "after removing implied clauses: " + why;
  return "";
}

TEST(Split, JoinedTruthTableResultsOfRandomTreesAreResults) {
  for (int depth = 1; depth <= 4; depth++)
    for (uint64_t seed = 1; seed <= kSeeds; seed++) {
      const Problem p = pqe_gen::random_problem(seed);
      pqe_gen::Rng rng(seed * 31 + static_cast<uint64_t>(depth));
      std::vector<CUBE> leaves;
      random_tree(rng, p.free_vars, {}, depth, leaves);
      EXPECT_EQ(join_and_check(p, leaves, rng), "") << "seed " << seed << " depth " << depth;
    }
}

// The planner, told that every branch pays, splits as deep as it may; its
// settled cubes carry their own results.
TEST(Split, PlannedCubesCoverTheProblemAndSettledCubesAreSolved) {
  int split = 0;
  for (int depth = 1; depth <= 4; depth++)
    for (uint64_t seed = 1; seed <= kSeeds; seed++) {
      const Problem p = solve_test::shaped_problem(seed);
      SplitSettings s;
      s.depth = depth;
      s.max_share = 2.0;
      const SplitPlan plan = plan_split(to_pqe(p), s);
      const std::string label = "seed " + std::to_string(seed) + " depth " + std::to_string(depth);
      std::vector<CUBE> leaves;
      for (const SplitCube &c : plan.cubes) {
        leaves.push_back(c.lits);
        EXPECT_LE(c.lits.size(), static_cast<size_t>(depth)) << label;
        if (c.settled) {
          EXPECT_EQ(check(with_units(p, c.lits), c.H), "") << label << " cube " << cube_text(c.lits);
        }
      }
      split += plan.cubes.size() > 1;
      pqe_gen::Rng rng(seed);
      EXPECT_EQ(join_and_check(p, leaves, rng), "") << label;
    }
  EXPECT_GT(split, kSeeds) << "the planner hardly split";
}

TEST(Split, JoinRefusesCubesThatDoNotCoverEveryAssignmentOnce) {
  const struct {
    const char *name;
    std::vector<CUBE> cubes;
    const char *why;
  } cases[] = {
      {"none", {}, "no cubes"},
      {"a gap", {{1}, {-1, 2}}, "leave out -2"},
      {"one side only", {{1}}, "leave out -1"},
      {"an overlap", {{1}, {1, 2}, {-1}}, "overlaps"},
      {"two variables at one node", {{1, 2}, {1, -3}, {-1}}, "different variables"},
      {"a variable twice", {{1, 1}, {1, -1}, {-1}}, "a variable twice"},
      {"the same cube twice", {{1}, {1}, {-1}}, "overlaps"},
  };
  for (const auto &c : cases) {
    std::vector<SolvedCube> cubes;
    for (const CUBE &lits : c.cubes) cubes.push_back(SolvedCube{lits, {}});
    DNF H;
    std::string why;
    EXPECT_FALSE(join_cubes(cubes, H, why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

// Siblings that agree give a clause without the branch variable; under its
// cube a clause loses the literals the cube makes false, and goes when the
// cube makes it true.
TEST(Split, SiblingClausesMergeOverTheirCommonCube) {
  const std::vector<SolvedCube> cubes = {
      {{1, 2}, {{3, 4}, {-1, 5}}}, {{1, -2}, {{4, 3}}}, {{-1}, {{3, 4}, {1, 6}, {-1, 7}}}};
  DNF H;
  std::string why;
  ASSERT_TRUE(join_cubes(cubes, H, why)) << why;
  std::sort(H.begin(), H.end());
  EXPECT_EQ(H, (DNF{{-2, -1, 5}, {1, 6}, {3, 4}}));
}

class SplitRun : public solve_test::SolveDir {
 protected:
  // The structured problems and the first random ones.
  static std::vector<pqe_gen::NamedProblem> problems(uint64_t randoms) {
    std::vector<pqe_gen::NamedProblem> all = pqe_gen::structured_problems();
    for (uint64_t seed = 1; seed <= randoms; seed++)
      all.push_back({"random" + std::to_string(seed), "", pqe_gen::random_problem(seed)});
    return all;
  }

  void write(const pqe_gen::NamedProblem &np) {
    std::string error;
    ASSERT_TRUE(pqe_gen::write_problem((dir / "f").string(), np.problem, np.description, error)) << error;
  }
};

// Whole runs: the lookahead decides where to split or not to; every H is
// judged on the whole problem.
TEST_F(SplitRun, RandomAndStructuredProblemsSplitAndJoinedAreSolved) {
  int split = 0;
  for (const pqe_gen::NamedProblem &np : problems(12)) {
    write(np);
    for (int depth = 1; depth <= 4; depth++) {
      const std::string label = np.name + " --split " + std::to_string(depth);
      const solve_test::Outcome r = run({"f", "--split", std::to_string(depth), "-v", "-j", "2"});
      ASSERT_EQ(r.status, 0) << label << r.out << r.err;
      split += !test_support::contains(r.err, "; the whole problem races");
      const pqe_check::Verdict v = pqe_check::check_result_file(np.problem, (dir / "f.res.cnf").string());
      EXPECT_TRUE(v.ok) << label << ": " << v.reason;
    }
  }
  EXPECT_GT(split, 0) << "no run split";
}

// A tiny allowance stops every cube that simplification does not settle at
// once and splits it again, down to the cap or until no branch pays; the
// refined split, solved with and without the whole problem racing beside
// it, still joins to a result.
TEST_F(SplitRun, CubesStillHardAreSplitAgainAndJoinedAreSolved) {
  int refined = 0;
  for (const pqe_gen::NamedProblem &np : problems(8)) {
    write(np);
    for (const char *jobs : {"1", "3"}) {
      const std::string label = np.name + " -j " + jobs;
      const solve_test::Outcome r =
          run({"f", "--split", "1", "--refine", "0.000001", "--refine-depth", "3", "-v", "-j", jobs});
      ASSERT_EQ(r.status, 0) << label << r.out << r.err;
      refined += test_support::contains(r.err, ": split again into cube ");
      const pqe_check::Verdict v = pqe_check::check_result_file(np.problem, (dir / "f.res.cnf").string());
      EXPECT_TRUE(v.ok) << label << ": " << v.reason << r.err;
    }
  }
  EXPECT_GT(refined, 0) << "no cube was split again";
}

// The split as files: --emit, pqe-solve --stamp on each cube listed, --join.
class SplitFiles : public solve_test::SolveDir {
 protected:
  // Emits the first structured problem whose split leaves at least three
  // cubes to solve, and solves them here unless told not to; false when
  // none splits so.
  bool emit_and_solve(bool solve = true) {
    for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems()) {
      std::string error;
      EXPECT_TRUE(pqe_gen::write_problem((dir / "f").string(), np.problem, np.description, error)) << error;
      fs::remove_all(dir / "d");
      const solve_test::Outcome r = run({"f", "--split", "3", "--emit", "d"});
      EXPECT_EQ(r.status, 0) << np.name << r.out << r.err;
      std::ifstream list(dir / "d" / "cubes");
      cubes.clear();
      for (std::string root; std::getline(list, root);) cubes.push_back(root);
      if (cubes.size() < 3) continue;
      problem = np.problem;
      for (const std::string &root : solve ? cubes : std::vector<std::string>{}) {
        const solve_test::Outcome c = run({"d/" + root, "--stamp"});
        EXPECT_EQ(c.status, 0) << root << c.out << c.err;
      }
      return true;
    }
    return false;
  }

  Problem problem;
  std::vector<std::string> cubes;  // the roots to solve, as listed
};

TEST_F(SplitFiles, CubesSolvedOneByOneJoinIntoAResult) {
  ASSERT_TRUE(emit_and_solve()) << "no structured problem splits";
  const solve_test::Outcome r = run({"--join", "d", "-v"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(test_support::contains(r.out, "result: d.res.cnf")) << r.out;
  // A join simplifies nothing, so its report has no simplification line.
  EXPECT_FALSE(test_support::contains(r.out, "simplification:")) << r.out;
  const pqe_check::Verdict v = pqe_check::check_result_file(problem, (dir / "d.res.cnf").string());
  EXPECT_TRUE(v.ok) << v.reason;
  // A stamped result is still a DIMACS file that any reader takes.
  const pqe_check::Verdict cube = pqe_check::check_result_file(
      [&] {
        Problem q;
        std::string error;
        EXPECT_TRUE(pqe_check::read_problem((dir / "d" / cubes[0]).string(), q, error)) << error;
        return q;
      }(),
      (dir / "d" / (cubes[0] + ".res.cnf")).string());
  EXPECT_TRUE(cube.ok) << cube.reason;
}

// A real run on two hosts: GNU parallel over ssh to this machine's own
// sshd, started for the run on the loopback address and stopped after.
TEST_F(SplitFiles, CubesSolvedOnTwoHostsOverSshJoinIntoAResult) {
  ASSERT_TRUE(emit_and_solve(false)) << "no structured problem splits";
  const solve_test::Outcome r =
      run({std::string(HOSTS_DIR) + "/over_ssh.sh", PQE_SOLVE_BIN, (dir / "d").string(), (dir / "joblog").string()},
          "/bin/sh", 600);
  if (r.status == 77) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string log = test_support::slurp(dir / "joblog");
  for (const char *host : {"\thost1\t", "\thost2\t"}) EXPECT_TRUE(test_support::contains(log, host)) << log;
  const solve_test::Outcome j = run({"--join", "d"});
  ASSERT_EQ(j.status, 0) << j.out << j.err;
  const pqe_check::Verdict v = pqe_check::check_result_file(problem, (dir / "d.res.cnf").string());
  EXPECT_TRUE(v.ok) << v.reason;
}

// A real SLURM array job, one task per cube, on a one-node cluster whose
// daemons the script starts for the run and stops after.
TEST_F(SplitFiles, CubesSolvedByASlurmArrayJobJoinIntoAResult) {
  ASSERT_TRUE(emit_and_solve(false)) << "no structured problem splits";
  const solve_test::Outcome r =
      run({std::string(HOSTS_DIR) + "/slurm_array.sh", PQE_SOLVE_BIN, (dir / "d").string()}, "/bin/sh", 600);
  if (r.status == 77) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const solve_test::Outcome j = run({"--join", "d"});
  ASSERT_EQ(j.status, 0) << j.out << j.err;
  const pqe_check::Verdict v = pqe_check::check_result_file(problem, (dir / "d.res.cnf").string());
  EXPECT_TRUE(v.ok) << v.reason;
}

// Each fault is named with its cube; nothing is written and an earlier
// result stays.
TEST_F(SplitFiles, JoinRefusesMissingUnfinishedForeignAndUnstampedResults) {
  ASSERT_TRUE(emit_and_solve()) << "no structured problem splits";
  const fs::path d = dir / "d";
  auto result = [&](size_t k) { return d / (cubes[k] + ".res.cnf"); };
  const struct {
    const char *name;
    std::function<void()> spoil;
    std::string said;
  } cases[] = {
      {"missing", [&] { fs::remove(result(0)); }, "missing: " + cubes[0] + ".res.cnf"},
      {"unfinished",
       [&] {
         std::string text = test_support::slurp(result(1));
         text.replace(0, text.find('\n'), "c pqe-solve result: not finished");
         test_support::write_file(result(1), text);
       },
       "unfinished: " + cubes[1] + ".res.cnf"},
      {"foreign", [&] { fs::copy_file(result(1), result(2), fs::copy_options::overwrite_existing); },
       "foreign (a result of another problem): " + cubes[2] + ".res.cnf"},
      {"unstamped", [&] { EXPECT_EQ(run({"d/" + cubes[0]}).status, 0); }, cubes[0] + ".res.cnf (no stamp"},
      {"another problem in the folder", [&] { fs::copy_file(d / (cubes[0] + ".cnf"), d / "problem.cnf", fs::copy_options::overwrite_existing); },
       "is not the problem of"},
  };
  const fs::path saved = dir / "saved";
  fs::copy(d, saved);
  for (const auto &c : cases) {
    fs::remove_all(d);
    fs::copy(saved, d);
    test_support::write_file(dir / "d.res.cnf", "earlier\n");
    c.spoil();
    const solve_test::Outcome r = run({"--join", "d"});
    EXPECT_EQ(r.status, 3) << c.name << r.out << r.err;
    EXPECT_TRUE(test_support::contains(r.err, "pqe-solve: cannot join d: ")) << c.name << r.err;
    EXPECT_TRUE(test_support::contains(r.err, c.said)) << c.name << r.err;
    EXPECT_EQ(test_support::slurp(dir / "d.res.cnf"), "earlier\n") << c.name;
  }
}

TEST_F(SplitFiles, BadSplitCommandLinesAndFoldersAreRefused) {
  std::string error;
  ASSERT_TRUE(pqe_gen::write_problem((dir / "f").string(), pqe_gen::random_problem(3), "", error)) << error;
  fs::create_directory(dir / "taken");
  test_support::write_file(dir / "taken" / "mine", "kept\n");
  const struct {
    std::vector<std::string> args;
    const char *said;
  } cases[] = {
      {{"f", "--split", "0"}, "bad split depth '0'"},
      {{"f", "--split", "17"}, "bad split depth '17'"},
      {{"f", "--emit", "d"}, "--emit needs --split"},
      {{"f", "--join", "d"}, "--join takes no root: f"},
      {{"--join", "d", "--split", "2"}, "--join and --split do not go together"},
      {{"--join", "d", "--targets", "t"}, "--join takes the targets from the split's folder"},
      {{"--join", "f"}, "not the folder of a split"},
      {{"f", "--split", "2", "--emit", "taken"}, "cannot make folder taken"},
      {{"f", "--split", "2", "--emit", "missing/d"}, "cannot make folder missing/d"},
      {{"f", "--refine", "5"}, "--refine and --refine-depth need --split"},
      {{"f", "--refine-depth", "5"}, "--refine and --refine-depth need --split"},
      {{"f", "--split", "2", "--refine", "soon"}, "bad refine allowance 'soon'"},
      {{"f", "--split", "2", "--refine", "-1"}, "bad refine allowance '-1'"},
      {{"f", "--split", "2", "--refine-depth", "17"}, "bad refine depth '17'"},
      {{"f", "--split", "3", "--refine-depth", "2"}, "refine depth 2 is below the split depth 3"},
      {{"f", "--split", "2", "--refine", "1", "--emit", "d"}, "do not go with --emit"},
  };
  for (const auto &c : cases) {
    const solve_test::Outcome r = run(c.args);
    const std::string label = test_support::options_label(c.args);
    EXPECT_EQ(r.status, 3) << label << r.out << r.err;
    EXPECT_TRUE(test_support::contains(r.err, c.said)) << label << r.err;
  }
  EXPECT_EQ(test_support::slurp(dir / "taken" / "mine"), "kept\n");
  EXPECT_EQ(files_besides({"f.cnf", "f.txt", "f.clauses", "taken"}), std::vector<std::string>{});
}

}  // namespace

// Runs the lunsk+ program in a scratch directory and checks its command
// line, its failure reports, exit statuses and the result file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test prepares a small problem with root f in a scratch directory, runs lunsk+ on it as a
// child process and compares the exit status, the printed text and f.res.cnf with fixed
// expectations. In LunskCli, problem or fixture puts the three input files in place, run returns
// an Outcome, and read and exists look at the files left behind. The tests expect status 0 for a
// finished run or the usage text, 1 for a run ended by a limit and 100 for a failure report. Rows
// of one table share the directory, so files from one row are still there for the next.
struct Outcome {
  int status = -1;
  std::string out;
};

using test_support::contains;
using test_support::slurp;

// Exists x1 [(x1 y2)(~x1 y2)(x1 y3)(~x1 y3)] is y2 y3; the targets (x1 y2)
// and (x1 y3) each have one removable boundary point.
const char *const kTwoPoints = "p cnf 3 4\n1 2 0\n-1 2 0\n1 3 0\n-1 3 0\n";

class LunskCli : public test_support::ScratchDir {
 protected:
  void write(const std::string &name, const std::string &text) { test_support::write_file(dir / name, text); }
  std::string read(const std::string &name) { return slurp(dir / name); }
  bool exists(const std::string &name) { return fs::exists(dir / name); }

  // The lists are passed as raw file text, not as numbers, so that a test can also hand over
  // malformed input such as "2a" or an empty target list.
  void problem(const std::string &cnf, const std::string &yvars, const std::string &targets) {
    test_support::write_problem(dir, "f", cnf, yvars, targets);
  }
  // Copies a stored problem under the root f. copy_file throws when the destination exists, so a
  // test that already has f's files must remove them first.
  void fixture(const std::string &name) {
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      fs::copy_file(fs::path(FIXTURE_DIR) / (name + ext), dir / (std::string("f") + ext));
  }

  // Runs lunsk+ with the words after the program name; both output streams
  // are collected together.
  Outcome run(const std::vector<std::string> &args) {
    // The log lies in the scratch directory itself and is removed once read, which leaves only the
    // inputs and the program's own files there.
    const fs::path log = dir / "run.log";
    Outcome r;
    r.status = test_support::shell_status(test_support::run_child(LUNSK_BIN, dir, args, log));
    r.out = slurp(log);
    fs::remove(log);
    return r;
  }
};

TEST_F(LunskCli, NoArgumentsPrintsTheUsage) {
  const Outcome r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "lunsk+ root ['d'mlrst] ['e'num] ['g' gcnt rng] ['G'gcnt] ['m'gcnt] ['t'val] [v]\n"
            "'d'          - set the decision making mode for quant. vars \n"
            "'e'num   - set number of ycubes to generate\n"
            "'G'gcnt      -   switch on verbose after 'gcount' reaches value 'gcnt'\n"
            "'g' gcnt rng - switch on verbose when 'gcount == gcnt' and\n"
            "               switch off when 'gcount == gcnt+rng'\n"
            "'m'gcnt   - terminate after gcount reach gcnt\n"
            "'t'val   - sets the time limit (in seconds)\n"
            "'v'      - verbose output\n");
}

TEST_F(LunskCli, AtMostTwoOptionsAfterTheRoot) {
  problem(kTwoPoints, "2 3\n", "0 2\n");
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  // The limit counts options, not words. In the third row "g 1 2", "v" and "t5" make three options
  // and are refused, while "g 10 5 t100" is four words but only two options.
  const Row rows[] = {
      {{"f", "a", "b", "c"}, 100},
      {{"f", "v", "t5", "e2"}, 100},
      {{"f", "g", "1", "2", "v", "t5"}, 100},
      {{"f", "g", "10", "5"}, 0},  // 'g' with its numbers is one option
      {{"f", "g", "10", "5", "t100"}, 0},
      {{"f", "drandom", "verbose"}, 0},  // letters after the first are ignored
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.args.size());
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, row.status) << r.out;
    // The reported number includes the program name: the four words f, a, b, c give 5.
    if (row.status == 100)
      EXPECT_EQ(r.out, "wrong number of arguments: " + std::to_string(row.args.size() + 1) + "\n");
    else
      EXPECT_TRUE(contains(r.out, "successful termination\n"));
  }
}

TEST_F(LunskCli, OptionErrorsAreFailureReports) {
  problem(kTwoPoints, "2 3\n", "0 2\n");
  struct Row {
    std::vector<std::string> words;
    int line;
    std::string message;
  };
  // A time limit that is zero, negative or without digits fails the check reported at 95, while
  // text that is no acceptable number ends at 104. For "g 10" the program has argc 4 with g at
  // index 2, so 2 + 2 < 4 fails; adding "0" passes that check and fails the one on the range. The
  // function name and line numbers are part of the expected output, so a change to them in the
  // program's reports must be repeated here.
  const Row rows[] = {
      {{"t0"}, 95, "wrong time limit t0\n"},
      {{"t-3"}, 95, "wrong time limit t-3\n"},
      {{"t"}, 95, "wrong time limit t\n"},
      {{"d"}, 48, "no choice of dec. mak. heur. for int. vars is given\n"},
      {{"dq"}, 69, "wrong dec. mak. heur. for X-vars\n"},
      {{"x"}, 104, "wrong parameter x\n"},
      {{""}, 104, "wrong parameter \n"},
      {{"e5x"}, 104, "wrong parameter e5x\n"},
      {{"m1e3"}, 104, "wrong parameter m1e3\n"},
      {{"t99999999999"}, 104, "wrong parameter t99999999999\n"},
      {{"t 5"}, 104, "wrong parameter t 5\n"},
      {{"G-5"}, 104, "wrong parameter G-5\n"},
      {{"g", "1x", "5"}, 104, "wrong parameter 1x\n"},
      {{"g", "10"}, 84, "condition i + 2 < argc does not hold\n"},
      {{"g", "10", "0"}, 86, "condition range_gcount > 0 does not hold\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.message);
    std::vector<std::string> args{"f"};
    args.insert(args.end(), row.words.begin(), row.words.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 100);
    // The whole output is compared, so nothing may be printed ahead of the report. The count is
    // still 0 because the options are refused before any search step.
    EXPECT_EQ(r.out, "p0arameters, line " + std::to_string(row.line) + ", assertion failure\ngcount = 0\n" +
                         row.message);
    EXPECT_FALSE(exists("f.res.cnf"));
  }
}

TEST_F(LunskCli, InputErrorsStopWithStatus100) {
  struct Row {
    const char *what;
    const char *yvars;
    const char *targets;
    const char *expected;
  };
  // The formula has 3 variables and 4 clauses. Variables count from 1 and clause indices from 0,
  // so 4 is the first value out of range in both lists.
  const Row rows[] = {
      {"free variable beyond the formula", "2 4\n", "0\n", "wrong free variable 4 in f.txt"},
      {"free variable 0", "0\n", "0\n", "wrong free variable 0 in f.txt"},
      {"target beyond the formula", "2\n", "4\n", "wrong target clause index 4 in f.clauses"},
      {"negative target", "2\n", "-1\n", "wrong target clause index -1 in f.clauses"},
      {"no target clause", "2\n", "", "i1nit, line 57, assertion failure\n"},
      {"letter in a number list", "2a\n", "0\n", "wrong character"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    problem(kTwoPoints, row.yvars, row.targets);
    const Outcome r = run({"f"});
    EXPECT_EQ(r.status, 100);
    EXPECT_TRUE(contains(r.out, row.expected)) << r.out;
    EXPECT_FALSE(exists("f.res.cnf"));
  }
}

TEST_F(LunskCli, MissingFilesAreReported) {
  // The files are supplied step by step: with none present the report names f.cnf, and once that
  // exists it names f.txt, which shows the order in which they are opened.
  Outcome r = run({"f"});
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.out, "m0ain, line 144, assertion failure\ngcount = 0\ncannot open file f.cnf\n");
  write("f.cnf", kTwoPoints);
  r = run({"f"});
  EXPECT_EQ(r.status, 100);
  EXPECT_TRUE(contains(r.out, "assertion failure\ngcount = 0\ncannot open file f.txt\n")) << r.out;
  // No file with this 92-letter root exists either, yet the expected report is about the length of
  // the name.
  r = run({std::string(92, 'r')});
  EXPECT_EQ(r.status, 100);
  EXPECT_TRUE(contains(r.out, "too long root name")) << r.out;
}

TEST_F(LunskCli, FinishedRunWritesTheResultAndTheCounts) {
  problem(kTwoPoints, "2 3\n", "0 2\n");
  const Outcome r = run({"f"});
  EXPECT_EQ(r.status, 0);
  // The last target clause of the list is proved first.
  EXPECT_LT(r.out.find("proving redundancy of F[2]\nx1 y3\n"), r.out.find("proving redundancy of F[0]\nx1 y2\n"));
  EXPECT_TRUE(contains(r.out, "#removable boundary points 2\n#unremovable boundary points 0\n"));
  EXPECT_TRUE(contains(r.out, "decision making mode of X-variables: \nXVAR_MAX_ACT_SGNL_CUBES\n"));
  EXPECT_TRUE(contains(r.out, "total number of  decisions on Y-vars is 0\n"));
  // The time differs from run to run, so the rest of its line is skipped and only the text after
  // it is compared exactly.
  const size_t time = r.out.find("total time is ");
  ASSERT_NE(time, std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.find('\n', time) + 1), "successful termination\n");
  // The clauses stand in the order of the proofs. Resolving (x1 y3) with (~x1 y3) on x1 gives the
  // unit clause 3, then the other pair gives 2. The header keeps the variable count of the input
  // formula.
  EXPECT_EQ(read("f.res.cnf"), "p cnf 3 2\n3 0\n2 0\n");
}

TEST_F(LunskCli, AResultFileThatCannotBeWrittenIsAFailure) {
  problem(kTwoPoints, "2 3\n", "0 2\n");
  // A directory with the name of the result file makes opening it for writing fail, whatever the
  // permissions of the user running the test.
  fs::create_directory(dir / "f.res.cnf");
  const Outcome r = run({"f"});
  EXPECT_EQ(r.status, 100);
  EXPECT_TRUE(contains(r.out, "assertion failure\ngcount = 0\ncannot open file f.res.cnf\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "successful termination"));
}

TEST_F(LunskCli, LimitsEndTheRunUnfinishedWithTheClausesFoundSoFar) {
  struct Row {
    const char *what;
    const char *fixture;  // empty: the two-point problem
    std::vector<std::string> options;
    const char *result;  // empty: not checked
  };
  // The full result of the two-point problem is the clauses 3 and 2, so a limit of one clause
  // leaves just the first. For the other two rows only the existence of a result file is required.
  const Row rows[] = {
      {"clause limit", "", {"e1"}, "p cnf 3 1\n3 0\n"},
      // A problem whose primary cubes keep deriving new ones under the
      // trivial heuristic: only a limit ends it.
      {"step limit", "endless", {"ds", "m20000"}, ""},
      {"time limit", "endless", {"ds", "t1"}, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // A result left by the previous row would satisfy the existence check below, and leftover
    // input files would make fixture throw.
    fs::remove(dir / "f.res.cnf");
    for (const char *ext : {".cnf", ".txt", ".clauses"}) fs::remove(dir / (std::string("f") + ext));
    if (*row.fixture == '\0')
      problem(kTwoPoints, "2 3\n", "0 2\n");
    else
      fixture(row.fixture);
    std::vector<std::string> args{"f"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1);
    const size_t time = r.out.find("total time is ");
    // These runs can print a lot, so a failure shows only the last 500 characters.
    ASSERT_NE(time, std::string::npos) << r.out.substr(r.out.size() > 500 ? r.out.size() - 500 : 0);
    EXPECT_EQ(r.out.substr(r.out.find('\n', time) + 1), "not finished\n");
    ASSERT_TRUE(exists("f.res.cnf"));
    if (*row.result != '\0') {
      EXPECT_EQ(read("f.res.cnf"), row.result);
    }
  }
}

TEST_F(LunskCli, DerivedPrimaryCubesLoseTheirSignalStatusWithTheirNode) {
  // Under random decisions a primary cube kept a signal status whose node
  // was gone; a cube derived from it later missed its own status and the
  // search met an active partner of a blocked cube (a failure report).
  fixture("stale_signal");
  const Outcome r = run({"f", "dr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(contains(r.out, "assertion failure"));
  EXPECT_TRUE(contains(r.out, "successful termination\n"));
}

TEST_F(LunskCli, TraceOptionsShowTheLocalSearch) {
  // The target (~x2 x3 y5) has one boundary point; its free values extend
  // to a model of the formula, so a local search blocks it.
  fixture("unremovable");
  struct Row {
    std::vector<std::string> options;
    const char *shown;
    const char *hidden;
  };
  // Each row names a text its option must bring out and one that must stay away. This keeps the
  // kinds of trace apart: v shows the local search without the step counter lines, and G0 the
  // reverse.
  const Row rows[] = {
      {{"v"}, "calling DS-KEMVO\n", "*gcount"},
      {{"verbose"}, "blocking clause\n", "*gcount"},
      {{"G0"}, "*gcount = 0\n", "calling DS-KEMVO\n"},
      {{"G"}, "*gcount = 0\n", "calling DS-KEMVO\n"},  // no digits: step 0
      // lunsk+ opens the window rng steps before gcnt: steps 0 to 2.
      {{"g", "1", "1"}, "State: Yvar DECISION_MAKING at depth -1\ngcount = 0\n", "gcount = 3\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.shown);
    std::vector<std::string> args{"f"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, row.shown)) << r.out;
    EXPECT_FALSE(contains(r.out, row.hidden)) << r.out;
  }
  // The same problem without options is the baseline: the local search is not traced, but its
  // outcome still appears in the final counts.
  const Outcome quiet = run({"f"});
  EXPECT_FALSE(contains(quiet.out, "calling DS-KEMVO"));
  EXPECT_TRUE(contains(quiet.out, "#unremovable boundary points 1\n"));
}

}  // namespace

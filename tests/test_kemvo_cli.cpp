// Runs the kemvo program on small problems in a scratch directory and checks
// its messages, exit statuses and written files.
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/pqe_check.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// run fills all three members; the start value -1 keeps an Outcome that was not filled from
// passing for exit status 0 or 1.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

using test_support::contains;
using test_support::slurp;

// The size test has to come first: the sizes are unsigned, so a tail longer than the text would
// make the subtraction wrap. An empty tail matches any text, which is why InputChecks handles an
// empty out_tail in a branch of its own.
bool ends_with(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The root has to be the first argument, with the options behind it in their given order: {"v",
// "q1"} becomes f v q1.
std::vector<std::string> with_root(const std::vector<std::string> &opts, const std::string &root = "f") {
  std::vector<std::string> args{root};
  args.insert(args.end(), opts.begin(), opts.end());
  return args;
}

// Problem files, logs and results share the scratch directory dir. The program gets it as its
// working directory and is given bare roots, so the expected messages name files without a path,
// as in "cannot open file f.cnf".
class KemvoCli : public test_support::ScratchDir {
 protected:
  void write(const std::string &name, const std::string &text) { test_support::write_file(dir / name, text); }
  std::string read(const std::string &name) { return slurp(dir / name); }
  bool exists(const std::string &name) { return fs::exists(dir / name); }

  // Copies the three files of a fixture problem under the root `as`.
  void fixture(const std::string &name, const std::string &as = "f") {
    // copy_file is called without an overwrite option and throws if the destination exists, so a
    // test that needs a second fixture under the same root must empty dir first.
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      fs::copy_file(fs::path(FIXTURE_DIR) / "cli" / (name + ext), dir / (as + ext));
  }
  // A problem given inline under the root f.
  void problem(const std::string &cnf, const std::string &yvars, const std::string &targets) {
    test_support::write_problem(dir, "f", cnf, yvars, targets);
  }

  // Waits for the program to end, then reads both logs before removing them. Tests can therefore
  // call run several times without an old log staying among the problem files.
  Outcome run(const std::vector<std::string> &args) {
    const fs::path out = dir / "stdout.log", err = dir / "stderr.log";
    Outcome r;
    r.status = test_support::shell_status(test_support::run_child(KEMVO_BIN, dir, args, out, err));
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }
};

// Compared with stdout as a whole, so every space and line break counts, and a change to the
// program's help text has to be repeated here.
const char *const kUsage =
    "kemvo root [options]\n"
    "root specifies three files: root.cnf, root.txt and root.clauses\n"
    "options: ['d'mlrst] ['D'l3|l5|m|r|s]  [i|N|r|R|v] ['e'num] ['m'num] ['n' root]\n"
    "         ['p'|'pr'| 'pa'] ['S'seed] ['t'val]\n"
    "'d'          - set the decision making mode for quant. vars \n"
    "'D'          - set the decision making mode for non-quant. vars\n"
    "'e'num       - exit after 'num' Y-cubes have been generated\n"
    "'i'          - ignore the presence of 'wrong' Y-variables\n"
    "'g' gcnt rng - 'G'gcnt      - switch on verbose after 'gcount' reaches value 'gcnt'\n"
    "'m'num       - exit after 'num' D-sequents have been derived\n"
    "'n' root     - print the result into file 'root.cnf'\n"
    "'N'          - remove noise from the result\n"
    "'p'          - run preprocessing and stop\n"
    "              'pb' - run only BCP, 'pr' - run only identif. of redund. clauses,  'p' - run both\n"
    "'r'          - switch off checking if there is a signal Y-cube (the default is 'on')\n"
    "'R'          - just check if there is a signal Y-cube and exit\n"
    "'S'seed      - specify the seed to be used by random number generator\n"
    "'S'          - set the seed to time(0)\n"
    "'t'val       - sets the time limit (in seconts)\n"
    "'v'          - verbose output\n";

// Not even a root is passed here; asking for the usage this way counts as success, not as an
// error.
TEST_F(KemvoCli, NoArgumentsPrintsUsage) {
  const Outcome r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kUsage);
}

// Each bad option must give exactly one message on stdout, exit status 1 and no result file.
// Because stdout is compared whole, the program has to refuse the option before it prints anything
// else.
TEST_F(KemvoCli, OptionErrors) {
  // 92 characters + 8 for ".clauses" + 1 for the NUL make 101, where 100 fit. ResultFileNames
  // covers the other side of the limit with 91.
  const std::string long_name(92, 'a');  // with ".clauses" one past the limit
  struct Case {
    std::vector<std::string> opts;
    std::string out;
  };
  // The messages differ in what they echo: t and S repeat the whole option, m puts only the part
  // after its letter in brackets, and an unknown key shows one letter, so q1 is reported as q. The
  // pair v, q1 checks that a good option does not hide a bad one behind it. 99999999999 is all
  // digits but does not fit a 32-bit int.
  const Case cases[] = {
      {{"t0"}, "wrong time limit t0\n"},
      {{"t-3"}, "wrong time limit t-3\n"},
      {{"t5s"}, "wrong time limit t5s\n"},
      {{"t"}, "wrong time limit t\n"},
      {{"t99999999999"}, "wrong time limit t99999999999\n"},
      {{"m0"}, "wrong maximal number of D-sequents (0)\n"},
      {{"m12a"}, "wrong maximal number of D-sequents (12a)\n"},
      {{"m"}, "wrong maximal number of D-sequents ()\n"},
      {{"px"}, "wrong preprocessing mode px\n"},
      {{"pa"}, "wrong preprocessing mode pa\n"},
      {{"pbr"}, "wrong preprocessing mode pbr\n"},
      {{"x"}, "wrong key x\n"},
      {{"v", "q1"}, "wrong key q\n"},
      {{"d"}, "no choice of dec. mak. heur. for int. vars is given\n"},
      {{"dq"}, "wrong dec. mak. heur. for X-vars\n"},
      {{"D"}, "no choice of dec. mak. heur. for Y-vars is given\n"},
      {{"Dl4"}, "wrong dec. mak. heur. for ext. vars\n"},
      {{"Dl"}, "wrong dec. mak. heur. for ext. vars\n"},
      {{"Dq"}, "wrong dec. mak. heur. for ext. vars\n"},
      {{"e-1"}, "wrong maximal number of Y-cubes e-1\n"},
      {{"e1x"}, "wrong maximal number of Y-cubes e1x\n"},
      {{"Sx"}, "wrong seed value Sx\n"},
      {{"S12 "}, "wrong seed value S12 \n"},
      {{"Gx"}, "wrong value of gcount Gx\n"},
      {{"n"}, "no file name is given after option n\n"},
      {{"n", long_name}, "too long file name " + long_name + "\n"},
      {{"g", "5"}, "option g needs two numbers: g gcnt rng\n"},
      {{"g", "5", "0"}, "wrong range of gcount 0\n"},
      {{"g", "x", "3"}, "wrong value of gcount x\n"},
      {{"g", "1", "-3"}, "wrong range of gcount -3\n"},
      {{""}, "an empty option is given\n"},
  };
  // The problem itself is valid, so a failure can come only from the option. One copy serves all
  // cases.
  fixture("shrunk_target");
  for (const Case &c : cases) {
    const Outcome r = run(with_root(c.opts));
    // opts[0] needs at least one option in each case; the empty-option case meets this with one
    // empty string.
    const std::string label = c.opts[0] + (c.opts.size() > 1 ? " " + c.opts[1] : "");
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.out, c.out) << label;
    // Nothing removes this file between cases, so if one case wrote it, the later ones would fail
    // here as well.
    EXPECT_FALSE(exists("f.res.cnf")) << label;
  }
}

// Every heuristic and setting shows in the statistics block; the problem is
// settled by the initial protection, so no decision depends on them.
TEST_F(KemvoCli, AcceptedOptionsShowInStatistics) {
  struct Case {
    std::vector<std::string> opts;
    std::string line;
  };
  // The rows without options pin the defaults. Where an option is given twice the last one wins:
  // dr, dt ends at the setting of dt, and Dl3, Dl5 at 5. The last row only checks that commas in
  // numbers and the remaining options are accepted; its e0 does not end the run with status 1, as
  // it does in LimitsEndTheRunWithAPartialResult, because no search is needed here.
  const Case cases[] = {
      {{}, "XVAR_MAX_ACT_SGNL_CUBES\n"},
      {{}, "YVAR_LIT_ACTIVITY5\n"},
      {{}, "Time_limit = 1000000\n"},
      {{"dr"}, "XVAR_RAND\n"},
      {{"ds"}, "XVAR_TRIV\n"},
      {{"dmx"}, "XVAR_MAX_ACT_CUBES\n"},  // only the first letter counts
      {{"dl"}, "XVAR_LIT_ACTIVITY\n"},
      {{"dr", "dt"}, "XVAR_MAX_ACT_SGNL_CUBES\n"},
      {{"Dr"}, "YVAR_RAND\n"},
      {{"Ds"}, "YVAR_TRIV\n"},
      {{"Dm"}, "YVAR_MAX_ACT_CUBES\n"},
      {{"Dl3"}, "YVAR_LIT_ACTIVITY3\n"},
      {{"Dl3", "Dl5"}, "YVAR_LIT_ACTIVITY5\n"},
      {{"S-42"}, "seed_value = -42\n"},
      {{"t7"}, "Time_limit = 7\n"},
      {{"m1,000", "e0", "G5", "g", "1,000", "2", "i", "r"}, "successful termination\n"},
  };
  fixture("shrunk_target");
  for (const Case &c : cases) {
    const Outcome r = run(with_root(c.opts));
    EXPECT_EQ(r.status, 0) << c.line;
    // The newline put in front and the one ending c.line force a match of a complete line, so
    // "Time_limit = 7" cannot be satisfied by "Time_limit = 70".
    EXPECT_TRUE(contains(r.out, "\n" + c.line)) << c.line << r.out;
  }
}

// The seed depends on the clock, so only the text before the number can be checked.
TEST_F(KemvoCli, SeedFromTheClockIsPrinted) {
  fixture("shrunk_target");
  const Outcome r = run({"f", "S"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 looks at the start of the text only, so this asks whether the output
  // begins with the seed line.
  ASSERT_EQ(r.out.rfind("seed_value = ", 0), 0u) << r.out;
  // Searching from position 1 skips the line just found: the seed has to be printed a second time.
  EXPECT_NE(r.out.find("seed_value = ", 1), std::string::npos);
}

// The two streams are compared separately: the first three errors belong on stdout with an empty
// stderr, the two about exceeded counts on stderr with an empty stdout.
TEST_F(KemvoCli, ReadingErrors) {
  struct Case {
    const char *name;
    const char *cnf;  // nullptr: no f.cnf at all
    const char *txt;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"missing formula", nullptr, "2\n", "cannot open file f.cnf\n", ""},
      {"empty first line", "\np cnf 2 1\n1 2 0\n", "2\n", "wrong format \n\n", ""},
      {"no header", "c only a comment\n", "2\n", "eof is encountered\n", ""},
      {"literal beyond nvars", "p cnf 2 1\n1 3 0\n", "2\n", "",
       "variable index (3) exceeds the declared number of variables (2)\n"},
      {"too many clauses", "p cnf 2 1\n1 2 0\n-1 2 0\n", "2\n", "",
       "the seen number of cubes (2) exceeds the declared number of cubes (1)\n"},
  };
  for (const Case &c : cases) {
    // Removing the old formula first makes a nullptr row mean a missing file wherever it stands in
    // the table; removing a file that is not there is no error.
    fs::remove(dir / "f.cnf");
    if (c.cnf) write("f.cnf", c.cnf);
    write("f.txt", c.txt);
    // The target list is the same valid one in each row, so the formula alone decides the outcome.
    write("f.clauses", "0\n");
    const Outcome r = run({"f"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// The files are removed one after the other without being restored. In the second run both lists
// are missing and only f.txt is reported, so that list must be looked for before f.clauses.
TEST_F(KemvoCli, MissingNumberListsAreReported) {
  fixture("shrunk_target");
  fs::remove(dir / "f.clauses");
  Outcome r = run({"f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cannot open file f.clauses\n");
  fs::remove(dir / "f.txt");
  r = run({"f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cannot open file f.txt\n");
}

// Two numberings meet here. The warnings count clauses from 1 as they stand in the file, so (1 -1)
// is number 2 and (2 4 2) number 4. Target indices count from 0 over the kept clauses: 0 is (1 2),
// 1 is (3 4), 2 is (2 4). Index 3 would exist in the file's count but is past the end of the three
// kept clauses.
TEST_F(KemvoCli, DroppedClausesAreWarnedAboutAndIndicesFollowKeptClauses) {
  // Clause 1 is dropped, so index 1 names (3 4); clause 3 loses its repeat.
  problem("p cnf 4 4\n1 2 0\n1 -1 0\n3 4 0\n2 4 2 0\n", "2\n", "1\n");
  const Outcome r = run({"f", "R"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "cube number 2 is empty!\ncube number 4 contains identical literals\n");
  write("f.clauses", "3\n");
  const Outcome r2 = run({"f", "R"});
  EXPECT_EQ(r2.status, 1);
  EXPECT_EQ(r2.out, "wrong target clause index 3 in f.clauses (the formula has 3 clauses)\n");
}

// Target indices and free variables are checked before anything is solved;
// R stops a clean input right after the target check.
TEST_F(KemvoCli, InputChecks) {
  // Clause 1 is (2) alone. With 2 as the free variable it has no other variable, which makes it
  // the Y-cube target of the cases below, while clauses 0 and 2 are ordinary targets.
  const std::string cnf = "p cnf 4 3\n1 2 0\n2 0\n3 -4 0\n";
  const std::string ycube_report =
      "assertion failure\ninitial cube signal cube F[1] is an Y-cube\n2 0\n";
  // out_tail is read in three ways: if empty, stdout must be empty; with status 0 the text may
  // stand anywhere in stdout; with status 1 stdout must end with it.
  struct Case {
    const char *name;
    std::string txt, clauses;
    std::vector<std::string> opts;
    int status;
    std::string out_tail;  // the end of stdout
  };
  // The rows also show what each option leaves on: r lets a target over free variables pass but
  // still refuses index 3, and i accepts a repeated free variable or a 0. A target list may be
  // unsorted and repeat an index, as "2 0 2" does.
  const Case cases[] = {
      {"clean input, R", "2\n", "0 2\n", {"R"}, 0, ""},
      {"repeated target index", "2\n", "2 0 2\n", {"R"}, 0, ""},
      {"empty target list", "2\n", "", {"R"}, 1, "f.clauses holds no target clause\n"},
      {"blank target list", "2\n", " \n\n", {"R"}, 1, "f.clauses holds no target clause\n"},
      {"negative target index", "2\n", "0 -1\n", {"R"}, 1,
       "wrong target clause index -1 in f.clauses (the formula has 3 clauses)\n"},
      {"target index past the end", "2\n", "3\n", {"r"}, 1,
       "wrong target clause index 3 in f.clauses (the formula has 3 clauses)\n"},
      {"target over free variables", "2\n", "0 1\n", {}, 1, ycube_report},
      {"target over free variables, R", "2\n", "1\n", {"R"}, 1, ycube_report},
      {"target over free variables, r", "2\n", "0 1\n", {"r"}, 0, "successful termination\n"},
      {"free variable twice", "2 3 3\n", "0\n", {}, 1, "variable 3 occurs more than once\n"},
      {"free variable twice, i", "2 3 3\n", "0\n", {"i"}, 0, "successful termination\n"},
      {"free variable 0", "0 2\n", "0\n", {}, 1, "wrong Y-variable 0\nnum_vars = 4\n"},
      {"free variable 0, i", "0 2\n", "0\n", {"i"}, 0, "successful termination\n"},
      {"free variable too big", "2 5\n", "0\n", {}, 1, "wrong Y-variable 5\nnum_vars = 4\n"},
      {"negative free variable", "-2\n", "0\n", {}, 1, "wrong Y-variable -2\nnum_vars = 4\n"},
  };
  for (const Case &c : cases) {
    problem(cnf, c.txt, c.clauses);
    // An earlier row may have written a result, which would spoil the existence check at the end
    // of the loop.
    fs::remove(dir / "f.res.cnf");
    const Outcome r = run(with_root(c.opts));
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.out_tail.empty()) {
      EXPECT_EQ(r.out, "") << c.name;
    } else if (c.status == 0) {
      // On success the time line follows the message, so the message cannot be expected at the
      // very end.
      EXPECT_TRUE(contains(r.out, c.out_tail)) << c.name << r.out;
    } else {
      EXPECT_TRUE(ends_with(r.out, c.out_tail)) << c.name << r.out;
    }
    // Only a solved problem leaves a result. The R rows also end with status 0 but stop before
    // solving, and their empty out_tail tells them apart.
    EXPECT_EQ(exists("f.res.cnf"), c.status == 0 && !c.out_tail.empty()) << c.name;
  }
}

// In the first problem 2 and 3 are free, so target 1, the clause (2 3), has free variables only.
TEST_F(KemvoCli, YCubeTargetReportHasTheFailureHeaderAndAnEmptyTargetCounts) {
  problem("p cnf 3 3\n1 2 0\n2 3 0\n", "2 3\n", "1\n");
  Outcome r = run({"f"});
  EXPECT_EQ(r.status, 1);
  // Only this fragment of the failure header is checked, so the source line it reports may change.
  EXPECT_TRUE(contains(r.out, ", line ")) << r.out;
  // gcount = 0 shows that the run stopped before the first step of the search.
  EXPECT_TRUE(contains(r.out, "assertion failure\ngcount = 0\nassertion failure\n"
                              "initial cube signal cube F[1] is an Y-cube\n2 3 0\n"))
      << r.out;
  // The reader keeps an empty clause; as a target it is a Y-cube.
  problem("p cnf 3 2\n1 2 0\n0\n", "2\n", "1\n");
  r = run({"f"});
  EXPECT_EQ(r.status, 1);
  // With no literal to print, the clause shows up as a blank and the closing 0.
  EXPECT_TRUE(contains(r.out, "initial cube signal cube F[1] is an Y-cube\n 0\n")) << r.out;
}

// Without n the result goes to the root plus ".res.cnf"; with n only ".cnf" is added to the given
// name. The header keeps the 4 variables of the problem although the result uses just one.
TEST_F(KemvoCli, ResultFileNames) {
  fixture("shrunk_target");
  Outcome r = run({"f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("f.res.cnf"), "p cnf 4 1\n2 0\n");

  r = run({"f", "n", "g"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("g.cnf"), "p cnf 4 1\n2 0\n");

  const std::string longest(91, 'g');  // name + ".clauses" + NUL fills 100
  r = run({"f", "n", longest});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(exists(longest + ".cnf"));
}

// ".res.cnf" has 8 characters like ".clauses", so the root has the same limit of 91 as the name
// after n.
TEST_F(KemvoCli, RootLengthLimit) {
  const std::string too_long(92, 'r');  // root + ".res.cnf" + NUL is 101
  // No problem files exist yet, so getting the length message instead of "cannot open file" shows
  // that the length is checked before anything is opened.
  Outcome r = run({too_long});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "too long root name " + too_long + "\n");

  const std::string longest(91, 'r');
  fixture("shrunk_target", longest);
  r = run({longest});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read(longest + ".res.cnf"), "p cnf 4 1\n2 0\n");
}

// The failure comes at the end of the run, when other output may already be on stdout, so the
// message is searched for instead of compared whole.
TEST_F(KemvoCli, UnwritableResultStopsBeforeTheClosingMessage) {
  fixture("shrunk_target");
  const Outcome r = run({"f", "n", "no_such_dir/g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "cannot open file no_such_dir/g.cnf\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "successful termination")) << r.out;
}

// A target that propagation reduces to free variables stays in the result,
// also without noise; so does a free target set aside before propagation.
TEST_F(KemvoCli, FreeTargetsSurvivePreprocessing) {
  struct Case {
    const char *fixture;
    std::vector<std::string> opts;
  };
  // Both problems must give the clause (2) with and without N. The ycube_target rows need r, since
  // the target check would otherwise end the run.
  const Case cases[] = {
      {"shrunk_target", {"N"}},
      {"shrunk_target", {}},
      {"ycube_target", {"r", "N"}},
      {"ycube_target", {"r"}},
  };
  for (const Case &c : cases) {
    // fixture does not replace existing files, and a result of the previous case must not be read
    // as this one's.
    fs::remove_all(dir);
    fs::create_directory(dir);
    fixture(c.fixture);
    const Outcome r = run(with_root(c.opts));
    EXPECT_EQ(r.status, 0) << c.fixture << r.out;
    EXPECT_EQ(read("f.res.cnf"), "p cnf 4 1\n2 0\n") << c.fixture;
  }
}

// A conflict makes the result false, written as one empty clause: a header with 1 clause and a
// bare 0. A header with 0 clauses would mean the opposite, a result that is true.
TEST_F(KemvoCli, ConflictInPreprocessingGivesTheEmptyClause) {
  fixture("bcp_conflict");
  Outcome r = run({"f"});
  EXPECT_EQ(r.status, 0);
  // The time is pinned too, which works because the run is too short to show in hundredths of a
  // second.
  EXPECT_EQ(r.out, "successful termination\ntotal time is 0.00 sec.\n");
  EXPECT_EQ(read("f.res.cnf"), "p cnf 3 1\n0\n");

  r = run({"f", "pb", "n", "g"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Solved by preprocessing!!\n");
  EXPECT_EQ(read("g.cnf"), "p cnf 3 1\n0\n");
}

// Once 1 is forced, the literal -1 is false and drops out of (-1 4 2), leaving (4 2) as clause 0
// of the written problem. Status 1 means that the problem was reduced but not solved.
TEST_F(KemvoCli, UnitPropagationOnlyWritesTheReducedProblem) {
  // Propagation forced by the target turns (-1 4 2) into the new target.
  fixture("forced_target");
  const Outcome r = run({"f", "pb"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "Initial formula Exist(X)[F(X,Y)]: 5 vars, 2 clauses\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "total time is 0.00 sec.\nnot finished\n")) << r.out;
  EXPECT_EQ(read("f.res.cnf"), "p cnf 5 2\n4 2 0\n2 5 0\n");
  EXPECT_EQ(read("f.res.txt"), "4\n");
  EXPECT_EQ(read("f.res.clauses"), "0\n");

  // The written triple is a problem of its own.
  const Outcome again = run({"f.res", "n", "h"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(exists("h.cnf"));
}

// The unit clause (-1) makes 1 false, which satisfies target 1, the clause (-1 2). With no target
// left the result is true, written with 0 clauses, and no target list is written because nothing
// remains to be solved.
TEST_F(KemvoCli, UnitPropagationOnlySettlesAProblemWithoutTargetsLeft) {
  // Propagation on 1 satisfies the only target.
  problem("p cnf 3 3\n-1 0\n-1 2 0\n2 3 0\n", "3\n", "1\n");
  const Outcome r = run({"f", "pb"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Solved by preprocessing!!\n");
  EXPECT_EQ(read("f.res.cnf"), "p cnf 3 0\n");
  EXPECT_FALSE(exists("f.res.clauses"));
}

TEST_F(KemvoCli, LimitsEndTheRunWithAPartialResult) {
  fixture("search");
  for (const char *limit : {"m1", "e0"}) {
    // Without this the e0 run could pass on the file left by m1.
    fs::remove(dir / "f.res.cnf");
    const Outcome r = run({"f", limit});
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_TRUE(contains(r.out, "\nnum_res_yvars1 = ")) << limit << r.out;
    EXPECT_TRUE(contains(r.out, "total time is ")) << limit;
    EXPECT_TRUE(ends_with(r.out, " sec.\nnot finished\n")) << limit;
    // Only the start of the header is pinned: 14 variables, with the number of clauses left open,
    // as it depends on how far the search got.
    EXPECT_EQ(read("f.res.cnf").rfind("p cnf 14 ", 0), 0u) << limit;
  }
}

// Peak resident memory of the children this test process has waited for.
long children_peak_mb() {
  rusage u{};
  // For waited-for children ru_maxrss is the peak of the largest single one, not a sum.
  getrusage(RUSAGE_CHILDREN, &u);
  // Linux reports the value in kilobytes, so 184320 becomes 180 MB.
  return u.ru_maxrss / 1024;
}

// A search with many conflict jumps (an unrolled circuit) once kept every
// left D-sequent of the nodes the jumps removed: 180 MB after 20,000
// D-sequents and gigabytes later on. The memory must stay flat.
TEST_F(KemvoCli, MemoryStaysFlatOverALongSearch) {
  const long limit_mb = 100;
  // The peak can only grow during the life of the test process. If an earlier child already
  // reached 100 MB, the final comparison would say nothing about this run.
  if (children_peak_mb() >= limit_mb) GTEST_SKIP() << "an earlier child of this process was larger";
  // A sanitizer build of kemvo would keep freed memory in quarantine.
  setenv("ASAN_OPTIONS", "quarantine_size_mb=1", 1);
  fixture("long_search");
  // The D-sequent limit ends the run, hence status 1 and "not finished" below.
  const Outcome r = run({"f", "m20000"});
  // Later children inherit the environment too, so the setting is dropped as soon as this run is
  // over.
  unsetenv("ASAN_OPTIONS");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.out, "not finished\n")) << r.out;
  // This has to follow run, because a child's memory is counted only after it has ended and been
  // waited for.
  EXPECT_LT(children_peak_mb(), limit_mb);
}

// Status 1 again stands for a reduced but unsolved problem. The second run, started on the written
// root pre, has to solve it.
TEST_F(KemvoCli, RedundancyPreprocessingWritesAProblemThatReadsBack) {
  fixture("search");
  const Outcome r = run({"f", "pr", "n", "pre"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "not finished\n")) << r.out;
  EXPECT_EQ(read("pre.txt"), "1 2 3 4 5\n");
  const Outcome again = run({"pre", "n", "h"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(contains(again.out, "successful termination\n"));
}

// Targets over free variables alone (set aside by r, or reduced to them by
// propagation) are targets of the written problem too. Were they ordinary
// clauses there, N would leave them out of its result, which then no longer
// solves the original problem: under y = (-2, -6) the first problem's
// result (-6) with F without its targets is satisfiable, F is not.
TEST_F(KemvoCli, WrittenPreprocessedProblemKeepsFreeTargets) {
  struct Case {
    const char *name;
    const char *cnf;
    const char *yvars;
    const char *targets;
    bool by_propagation;  // 'pr' alone does not propagate
  };
  // In both problems F demands 2 and -6: if 6 were true, (3 -6) would force 3, (5 -3) would force
  // 5, and (-5 -3 -6) would fail. In the first, -1 turns target (1 2) into (2); in the second, (2)
  // is a target from the start.
  const Case cases[] = {
      {"target reduced to (2) by propagation", "p cnf 7 5\n-1 0\n1 2 0\n3 -6 0\n5 -3 0\n-5 -3 -6 0\n",
       "2 6 7\n", "1 2\n", true},
      {"target (2) set aside by r", "p cnf 6 4\n2 0\n3 -6 0\n5 -3 0\n-5 -3 -6 0\n", "2 6\n", "0 1\n", false},
  };
  for (const Case &c : cases) {
    for (const std::string mode : {"p", "pb", "pr"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode);
      fs::remove_all(dir);
      fs::create_directory(dir);
      problem(c.cnf, c.yvars, c.targets);
      pqe_check::Problem original;
      std::string error;
      // The original is read into memory before the program runs and is what the final results are
      // checked against.
      ASSERT_TRUE(pqe_check::read_problem((dir / "f").string(), original, error)) << error;
      // r is needed for the second problem, whose target (2) would otherwise end the run at the
      // target check.
      const Outcome pre = run({"f", "r", mode, "n", "pre"});
      ASSERT_EQ(pre.status, 1) << pre.out;
      ASSERT_TRUE(exists("pre.clauses"));

      // Without r a free target stops the run at the target check.
      const bool free_target = !c.by_propagation || mode != "pr";
      for (const std::vector<std::string> &opts : {std::vector<std::string>{}, {"N"}, {"r"}, {"r", "N"}}) {
        const std::string label = test_support::options_label(opts);
        fs::remove(dir / "pre.res.cnf");
        const Outcome again = run(with_root(opts, "pre"));
        // Testing opts[0] is enough because both lists with r have it first; the empty list has to
        // be caught before that.
        if (free_target && (opts.empty() || opts[0] != "r")) {
          EXPECT_EQ(again.status, 1) << label;
          EXPECT_TRUE(contains(again.out, "is an Y-cube\n")) << label << again.out;
          continue;
        }
        EXPECT_EQ(again.status, 0) << label << again.out;
        // The check uses the original problem, not the written one, so a target lost on the way
        // through the pre files is noticed.
        const pqe_check::Verdict v = pqe_check::check_result_file(original, (dir / "pre.res.cnf").string());
        EXPECT_TRUE(v.ok) << label << ": " << v.reason;
      }
    }
  }
}

// The trace covers the start step and the range after it, both ends included: 100 + 3 gives 103 as
// the last step and no 104. A star marks the step where it starts.
TEST_F(KemvoCli, SearchWithTraceFinishes) {
  fixture("search");
  const Outcome r = run({"f", "g", "100", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "*gcount = 100\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "gcount = 103\n"));
  EXPECT_FALSE(contains(r.out, "gcount = 104\n"));
  EXPECT_TRUE(contains(r.out, "successful termination\n"));
}

// A trace start without digits is step 0; commas are skipped.
TEST_F(KemvoCli, TraceStartWithoutDigitsIsStepZero) {
  fixture("search");
  // Only missing digits fall back to 0; Gx is refused in OptionErrors. G1,0 is read as 10.
  for (const auto &[opt, starred] : {std::pair<const char *, const char *>{"G", "*gcount = 0\n"},
                                     {"G1,0", "*gcount = 10\n"}}) {
    const Outcome r = run({"f", opt});
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_TRUE(contains(r.out, starred)) << opt;
    EXPECT_TRUE(contains(r.out, "successful termination\n")) << opt;
  }
}

}  // namespace

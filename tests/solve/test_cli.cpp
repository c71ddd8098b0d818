// The command line of pqe-solve: options, messages, exit statuses and the
// files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/pqe_check.h"
#include "tests/solve/solve_runs.h"

namespace {

namespace fs = std::filesystem;
using solve_test::Outcome;
using test_support::contains;
using test_support::slurp;

const char kProblemRoot[] = EXAMPLES_DIR "/small";

class SolveCli : public solve_test::SolveDir {
 protected:
  std::string read(const std::string &name) { return slurp(dir / name); }
  bool exists(const std::string &name) { return fs::exists(dir / name); }

  // The result file must solve the small example.
  void expect_solved(const std::string &result, const std::string &label) {
    pqe_check::Problem p;
    std::string error;
    ASSERT_TRUE(pqe_check::read_problem((dir / "f").string(), p, error)) << error;
    const pqe_check::Verdict v = pqe_check::check_result_file(p, (dir / result).string());
    EXPECT_TRUE(v.ok) << label << ": " << v.reason;
  }
};

std::string label_of(const std::vector<std::string> &args) { return test_support::options_label(args); }

TEST_F(SolveCli, BadCommandLinesAreRejectedBeforeAnyFileIsRead) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no root given"},
      {{"f", "g"}, "more than one root: f and g"},
      {{"f", "-t", "-1"}, "bad value '-1' for time: expected seconds from 0 to 31536000"},
      {{"f", "-t", "1e3"}, "bad value '1e3' for time"},
      {{"f", "-t", "5s"}, "bad value '5s' for time"},
      {{"f", "-t", "."}, "bad value '.' for time"},
      {{"f", "-t", "99999999999"}, "bad value '99999999999' for time"},
      {{"f", "-t"}, "option -t needs an argument"},
      {{"f", "-j", "1025"}, "bad value '1025' for jobs: expected a whole number from 0 to 1024"},
      {{"f", "-j", "2x"}, "bad value '2x' for jobs"},
      {{"f", "-j", "99999999999999999999"}, "bad value '99999999999999999999' for jobs"},
      {{"f", "--bdd-nodes", "1"}, "bad value '1' for bdd.nodes: expected a whole number from 1024 to 1073741824"},
      {{"f", "--set", "bdd.nodes"}, "--set needs NAME=VALUE, not 'bdd.nodes'"},
      {{"f", "--set", "verify.method=fast"}, "bad value 'fast' for verify.method: expected auto, diagrams or sat"},
      {{"f", "--set", "nodes=5000"}, "unknown setting 'nodes'"},
      {{"f", "-s", "bp,foo"}, "unknown strategy 'foo' in 'bp,foo': expected bp, bdd, kemvo or lunsk"},
      {{"f", "-s", ""}, "unknown strategy '' in ''"},
      {{"f", "-s", "kemvo,"}, "unknown strategy '' in 'kemvo,'"},
      {{"f", "-s", "lunsk+"}, "unknown strategy 'lunsk+'"},
      {{"f", "-s", "kemvo,bp,kemvo"}, "strategy kemvo given twice in 'kemvo,bp,kemvo'"},
      {{"f", "-o", ""}, "empty name given to -o"},
      {{"f", "-x"}, "unknown option -x"},
      {{"f", "-vq"}, "unknown option -q"},
      {{"f", "--bogus"}, "unknown option --bogus"},
      {{"f", "--verify=yes"}, "unknown option --verify=yes"},
  };
  // The problem is there: only the command line is at fault.
  copy_problem(kProblemRoot);
  for (const Case &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 3) << label_of(c.args);
    EXPECT_TRUE(contains(r.err, "pqe-solve: " + c.message)) << label_of(c.args) << r.err;
    EXPECT_TRUE(contains(r.err, "usage: pqe-solve root [options]")) << label_of(c.args);
    EXPECT_EQ(r.out, "") << label_of(c.args);
    EXPECT_FALSE(exists("f.res.cnf")) << label_of(c.args);
  }
}

TEST_F(SolveCli, HelpAndVersionGoToStandardOutput) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"f", "-t", "5", "--help"}}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << label_of(args);
    EXPECT_TRUE(contains(r.out, "usage: pqe-solve root [options]")) << label_of(args);
    EXPECT_TRUE(contains(r.out, "Exit status: 0 finished, 1 not finished")) << label_of(args);
    EXPECT_EQ(r.err, "") << label_of(args);
  }
  const Outcome r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "pqe-solve " PQE_VERSION "\n");
}

TEST_F(SolveCli, BadInputEndsWithStatus3AndKeepsAnEarlierResult) {
  struct Case {
    std::string cnf, yvars, targets;
    std::string message;  // on standard output or error
  };
  const Case cases[] = {
      {"", "1\n", "0\n", "eof is encountered"},
      {"\np cnf 2 1\n1 2 0\n", "1\n", "0\n", "wrong format "},
      {"p cnf 2 1\n1 3 0\n", "1\n", "0\n", "variable index (3) exceeds the declared number of variables (2)"},
      {"p cnf 2 1\n1 2 0\n2 0\n", "1\n", "0\n",
       "f.cnf: the seen number of clauses (2) exceeds the declared number of clauses (1)"},
      {"p cnf 2 1\n1 x 0\n", "1\n", "0\n", "x is not an integer"},
      {"p cnf 2 1\n1 2 0\n", "1 a\n", "0\n", "wrong character"},
      {"p cnf 2 1\n1 2 0\n", "3\n", "0\n", "free variable 3 is out of range"},
      {"p cnf 2 1\n1 2 0\n", "1\n", "1\n", "target clause index 1 is out of range"},
      {"p cnf 2 1\n1 2 0\n", "1\n", "-1\n", "target clause index -1 is out of range"},
  };
  for (const Case &c : cases) {
    test_support::write_problem(dir, "f", c.cnf, c.yvars, c.targets);
    test_support::write_file(dir / "f.res.cnf", "p cnf 0 0\n");
    const Outcome r = run({"f"});
    EXPECT_EQ(r.status, 3) << c.message;
    EXPECT_TRUE(contains(r.out + r.err, c.message)) << c.message << ": " << r.out << r.err;
    EXPECT_EQ(read("f.res.cnf"), "p cnf 0 0\n") << c.message;
    EXPECT_TRUE(left_in_tmp().empty()) << c.message;
  }
  fs::remove(dir / "f.txt");
  const Outcome r = run({"f"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(contains(r.err, "pqe-solve: cannot open file f.txt")) << r.err;
}

TEST_F(SolveCli, ReportAndResultFile) {
  copy_problem(kProblemRoot);
  const Outcome r = run({"f", "-s", "kemvo,lunsk"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_solved("f.res.cnf", "default name");
  const std::vector<std::string> lines = test_support::lines_of(r.out);
  ASSERT_GE(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0].rfind("simplification: 7 -> ", 0), 0u) << r.out;
  EXPECT_TRUE(lines[1] == "winner: kemvo" || lines[1] == "winner: lunsk") << r.out;
  EXPECT_EQ(lines[2].rfind("wall time: ", 0), 0u) << r.out;
  EXPECT_EQ(lines[3].rfind("cpu time: ", 0), 0u) << r.out;
  EXPECT_TRUE(contains(lines[3], "(children included)")) << r.out;
  pqe_check::Cnf h;
  std::string error;
  ASSERT_TRUE(pqe_check::read_result((dir / "f.res.cnf").string(), h, error)) << error;
  EXPECT_EQ(lines[4], "|H| = " + std::to_string(h.size()));
  for (pqe_check::Clause &c : h) std::sort(c.begin(), c.end());
  std::sort(h.begin(), h.end());
  EXPECT_EQ(std::adjacent_find(h.begin(), h.end()), h.end()) << "a clause of H is repeated";
  EXPECT_EQ(lines[5], "result: f.res.cnf");
  EXPECT_EQ(lines.back(), "successful termination");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(left_in_tmp().empty());
  EXPECT_TRUE(files_besides({"f.cnf", "f.txt", "f.clauses", "f.res.cnf"}).empty());
}

TEST_F(SolveCli, OptionsThatChangeTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string result;
    std::vector<std::string> out_has;
  };
  const Case cases[] = {
      {{"f", "-o", "h.cnf", "-s", "lunsk"}, "h.cnf", {"winner: lunsk", "result: h.cnf"}},
      {{"-s", "kemvo", "f", "-o", "sub.cnf"}, "sub.cnf", {"winner: kemvo"}},
      {{"f", "-s", "kemvo", "-j", "1", "-t", "100.5"}, "f.res.cnf", {"winner: kemvo"}},
      {{"f", "-s", "kemvo", "--verify"}, "f.res.cnf", {"verify: VERIFIED\n"}},
  };
  copy_problem(kProblemRoot);
  for (const Case &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 0) << label_of(c.args) << r.out << r.err;
    for (const std::string &s : c.out_has) EXPECT_TRUE(contains(r.out, s)) << label_of(c.args) << r.out;
    expect_solved(c.result, label_of(c.args));
    if (c.result != "f.res.cnf") {
      EXPECT_FALSE(exists("f.res.cnf")) << label_of(c.args);
    }
    fs::remove(dir / c.result);
  }
}

// Targets over free variables only go straight to H: the sibling programs
// reject them, and with no target left no strategy has to run.
TEST_F(SolveCli, TargetsWithoutQuantifiedVariablesGoToTheResult) {
  struct Case {
    const char *what, *cnf, *yvars, *targets, *strategies;
    bool settled;
  };
  const Case cases[] = {
      {"no target", "p cnf 4 3\n1 3 0\n-1 4 0\n3 4 0\n", "3 4\n", "", "kemvo", true},
      {"free targets only", "p cnf 4 3\n1 3 0\n-1 4 0\n3 4 0\n", "3 4\n", "2\n", "lunsk", true},
      {"a free target and a quantified one", "p cnf 5 4\n1 3 0\n-1 4 0\n-3 -4 0\n2 5 0\n", "3 4 5\n", "2 0\n",
       "kemvo", false},
      {"the empty clause as the target", "p cnf 3 3\n1 2 0\n0\n-1 3 0\n", "2 3\n", "1\n", "kemvo", true},
  };
  for (const Case &c : cases) {
    test_support::write_problem(dir, "f", c.cnf, c.yvars, c.targets);
    const Outcome r = run({"f", "-s", c.strategies});
    EXPECT_EQ(r.status, 0) << c.what << r.out << r.err;
    if (c.settled) {
      EXPECT_TRUE(contains(r.out, "winner: simplification\n")) << c.what << r.out;
    }
    expect_solved("f.res.cnf", c.what);
    EXPECT_TRUE(left_in_tmp().empty()) << c.what;
  }
}

TEST_F(SolveCli, VerboseTellsWhichStrategyRunsAndWhichWon) {
  copy_problem(kProblemRoot);
  const Outcome r = run({"f", "-v", "-s", "kemvo"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "kemvo started (pid ")) << r.err;
  EXPECT_TRUE(contains(r.err, "kemvo finished: ")) << r.err;
  EXPECT_TRUE(contains(r.out, "winner: kemvo")) << r.out;
}

TEST_F(SolveCli, UnwritableResultIsAnErrorAndNoTemporaryFileRemains) {
  copy_problem(kProblemRoot);
  const Outcome r = run({"f", "-s", "kemvo", "-o", "missing/h.cnf"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(contains(r.err, "pqe-solve: cannot write file missing/h.cnf")) << r.err;
  EXPECT_FALSE(contains(r.out, "successful termination")) << r.out;
  EXPECT_TRUE(left_in_tmp().empty());
}

// A closed standard output (`pqe-solve f | head -1` once head has its
// line) or standard error costs neither the result nor the clean-up.
TEST_F(SolveCli, AClosedStandardStreamCostsNothing) {
  struct Case {
    std::vector<std::string> args;
    solve_test::Stream out, err;
  };
  const Case cases[] = {
      {{"f", "-s", "kemvo,lunsk"}, solve_test::Stream::CLOSED_PIPE, solve_test::Stream::CAPTURED},
      {{"f", "-s", "kemvo", "-v"}, solve_test::Stream::CAPTURED, solve_test::Stream::CLOSED_PIPE},
  };
  copy_problem(kProblemRoot);
  for (const Case &c : cases) {
    solve_test::PipedIo io;
    io.out = c.out;
    io.err = c.err;
    const Outcome r = run_piped(c.args, io);
    EXPECT_EQ(r.status, 0) << label_of(c.args) << r.out << r.err;
    expect_solved("f.res.cnf", label_of(c.args));
    EXPECT_TRUE(left_in_tmp().empty()) << label_of(c.args);
    EXPECT_TRUE(files_besides({"f.cnf", "f.txt", "f.clauses", "f.res.cnf"}).empty()) << label_of(c.args);
    fs::remove(dir / "f.res.cnf");
  }
}

// The temporary result file is made before the problem is even read, so a
// run that no strategy finishes in half a minute ends at once.
TEST_F(SolveCli, AnUnwritableResultIsFoundBeforeAnyWork) {
  copy_problem(solve_test::bench_instance("hwmcc-pg/brp_k5"));
  test_support::write_file(dir / "plain", "");
  fs::create_directory(dir / "folder");
  for (const std::string target : {"missing/h.cnf", "/proc/h.cnf", "plain/h.cnf", "folder"}) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = run({"f", "-o", target}, PQE_SOLVE_BIN, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 3) << target << r.out << r.err;
    EXPECT_LT(seconds, 5) << target;
    EXPECT_TRUE(contains(r.err, "pqe-solve: cannot write file " + target + ": ")) << target << r.err;
    EXPECT_EQ(r.out, "") << target;
    EXPECT_TRUE(left_in_tmp().empty()) << target;
    EXPECT_TRUE(files_besides({"f.cnf", "f.txt", "f.clauses", "plain", "folder"}).empty()) << target;
    EXPECT_TRUE(fs::is_empty(dir / "folder")) << target;
  }
}

// The example as one QDIMACS text: its quantified variables in an e block,
// the free ones left out or (outer_a) in an outermost a block.
std::string qdimacs_of(const pqe_check::Problem &p, bool outer_a) {
  std::string text = "c the small example\np cnf " + std::to_string(p.num_vars) + " " +
                     std::to_string(p.clauses.size()) + "\n";
  std::vector<bool> is_free(p.num_vars + 1, false);
  for (int v : p.free_vars) is_free[v] = true;
  std::string free_block = "a", quantified_block = "e";
  for (int v = 1; v <= p.num_vars; ++v) (is_free[v] ? free_block : quantified_block) += " " + std::to_string(v);
  if (outer_a) text += free_block + " 0\n";
  text += quantified_block + " 0\n";
  for (const pqe_check::Clause &c : p.clauses) text += pqe_check::clause_text(c) + "\n";
  return text;
}

// Every form of one problem gives the same H (one strategy, so one answer):
// the root, root.cnf, a QDIMACS file with --targets, with an outermost a
// block, a QDIMACS name without the ending, standard input.
TEST_F(SolveCli, EveryFormOfAProblemGivesTheSameResult) {
  copy_problem(kProblemRoot);
  pqe_check::Problem p;
  std::string error;
  ASSERT_TRUE(pqe_check::read_problem((dir / "f").string(), p, error)) << error;
  test_support::write_file(dir / "g.qdimacs", qdimacs_of(p, false));
  test_support::write_file(dir / "outer.qdimacs", qdimacs_of(p, true));
  test_support::write_file(dir / "plain", qdimacs_of(p, false));
  const std::vector<std::string> common = {"-s", "kemvo", "-j", "1"};
  const Outcome reference = run({"f", "-s", "kemvo", "-j", "1", "-o", "ref.cnf"});
  ASSERT_EQ(reference.status, 0) << reference.out << reference.err;
  expect_solved("ref.cnf", "the root");
  struct Case {
    std::vector<std::string> args;
    std::string result;  // "-": standard output
    std::string input;
  };
  const Case cases[] = {
      {{"f.cnf"}, "f.res.cnf", ""},
      {{"g.qdimacs", "--targets", "f.clauses"}, "g.res.cnf", ""},
      {{"outer.qdimacs", "--targets", "f.clauses"}, "outer.res.cnf", ""},
      {{"plain", "--targets", "f.clauses"}, "plain.res.cnf", ""},
      {{"-", "--targets", "f.clauses"}, "-", qdimacs_of(p, false)},
      {{"g.qdimacs", "--targets", "f.clauses", "-o", "-"}, "-", ""},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), common.begin(), common.end());
    solve_test::PipedIo io;
    io.input = c.input;
    const Outcome r = run_piped(args, io);
    EXPECT_EQ(r.status, 0) << label_of(args) << r.out << r.err;
    const std::string result = c.result == "-" ? "stdout.cnf" : c.result;
    if (c.result == "-") {
      test_support::write_file(dir / result, r.out);
      EXPECT_TRUE(contains(r.err, "result: standard output\nsuccessful termination\n")) << label_of(args) << r.err;
    }
    EXPECT_EQ(read(result), read("ref.cnf")) << label_of(args);
    expect_solved(result, label_of(args));
    fs::remove(dir / result);
    EXPECT_TRUE(files_besides({"f.cnf", "f.txt", "f.clauses", "ref.cnf", "g.qdimacs", "outer.qdimacs", "plain"})
                    .empty())
        << label_of(args);
  }
}

// Without --targets every clause of a QDIMACS problem is a target: H is
// equivalent to Exists X [F]. --targets with a root takes the place of
// root.clauses.
TEST_F(SolveCli, TargetsComeFromTheirFile) {
  copy_problem(kProblemRoot);
  pqe_check::Problem p;
  std::string error;
  ASSERT_TRUE(pqe_check::read_problem((dir / "f").string(), p, error)) << error;
  test_support::write_file(dir / "g.qdimacs", qdimacs_of(p, false));
  test_support::write_file(dir / "one", "0\n");
  struct Case {
    std::vector<std::string> args;
    std::string result;
    std::vector<int> targets;
  };
  std::vector<int> all(p.clauses.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  const Case cases[] = {
      {{"g.qdimacs"}, "g.res.cnf", all},
      {{"f", "--targets", "one"}, "f.res.cnf", {0}},
      {{"g.qdimacs", "--targets", "one"}, "g.res.cnf", {0}},
  };
  for (const Case &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 0) << label_of(c.args) << r.out << r.err;
    pqe_check::Problem q = p;
    q.targets = c.targets;
    const pqe_check::Verdict v = pqe_check::check_result_file(q, (dir / c.result).string());
    EXPECT_TRUE(v.ok) << label_of(c.args) << v.reason;
    fs::remove(dir / c.result);
  }
}

TEST_F(SolveCli, BadQdimacsAndTargetsAreInputErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string text;  // written to g.qdimacs
    std::string message;
  };
  const Case cases[] = {
      {{"g.qdimacs"}, "p cnf 3 1\na 1 0\ne 2 0\na 3 0\n1 2 3 0\n",
       "pqe-solve: the quantifier prefix of g.qdimacs alternates as aea"},
      {{"g.qdimacs", "--targets", "missing"}, "p cnf 2 1\ne 2 0\n1 2 0\n", "pqe-solve: cannot open file missing"},
      {{"g.qdimacs", "--targets", "g.qdimacs"}, "p cnf 2 1\ne 2 0\n1 2 0\n", "pqe-solve: wrong character"},
      {{"missing.qdimacs"}, "", "pqe-solve: cannot open file missing.qdimacs"},
      {{"nothing"}, "", "pqe-solve: cannot open file nothing.cnf"},
      // Once read as no clauses at all, and H = nothing reported as success.
      {{"g.qdimacs"}, "p cnf 6 2 -4 0\n4 5 0\n",
       "pqe-solve: the header line of g.qdimacs holds -4 after its two counts"},
      {{"g.qdimacs"}, "p cnf 2 3\ne 1 0\n1 2 0\n-1 2 0\n",
       "pqe-solve: the header of g.qdimacs declares 3 clauses, but the file holds 2"},
      {{"g.qdimacs"}, "p cnf 2 2\n1 2 0\ne 1 0\n-1 2 0\n",
       "pqe-solve: g.qdimacs: wrong format in clause number 2: e is not an integer"},
      {{"g.qdimacs", "--targets", "."}, "p cnf 2 1\ne 2 0\n1 2 0\n",
       "pqe-solve: cannot open file .: Is a directory"},
  };
  for (const Case &c : cases) {
    test_support::write_file(dir / "g.qdimacs", c.text);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 3) << label_of(c.args) << r.out << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << label_of(c.args) << r.err;
    EXPECT_TRUE(files_besides({"g.qdimacs"}).empty()) << label_of(c.args);
  }
}

// Input that never ends is refused at its first bad token, streaming: it
// once was read whole before any check and grew to the memory limit. Each
// case pipes an endless text into a program; the writer ends with the
// pipe once the program has gone.
TEST_F(SolveCli, EndlessInputIsRefusedAtOnce) {
  test_support::write_file(dir / "f.cnf", slurp(std::string(kProblemRoot) + ".cnf"));
  test_support::write_file(dir / "f.txt", slurp(std::string(kProblemRoot) + ".txt"));
  test_support::write_file(dir / "f.clauses", slurp(std::string(kProblemRoot) + ".clauses"));
  const std::string solve = PQE_SOLVE_BIN, verify = PQE_VERIFY_BIN;
  struct Case {
    std::string pipeline;
    std::string message;  // in standard error
  };
  const Case cases[] = {
      {"yes | " + solve + " -", "standard input: wrong format y"},
      {"yes | " + solve + " f --targets /dev/stdin", "wrong character (code 121) in file /dev/stdin"},
      {"yes | " + verify + " f /dev/stdin", "/dev/stdin: wrong format y"},
      {"yes 1 | tr -d '\\n' | " + solve + " f --targets /dev/stdin", "number 1111"},
      {"(echo 'p cnf 3 1'; yes 1 | tr -d '\\n') | " + solve + " -", "literal 1111"},
      {"yes 'e 1' | tr -d '\\n' | " + solve + " -", "is longer than 65536 characters"},
      {"(echo 'p cnf 3 1'; yes 'e 1' | tr -d '\\n') | " + solve + " -", "wrong format e 1e 1e"},
      {"(echo 'p cnf 3 1'; yes c | tr -d '\\n') | " + solve + " -", "a comment line is longer than"},
  };
  for (const Case &c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = run({"-c", c.pipeline}, "/bin/sh", 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 3) << c.pipeline << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << c.pipeline << ": " << r.err;
    // Not a timing check: an endless read would never end at all.
    EXPECT_LT(seconds, 30) << c.pipeline;
    EXPECT_TRUE(files_besides({"f.cnf", "f.txt", "f.clauses"}).empty()) << c.pipeline;
  }
}

// The line ends of a problem do not change H. A CR-only file was once read
// as a header and no clause: H empty, reported as a success.
TEST_F(SolveCli, CrCrlfAndLfProblemsGiveACorrectH) {
  // x1 is quantified; every clause is a target: H must say y2.
  test_support::write_problem(dir, "f", "p cnf 2 2\n1 2 0\n-1 2 0\n", "2\n", "0 1\n");
  for (const char *end : {"\n", "\r", "\r\n"}) {
    const std::string e = end;
    test_support::write_file(dir / "g.qdimacs", "c x1 or y2, not x1 or y2" + e + "p cnf 2 2" + e + "e 1 0" + e +
                                                    "1 2 0" + e + "-1 2 0" + e);
    const Outcome r = run({"g.qdimacs"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    expect_solved("g.res.cnf", e == "\n" ? "LF" : e == "\r" ? "CR" : "CRLF");
  }
}

// A folder named as the problem is an input error that leaves nothing
// behind, not an abort with the temporary result left in place.
TEST_F(SolveCli, AFolderAsTheProblemIsAnInputError) {
  fs::create_directory(dir / "d.qdimacs");
  const Outcome r = run({"d.qdimacs"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, "pqe-solve: cannot open file d.qdimacs: Is a directory\n");
  EXPECT_TRUE(files_besides({"d.qdimacs"}).empty());
}

// A closed standard stream is opened on /dev/null before any file is made:
// the temporary result once took descriptor 2 and received the log.
TEST_F(SolveCli, ClosedStandardDescriptorsNeverReceiveTheLog) {
  copy_problem(kProblemRoot);
  for (const char *closing : {"2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
    const std::string script = std::string("exec ") + PQE_SOLVE_BIN + " f -v -s kemvo,bp " + closing;
    const Outcome r = run({"-c", script}, "/bin/sh");
    EXPECT_EQ(r.status, 0) << closing << r.out << r.err;
    expect_solved("f.res.cnf", closing);
    fs::remove(dir / "f.res.cnf");
  }
}

// -o into a link writes the file it points to (with that file's mode) and
// keeps the link; into a FIFO writes into the FIFO. Signals that arrive
// ignored (nohup, a script's background job) stay ignored meanwhile.
TEST_F(SolveCli, ResultGoesThroughLinksAndIntoFifosWhileIgnoredSignalsStayIgnored) {
  copy_problem(kProblemRoot);
  test_support::write_file(dir / "real.cnf", "old\n");
  fs::permissions(dir / "real.cnf", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.cnf", dir / "link.cnf");
  Outcome r = run({"f", "-o", "link.cnf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.cnf"));
  expect_solved("real.cnf", "through a link");
  EXPECT_EQ(fs::status(dir / "real.cnf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The program waits on the FIFO for a reader: the signals come meanwhile.
  const std::string script = std::string("trap '' HUP INT; mkfifo out.fifo; ") + PQE_SOLVE_BIN +
                             " f -o out.fifo & pid=$!; sleep 0.5; kill -HUP $pid; kill -INT $pid; sleep 0.3; "
                             "timeout 20 cat out.fifo > got.cnf; wait $pid";
  r = run({"-c", script}, "/bin/sh");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(fs::status(dir / "out.fifo").type(), fs::file_type::fifo);
  expect_solved("got.cnf", "from a FIFO");
  EXPECT_TRUE(left_in_tmp().empty());
}

// A QDIMACS text without an e line makes every variable free, and H is F:
// once without a word.
TEST_F(SolveCli, AProblemWithoutQuantifiedVariablesIsWarnedOf) {
  solve_test::PipedIo io;
  io.input = "p cnf 2 1\n1 2 0\n";
  Outcome r = run_piped({"-"}, io);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "pqe-solve: warning: standard input has no quantified variable (no e line)")) << r.err;
  io.input = "p cnf 2 1\ne 1 0\n1 2 0\n";
  r = run_piped({"-"}, io);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.err, "warning")) << r.err;
}

}  // namespace

// End to end: the solver binaries on random and structured problems, every
// result judged by the truth-table checker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using pqe_check::Problem;

namespace {

// The sanitizer build is several times slower: it runs every kShare-th case.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kShare = 4;
#else
constexpr int kShare = 1;
#endif

constexpr int kRandomProblems = 400;
constexpr int kKemvoRunsPerProblem = 2;
constexpr int kRunTimeoutSeconds = 60;
// Enough failures to see a pattern; the rest of the runs would add noise.
constexpr int kMaxReportedFailures = 10;

const char *const kXModes[] = {"r", "s", "t", "m", "l"};
const char *const kYModes[] = {"r", "s", "m", "l3", "l5"};
constexpr int kNumXModes = sizeof(kXModes) / sizeof(kXModes[0]);
constexpr int kNumPairs = kNumXModes * static_cast<int>(sizeof(kYModes) / sizeof(kYModes[0]));
const char *const kSeeds[] = {"S0", "S1", "S17", "S4242"};
constexpr int kNumSeeds = sizeof(kSeeds) / sizeof(kSeeds[0]);

// Options of the k-th kemvo run: the heuristic pairs cycle fastest, the seed
// changes after every round of pairs, and every third run drops noise.
std::vector<std::string> kemvo_options(int k) {
  const int pair = k % kNumPairs;
  std::vector<std::string> opts = {std::string("d") + kXModes[pair % kNumXModes],
                                   std::string("D") + kYModes[pair / kNumXModes],
                                   kSeeds[(k / kNumPairs) % kNumSeeds]};
  if (k % 3 == 0) opts.push_back("N");
  return opts;
}

struct RunOutcome {
  bool timed_out = false;
  bool exited = false;
  int status = 0;  // exit status, or the signal that ended the process
  std::string output;
};

// Runs argv[0] (an absolute path) in dir with standard output and error
// going to log, killing it after the timeout. No shell is involved.
RunOutcome run_program(const std::string &dir, const std::vector<std::string> &argv,
                       const std::string &log) {
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  const test_support::ChildRun child = test_support::run_child(argv[0], dir, args, log, {}, kRunTimeoutSeconds);
  RunOutcome out;
  out.timed_out = child.timed_out;
  out.exited = child.exited;
  out.status = child.status;
  out.output = test_support::slurp(log);
  return out;
}

// The end of a solver's output, enough to show how it ended.
std::string tail(const std::string &text) {
  constexpr size_t kTailChars = 600;
  return text.size() <= kTailChars ? text : "..." + text.substr(text.size() - kTailChars);
}

// What is wrong with a run, or "" when its exit, its messages and its
// result are all right.
std::string judge(const RunOutcome &run, const std::vector<const char *> &finished_texts,
                  const Problem &p, const std::string &result_path) {
  if (run.timed_out) return "no answer within " + std::to_string(kRunTimeoutSeconds) + " s";
  if (!run.exited) return "killed by signal " + std::to_string(run.status);
  if (run.status != 0) return "exit status " + std::to_string(run.status);
  if (run.output.find("assertion failure") != std::string::npos) return "failure report";
  bool finished = false;
  for (const char *text : finished_texts)
    finished = finished || run.output.find(text) != std::string::npos;
  if (!finished) return std::string("no \"") + finished_texts[0] + "\" message";
  const pqe_check::Verdict v = pqe_check::check_result_file(p, result_path);
  return v.ok ? "" : "wrong result: " + v.reason;
}

struct Solver {
  const char *name;
  const char *path;
  // Messages of a run that ended with a complete result.
  std::vector<const char *> finished_texts;
};

const Solver kKemvo = {"kemvo", KEMVO_BIN, {"successful termination"}};
// Targets that the initial protection settles end the run before the
// main loop, with a message of their own.
const Solver kLunsk = {"lunsk+", LUNSK_BIN, {"successful termination", "solved by preprocessing"}};

class SolverRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_scratch_dir("pqe-e2e-").string();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (dir_.empty()) return;
    if (failures_ == 0)
      fs::remove_all(dir_);
    else
      std::cout << "failing problems are kept in " << dir_ << "\n";
  }

  // Writes the problem under root and reads it back, so that the result is
  // judged against the files the solver saw.
  bool write(const std::string &root, const Problem &p, const std::string &comment, Problem &seen) {
    std::string error;
    if (pqe_gen::write_problem(path(root), p, comment, error) &&
        pqe_check::read_problem(path(root), seen, error))
      return true;
    ADD_FAILURE() << error;
    return false;
  }

  // Copies root.cnf, root.txt and root.clauses of an example as they are.
  bool copy_example(const fs::path &from_root, const std::string &root, Problem &seen) {
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      fs::copy_file(from_root.string() + ext, path(root) + ext,
                    fs::copy_options::overwrite_existing);
    std::string error;
    if (pqe_check::read_problem(path(root), seen, error)) return true;
    ADD_FAILURE() << error;
    return false;
  }

  // Runs the solver on root with the options; false (and the failure
  // reported, the files kept) if the run went wrong.
  bool run(const Solver &s, const std::string &root, const Problem &p,
           const std::vector<std::string> &options) {
    const std::string result = path(root) + ".res.cnf", log = path(root) + ".log";
    fs::remove(result);
    std::vector<std::string> argv = {s.path, root};
    argv.insert(argv.end(), options.begin(), options.end());
    const std::string what = judge(run_program(dir_, argv, log), s.finished_texts, p, result);
    if (what.empty()) return true;
    const std::string kept = path(root) + "." + std::to_string(++failures_);
    std::error_code ignored;
    fs::rename(result, kept + ".res.cnf", ignored);
    fs::rename(log, kept + ".log", ignored);
    std::string command;
    for (const std::string &a : argv) command += " " + a;
    ADD_FAILURE() << s.name << " on " << path(root) << ": " << what << "\n  command: cd " << dir_
                  << " &&" << command << "\n  output: " << kept << ".log"
                  << "\n  result: " << kept << ".res.cnf\n  end of the output:\n"
                  << tail(test_support::slurp(kept + ".log"));
    return false;
  }

  // Removes the files of a problem whose runs all passed.
  void forget(const std::string &root) {
    for (const char *ext : {".cnf", ".txt", ".clauses", ".res.cnf", ".log"})
      fs::remove(path(root) + ext);
  }

  bool too_many_failures() const { return failures_ >= kMaxReportedFailures; }

  std::string path(const std::string &root) const { return dir_ + "/" + root; }

  // The structured problems and the examples, written under their names.
  std::vector<std::pair<std::string, Problem>> fixed_problems() {
    std::vector<std::pair<std::string, Problem>> out;
    Problem seen;
    for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems())
      if (write(np.name, np.problem, np.description, seen)) out.emplace_back(np.name, seen);
    std::vector<fs::path> examples;
    for (const fs::directory_entry &e : fs::directory_iterator(EXAMPLES_DIR))
      if (e.path().extension() == ".cnf")
        examples.push_back(e.path().parent_path() / e.path().stem());
    std::sort(examples.begin(), examples.end());
    for (const fs::path &root : examples) {
      const std::string name = "example_" + root.filename().string();
      if (copy_example(root, name, seen)) out.emplace_back(name, seen);
    }
    return out;
  }

  std::string dir_;
  int failures_ = 0;
};

std::string random_root(int i) { return "random" + std::to_string(i); }

TEST_F(SolverRuns, KemvoSolvesRandomProblemsUnderEveryHeuristicPair) {
  for (int i = 0; i < kRandomProblems && !too_many_failures(); i += kShare) {
    Problem p;
    if (!write(random_root(i), pqe_gen::random_problem(i), "", p)) continue;
    bool ok = true;
    for (int j = 0; j < kKemvoRunsPerProblem; j++)
      ok = run(kKemvo, random_root(i), p, kemvo_options(i * kKemvoRunsPerProblem + j)) && ok;
    if (ok) forget(random_root(i));
  }
}

// A random problem with unit clauses on quantified variables of its targets
// appended, so that unit propagation before the search rewrites F and the
// target list. Appending keeps the target indices.
Problem with_quantified_units(Problem p, uint64_t seed) {
  std::vector<int> candidates;
  for (int t : p.targets)
    for (int lit : p.clauses[t])
      if (std::find(p.free_vars.begin(), p.free_vars.end(), std::abs(lit)) == p.free_vars.end())
        candidates.push_back(lit);
  const int units = 1 + static_cast<int>(seed % 2);
  for (int k = 0; k < units && !candidates.empty(); k++) {
    const int lit = candidates[(seed / 2 + 7 * k) % candidates.size()];
    // Half the units shrink the target, half satisfy it.
    p.clauses.push_back({(seed + k) % 2 ? lit : -lit});
  }
  return p;
}

TEST_F(SolverRuns, KemvoSolvesProblemsThatUnitPropagationRewrites) {
  constexpr int kProblems = 150;
  for (int i = 0; i < kProblems && !too_many_failures(); i += kShare) {
    const std::string root = "units" + std::to_string(i);
    Problem p;
    if (!write(root, with_quantified_units(pqe_gen::random_problem(5000 + i), i), "", p)) continue;
    std::vector<std::string> opts = kemvo_options(i);
    if (i % 2 == 0) opts.push_back("r");
    if (run(kKemvo, root, p, opts)) forget(root);
  }
}

TEST_F(SolverRuns, KemvoSolvesStructuredProblemsAndExamplesUnderEveryHeuristicPair) {
  int k = 0;
  for (const auto &[root, p] : fixed_problems()) {
    bool ok = true;
    for (int pair = 0; pair < kNumPairs && !too_many_failures(); pair++, k++)
      if (k % kShare == 0) ok = run(kKemvo, root, p, kemvo_options(k)) && ok;
    if (ok) forget(root);
  }
}

// Under the trivial heuristic for quantified variables both programs derive
// a cube with a literal that no cube can protect and find, backing up, that
// its protection cannot be recovered (it is blocked from depth -1 on).
TEST_F(SolverRuns, BothSolveAProblemWithACubeThatNeverHadAProtector) {
  Problem p;
  ASSERT_TRUE(copy_example(fs::path(FIXTURE_DIR) / "cli" / "never_protected", "never_protected", p));
  for (const std::vector<std::string> &opts : {std::vector<std::string>{"ds"}, {"ds", "N"}, {"ds", "Ds"}})
    run(kKemvo, "never_protected", p, opts);
  run(kLunsk, "never_protected", p, {"ds"});
}

// lunsk+ takes at most two options and has no heuristic for free variables.
std::vector<std::string> lunsk_options(int k) {
  return {std::string("d") + kXModes[k % kNumXModes]};
}

TEST_F(SolverRuns, LunskSolvesTheSameProblems) {
  for (int i = 0; i < kRandomProblems && !too_many_failures(); i += kShare) {
    Problem p;
    if (write(random_root(i), pqe_gen::random_problem(i), "", p) &&
        run(kLunsk, random_root(i), p, lunsk_options(i)))
      forget(random_root(i));
  }
  for (const auto &[root, p] : fixed_problems()) {
    bool ok = true;
    for (int m = 0; m < kNumXModes && !too_many_failures(); m++)
      ok = run(kLunsk, root, p, lunsk_options(m)) && ok;
    if (ok) forget(root);
  }
}

// pqe-solve: the race of every strategy, each strategy alone, and the race
// on one core, where the strategies take turns.
const Solver kPqeSolve = {"pqe-solve", PQE_SOLVE_BIN, {"successful termination"}};
const std::vector<std::vector<std::string>> kSolveOptions = {
    {}, {"-s", "kemvo"}, {"-s", "lunsk"}, {"-s", "bp"}, {"-j", "1"}, {"-j", "2", "-s", "lunsk,kemvo,bp"}};

TEST_F(SolverRuns, PqeSolveSolvesTheSameProblems) {
  const int n = static_cast<int>(kSolveOptions.size());
  for (int i = 0; i < kRandomProblems && !too_many_failures(); i += kShare) {
    Problem p;
    if (write(random_root(i), pqe_gen::random_problem(i), "", p) && run(kPqeSolve, random_root(i), p, kSolveOptions[i % n]))
      forget(random_root(i));
  }
  for (const auto &[root, p] : fixed_problems()) {
    bool ok = true;
    for (int k = 0; k < n && !too_many_failures(); k++) ok = run(kPqeSolve, root, p, kSolveOptions[k]) && ok;
    if (ok) forget(root);
  }
}

}  // namespace

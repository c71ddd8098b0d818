// The result checker: its verdicts against the truth-table checker on small
// problems, its command line, and kemvo's results on problems too large for
// truth tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "tests/pqe_check.h"
#include "tests/pqe_problem.h"
#include "tests/random_problems.h"
#include "tests/test_support.h"
#include "verifier/diagram_check.h"
#include "verifier/verifier.h"

using namespace pqe_core;

namespace fs = std::filesystem;
using pqe_check::Cnf;
using pqe_check::Problem;

namespace {

// ------------------------------------------------------------ processes

struct ProgramRun {
  int status = -1;  // exit status; -1 when killed or not started
  std::string output;

  // The last line of the output, without its newline.
  std::string last_line() const {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
  }
};

// Runs the program in dir, standard output and error together, killing it
// after the timeout.
ProgramRun run_program(const fs::path &dir, const std::vector<std::string> &argv, int timeout_s = 300) {
  const fs::path log = dir / "run.log";
  const test_support::ChildRun c =
      test_support::run_child(argv[0], dir, {argv.begin() + 1, argv.end()}, log, {}, timeout_s);
  ProgramRun r;
  if (c.exited) r.status = c.status;
  r.output = test_support::slurp(log);
  return r;
}

class ScratchDir : public test_support::ScratchDir {
 protected:
  void write(const std::string &name, const std::string &text) const { test_support::write_file(dir / name, text); }
  void write_problem(const std::string &root, const Problem &p) const {
    std::string error;
    ASSERT_TRUE(pqe_gen::write_problem((dir / root).string(), p, "", error)) << error;
  }
  void write_result(const std::string &name, int num_vars, const Cnf &h) const {
    std::string text = "p cnf " + std::to_string(num_vars) + " " + std::to_string(h.size()) + "\n";
    for (const auto &c : h) text += pqe_check::clause_text(c) + "\n";
    write(name, text);
  }
  ProgramRun verify(const std::vector<std::string> &args) const {
    std::vector<std::string> argv = {PQE_VERIFY_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(dir, argv);
  }
  // kemvo's result for root, or false (with the reason) when it has none.
  bool kemvo_result(const std::string &root, Cnf &h, std::string &why) const {
    fs::remove(dir / (root + ".res.cnf"));
    const ProgramRun r = run_program(dir, {KEMVO_BIN, root, "t120"});
    std::string error;
    if (r.status == 0 && pqe_check::read_result((dir / (root + ".res.cnf")).string(), h, error))
      return true;
    why = "kemvo on " + root + ": exit status " + std::to_string(r.status) + ", last line '" +
          r.last_line() + "' " + error;
    return false;
  }
};

// --------------------------------------------------------- small problems

// Interrupts a verifier that runs longer than any small problem needs, so
// that a verifier caught in a loop fails the test instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(Verifier &v)
      : thread_([this, &v] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) v.interrupt();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

Outcome verify_in_process(const Problem &p, const Cnf &h) {
  const PqeProblem q = to_pqe(p);
  Verifier v(q, h);
  Watchdog watchdog(v);
  return v.run().outcome;
}

// The diagram checks' answer; UNKNOWN when they leave it to the SAT checks.
Outcome diagrams_in_process(const Problem &p, const Cnf &h) {
  const PqeProblem q = to_pqe(p);
  const DiagramCheckLimits limits;
  const std::atomic<bool> stop{false};
  const DiagramAnswer a = check_by_diagrams(q, h, {}, limits, stop, {});
  return a.decided ? a.verdict.outcome : Outcome::UNKNOWN;
}

const char *outcome_name(Outcome o) {
  return o == Outcome::VERIFIED ? "VERIFIED" : o == Outcome::WRONG ? "WRONG" : "UNKNOWN";
}

bool satisfies(const Cnf &f, uint32_t bits, const std::vector<char> &skip = {}) {
  for (size_t i = 0; i < f.size(); i++) {
    if (!skip.empty() && skip[i]) continue;
    bool sat = false;
    for (int lit : f[i]) sat = sat || (((bits >> (std::abs(lit) - 1)) & 1) != 0) == (lit > 0);
    if (!sat) return false;
  }
  return true;
}

// Enumerating every assignment stays fast up to this many variables.
constexpr int kMaxEnumeratedVars = 14;

// A result correct by construction: one clause per free assignment under
// which F without the targets is satisfiable and F is not, false exactly there.
Cnf blocking_result(const Problem &p) {
  uint32_t free_mask = 0;
  for (int v : p.free_vars) free_mask |= 1u << (v - 1);
  std::vector<char> is_target(p.clauses.size(), 0);
  for (int t : p.targets) is_target[t] = 1;
  std::vector<char> f_sat(1u << p.num_vars, 0), rest_sat(1u << p.num_vars, 0);
  for (uint32_t bits = 0; bits < (1u << p.num_vars); bits++) {
    f_sat[bits & free_mask] |= satisfies(p.clauses, bits);
    rest_sat[bits & free_mask] |= satisfies(p.clauses, bits, is_target);
  }
  Cnf h;
  for (uint32_t y = 0; y < (1u << p.num_vars); y++) {
    if ((y & ~free_mask) != 0 || f_sat[y] || !rest_sat[y]) continue;
    pqe_check::Clause c;
    for (int v : p.free_vars) c.push_back(((y >> (v - 1)) & 1) ? -v : v);
    h.push_back(c);
  }
  return h;
}

enum class Mutation { NONE, DROP_CLAUSE, FLIP_LITERAL, ADD_FREE_CLAUSE, ADD_QUANTIFIED_LITERAL };

const char *mutation_name(Mutation m) {
  switch (m) {
    case Mutation::NONE: return "unchanged";
    case Mutation::DROP_CLAUSE: return "a clause dropped";
    case Mutation::FLIP_LITERAL: return "a literal flipped";
    case Mutation::ADD_FREE_CLAUSE: return "a random free clause added";
    case Mutation::ADD_QUANTIFIED_LITERAL: return "a quantified literal added";
  }
  return "";
}

int pick(std::mt19937_64 &rng, size_t n) { return static_cast<int>(rng() % n); }
int signed_lit(std::mt19937_64 &rng, int v) { return rng() % 2 ? v : -v; }

// h changed as m says; false when m does not apply to h (nothing to drop).
bool mutate(const Problem &p, Mutation m, std::mt19937_64 &rng, Cnf &h) {
  std::vector<int> quantified;
  for (int v = 1; v <= p.num_vars; v++)
    if (std::find(p.free_vars.begin(), p.free_vars.end(), v) == p.free_vars.end()) quantified.push_back(v);
  switch (m) {
    case Mutation::NONE: return true;
    case Mutation::DROP_CLAUSE:
      if (h.empty()) return false;
      h.erase(h.begin() + pick(rng, h.size()));
      return true;
    case Mutation::FLIP_LITERAL: {
      if (h.empty()) return false;
      auto &c = h[pick(rng, h.size())];
      if (c.empty()) return false;
      int &lit = c[pick(rng, c.size())];
      lit = -lit;
      return true;
    }
    case Mutation::ADD_FREE_CLAUSE: {
      if (p.free_vars.empty()) return false;
      pqe_check::Clause c;
      for (int k = 0; k < 2; k++) {
        const int v = p.free_vars[pick(rng, p.free_vars.size())];
        if (std::find(c.begin(), c.end(), v) == c.end() && std::find(c.begin(), c.end(), -v) == c.end())
          c.push_back(signed_lit(rng, v));
      }
      h.push_back(c);
      return true;
    }
    case Mutation::ADD_QUANTIFIED_LITERAL: {
      const int lit = signed_lit(rng, quantified[pick(rng, quantified.size())]);
      if (h.empty())
        h.push_back({lit});
      else
        h[pick(rng, h.size())].push_back(lit);
      return true;
    }
  }
  return false;
}

const Mutation kMutations[] = {Mutation::NONE, Mutation::DROP_CLAUSE, Mutation::FLIP_LITERAL,
                               Mutation::ADD_FREE_CLAUSE, Mutation::ADD_QUANTIFIED_LITERAL};

struct Tally {
  int verified = 0;
  int wrong = 0;
};

// Checks one result three ways: the truth tables, the SAT checks and the
// diagram checks; false (reported) when the verdicts differ.
bool agree(const Problem &p, const Cnf &h, const std::string &what, Tally &tally) {
  const pqe_check::Verdict truth = pqe_check::check_result(p, h);
  const Outcome got = verify_in_process(p, h);
  const Outcome by_diagrams = diagrams_in_process(p, h);
  (got == Outcome::VERIFIED ? tally.verified : tally.wrong)++;
  const Outcome expected = truth.ok ? Outcome::VERIFIED : Outcome::WRONG;
  if (got == expected && by_diagrams == expected) return true;
  ADD_FAILURE() << what << ": the checker says " << (truth.ok ? "correct" : truth.reason) << ", the verifier "
                << outcome_name(got) << ", the diagrams " << outcome_name(by_diagrams);
  return false;
}

// Each base result and its broken variants, judged by both checkers.
void compare_on(const Problem &p, const Cnf &base, const std::string &what, std::mt19937_64 &rng,
                std::map<Mutation, Tally> &tallies) {
  for (Mutation m : kMutations) {
    if (::testing::Test::HasFailure()) return;
    Cnf h = base;
    if (mutate(p, m, rng, h)) agree(p, h, what + ", " + mutation_name(m), tallies[m]);
  }
}

// Unless correct results were verified, every kind of break was caught and
// some changed result stayed correct, the comparison proved little.
void expect_varied(std::map<Mutation, Tally> &tallies) {
  EXPECT_GT(tallies[Mutation::NONE].verified, 0);
  int changed_but_verified = 0;
  for (Mutation m : kMutations) {
    if (m == Mutation::NONE) continue;
    EXPECT_GT(tallies[m].wrong, 0) << mutation_name(m);
    changed_but_verified += tallies[m].verified;
  }
  EXPECT_GT(changed_but_verified, 0);
}

constexpr int kRandomProblems = 300;

TEST(VerifierAgreesWithTruthTables, OnResultsCorrectByConstructionAndBrokenOnes) {
  std::mt19937_64 rng(7);
  std::map<Mutation, Tally> tallies;
  // One disagreement is enough to look into; the rest would only add time.
  for (int seed = 0; seed < kRandomProblems && !HasFailure(); seed++) {
    const Problem p = pqe_gen::random_problem(seed);
    if (p.num_vars > kMaxEnumeratedVars) continue;
    compare_on(p, blocking_result(p), "random problem " + std::to_string(seed), rng, tallies);
  }
  for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems())
    if (np.problem.num_vars <= kMaxEnumeratedVars) compare_on(np.problem, blocking_result(np.problem), np.name, rng, tallies);
  expect_varied(tallies);
}

class KemvoResults : public ScratchDir {};

TEST_F(KemvoResults, VerifierAgreesWithTruthTablesOnThemAndTheirBrokenVariants) {
  std::mt19937_64 rng(11);
  std::map<Mutation, Tally> tallies;
  std::vector<std::string> kemvo_failures;
  for (int seed = 0; seed < kRandomProblems && !HasFailure(); seed += 3) {
    const std::string root = "r" + std::to_string(seed);
    write_problem(root, pqe_gen::random_problem(seed));
    Problem p;
    std::string error;
    ASSERT_TRUE(pqe_check::read_problem((dir / root).string(), p, error)) << error;
    Cnf h;
    if (kemvo_result(root, h, error))
      compare_on(p, h, "kemvo's result on random problem " + std::to_string(seed), rng, tallies);
    else
      kemvo_failures.push_back(error);
  }
  // kemvo's own faults, summed up: its test suite tells them in detail.
  EXPECT_TRUE(kemvo_failures.empty()) << kemvo_failures.size() << " runs without a result, first: "
                                      << kemvo_failures.front();
  expect_varied(tallies);
}

// ------------------------------------------------------- in-process paths

// y_i = x_i for i = 1..n; the target asks some x_i to be true, so Exists X [F]
// is (y_1 or ... or y_n) while F without the target allows every y. Each
// model of F fixes every y, so the checker meets the free assignments one
// by one.
Problem one_by_one_problem(int n) {
  Problem p;
  p.num_vars = 2 * n;
  pqe_check::Clause target;
  for (int i = 1; i <= n; i++) {
    p.clauses.push_back({-i, n + i});
    p.clauses.push_back({i, -(n + i)});
    p.free_vars.push_back(i);
    target.push_back(n + i);
  }
  p.targets = {static_cast<int>(p.clauses.size())};
  p.clauses.push_back(target);
  return p;
}

Cnf any_free_true(int n) {
  pqe_check::Clause c;
  for (int i = 1; i <= n; i++) c.push_back(i);
  return {c};
}

TEST(Verifier, ReportsEachStageAndTheCandidatesItRefuted) {
  const int n = 6;
  const PqeProblem q = to_pqe(one_by_one_problem(n));
  const Cnf h = any_free_true(n);
  Verifier v(q, h);
  std::vector<std::string> lines;
  EXPECT_EQ(v.run([&](const std::string &l) { lines.push_back(l); }).outcome, Outcome::VERIFIED);
  // F \ G has models, so at least one candidate had to be refuted.
  EXPECT_GT(v.num_candidates(), 0);
  ASSERT_EQ(lines.size(), 4u);
  // Resolution takes out every quantified variable: F' is "some y is true".
  EXPECT_EQ(lines[0], "F simplified for the checks: 6 quantified variables eliminated, 1 clauses left");
  EXPECT_EQ(lines[3], "result and F without the targets imply F: yes (" + std::to_string(v.num_candidates()) +
                          " candidate assignments refuted)");
}

TEST(Verifier, InterruptedRunIsUnknown) {
  const PqeProblem q = to_pqe(one_by_one_problem(8));
  const Cnf h = any_free_true(8);
  Verifier v(q, h);
  v.interrupt();
  const Verdict verdict = v.run();
  EXPECT_EQ(verdict.outcome, Outcome::UNKNOWN);
  EXPECT_NE(verdict.reason.find("stopped while checking"), std::string::npos) << verdict.reason;
}

TEST(Verifier, ValidationRejectsListsOutsideTheFormulaAndDropsRepeats) {
  struct Case {
    std::vector<int> free_vars, targets;
    const char *error;  // nullptr: accepted
  };
  const Case cases[] = {
      {{2, 1, 2}, {1, 0, 1}, nullptr},
      {{0}, {0}, "free variable 0 is out of range"},
      {{4}, {0}, "free variable 4 is out of range"},
      {{-1}, {0}, "free variable -1 is out of range"},
      {{1}, {2}, "target clause index 2 is out of range"},
      {{1}, {-1}, "target clause index -1 is out of range"},
  };
  for (const Case &c : cases) {
    PqeProblem q;
    q.num_vars = 3;
    q.F = {{1, 2}, {-2, 3}};
    q.free_vars = c.free_vars;
    q.targets = c.targets;
    std::string error;
    const bool ok = validate_problem(q, error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(q.free_vars, (std::vector<int>{1, 2}));
      EXPECT_EQ(q.targets, (std::vector<int>{0, 1}));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// ------------------------------------------------------------ command line

// y1 = x2 = y3 (variables 1, 2, 3); the targets are the link x2 = y3, so
// the result must say y1 = y3.
const char kChainCnf[] = "c chain\np cnf 3 4\n-1 2 0\n1 -2 0\n-2 3 0\n2 -3 0\n";

class PqeVerifyCli : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    write_problems();
  }
  void write_problems() const {
    write("f.cnf", kChainCnf);
    write("f.txt", "1 3\n");
    write("f.clauses", "2 3\n");
    write("unsat.cnf", "p cnf 3 3\n1 0\n-1 2 0\n-2 0\n");
    write("unsat.txt", "1 3\n");
    write("unsat.clauses", "2\n");
    // F without clauses, and without variables at all.
    write("none.cnf", "p cnf 3 0\n");
    write("none.txt", "1 3\n");
    write("none.clauses", "");
    write("zero.cnf", "p cnf 0 1\n0\n");
    write("zero.txt", "");
    write("zero.clauses", "0\n");
  }
};

TEST_F(PqeVerifyCli, VerdictsStatusesAndLastLines) {
  struct Case {
    const char *root, *result;
    int status;
    const char *last_line_start;
  };
  const Case cases[] = {
      {"f", "p cnf 3 2\n-1 3 0\n1 -3 0\n", 0, "VERIFIED"},
      {"f", "p cnf 3 1\n-1 3 0\n", 1, "WRONG: the result is too weak: under the free assignment [-1 3]"},
      {"f", "p cnf 3 0\n", 1, "WRONG: the result is too weak"},
      {"f", "p cnf 3 2\n-1 3 0\n1 3 0\n", 1,
       "WRONG: clause 2 of the result (1 3 0) is not implied by F: F is satisfiable under the free "
       "assignment [-1 -3]"},
      {"f", "p cnf 3 1\n-1 2 3 0\n", 1, "WRONG: clause 1 of the result (-1 2 3 0) holds variable 2, which is quantified"},
      {"f", "p cnf 9 1\n1 9 0\n", 1, "WRONG: clause 1 of the result (1 9 0) holds variable 9, which F does not have"},
      {"f", "p cnf 3 1\n0\n", 1, "WRONG: the result holds the empty clause, but F is satisfiable"},
      {"unsat", "p cnf 3 1\n0\n", 0, "VERIFIED"},
      {"unsat", "p cnf 3 0\n", 1, "WRONG: the result is too weak"},
      {"f", "p cnf 3 2\r-1 3 0\r1 -3 0\r", 0, "VERIFIED"},
      {"f", "p cnf 3 2\r\n-1 3 0\r\n1 -3 0\r\n", 0, "VERIFIED"},
      {"f", "p cnf 3 1\r-1 3 0\r", 1, "WRONG: the result is too weak"},
      // The diagrams once failed on these.
      {"none", "p cnf 3 0\n", 0, "VERIFIED"},
      {"none", "p cnf 3 1\n1 0\n", 1, "WRONG: clause 1 of the result (1 0) is not implied by F"},
      {"none", "p cnf 3 1\n0\n", 1, "WRONG: the result holds the empty clause, but F is satisfiable"},
      {"zero", "p cnf 0 1\n0\n", 0, "VERIFIED"},
      {"zero", "p cnf 0 0\n", 1, "WRONG: the result is too weak"},
  };
  // Either way of checking says the same.
  for (const char *method : {"auto", "sat", "diagrams"})
    for (const Case &c : cases) {
      write("h.cnf", c.result);
      const ProgramRun r = verify({c.root, "h.cnf", "--method", method});
      EXPECT_EQ(r.status, c.status) << method << ": " << c.result << r.output;
      EXPECT_EQ(r.last_line().rfind(c.last_line_start, 0), 0u) << method << ": " << c.result << r.output;
    }
}

TEST_F(PqeVerifyCli, ReportNamesTheProblemAndEveryPassedStage) {
  write("h.cnf", "p cnf 3 2\n-1 3 0\n1 -3 0\n");
  const ProgramRun r = verify({"f", "h.cnf", "t60"});
  EXPECT_EQ(r.status, 0);
  for (const char *line : {"problem: f (3 variables, 4 clauses, 2 free variables, 2 targets)\n",
                           "result: h.cnf (2 clauses)\n", "result over free variables only: yes\n",
                           "F implies each result clause: yes (2 clauses)\n",
                           "result and F without the targets imply F: yes"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
}

TEST_F(PqeVerifyCli, MethodChoosesWhatDecides) {
  write("h.cnf", "p cnf 3 2\n-1 3 0\n1 -3 0\n");
  write("weak.cnf", "p cnf 3 1\n-1 3 0\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char *decided_by;
  } cases[] = {
      // Both at once: either may answer first.
      {{"f", "h.cnf"}, 0, "decided by: "},
      {{"f", "h.cnf", "--method", "auto"}, 0, "decided by: "},
      {{"f", "h.cnf", "--method", "diagrams"}, 0, "decided by: decision diagrams\n"},
      {{"f", "h.cnf", "--method", "sat", "t60"}, 0, "decided by: SAT checks\n"},
      {{"--method", "sat", "f", "weak.cnf"}, 1, "decided by: SAT checks\n"},
      {{"f", "weak.cnf", "--method", "diagrams"}, 1, "decided by: decision diagrams\n"},
  };
  for (const auto &c : cases) {
    const ProgramRun r = verify(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.decided_by), std::string::npos) << r.output;
  }
  for (const std::vector<std::string> &bad : {std::vector<std::string>{"f", "h.cnf", "--method", "bdd"},
                                              {"f", "h.cnf", "--method"}}) {
    const ProgramRun r = verify(bad);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("pqe-verify: "), std::string::npos) << r.output;
  }
  // The library's words for the setting verify.method, as every door gives them.
  const ProgramRun r = verify({"f", "h.cnf", "--method", "bdd"});
  EXPECT_NE(r.output.find("pqe-verify: bad value 'bdd' for verify.method: expected auto, diagrams or sat"),
            std::string::npos)
      << r.output;
}

TEST_F(PqeVerifyCli, BadInputEndsWithStatus3AndAMessage) {
  struct Case {
    const char *file, *text;  // written before the run (file nullptr: none)
    std::vector<std::string> args;
    const char *message;
  };
  const Case cases[] = {
      {nullptr, "", {"missing", "h.cnf"}, "cannot open file missing.cnf"},
      {nullptr, "", {"f", "missing.cnf"}, "cannot open file missing.cnf"},
      {"f.clauses", "4\n", {"f", "h.cnf"}, "target clause index 4 is out of range"},
      {"f.txt", "1 0\n", {"f", "h.cnf"}, "free variable 0 is out of range"},
      {"f.txt", "1 7\n", {"f", "h.cnf"}, "free variable 7 is out of range"},
      {"f.txt", "1 x\n", {"f", "h.cnf"}, "wrong character"},
      {"f.cnf", "p cnf 2 1\n1 3 0\n", {"f", "h.cnf"}, "exceeds the declared number of variables"},
      {"h.cnf", "q cnf 3 0\n", {"f", "h.cnf"}, "wrong format q cnf 3 0"},
      {"h.cnf", "p cnf 3 1\n1 0\n3 0\n", {"f", "h.cnf"}, "exceeds the declared number of clauses"},
      // Once read as the clauses after the header alone, and VERIFIED.
      {"h.cnf", "p cnf 3 2 -1 3 0\n1 -3 0\n", {"f", "h.cnf"},
       "the header line of h.cnf holds -1 after its two counts"},
      {"h.cnf", "p cnf 3 3\n-1 3 0\n1 -3 0\n", {"f", "h.cnf"},
       "the header of h.cnf declares 3 clauses, but the file holds 2"},
      {"h.cnf", "p cnf 3 2\n-1 3 0\n1 x 0\n", {"f", "h.cnf"}, "h.cnf: wrong format in clause number 2"},
      {nullptr, "", {"f", "."}, "cannot open file .: Is a directory"},
      {nullptr, "", {"f", "h.cnf", "--targets", "."}, "cannot open file .: Is a directory"},
      {nullptr, "", {"f", "h.cnf", "t0"}, "bad time limit 't0'"},
      {nullptr, "", {"f", "h.cnf", "5"}, "bad time limit '5'"},
      {nullptr, "", {"f", "h.cnf", "t-5"}, "bad time limit 't-5'"},
      {nullptr, "", {"f"}, "usage: pqe-verify root result.cnf [t<seconds>]"},
      {nullptr, "", {"f", "h.cnf", "t5", "x"}, "usage:"},
  };
  for (const Case &c : cases) {
    write_problems();
    write("h.cnf", "p cnf 3 2\n-1 3 0\n1 -3 0\n");
    if (c.file != nullptr) write(c.file, c.text);
    const ProgramRun r = verify(c.args);
    EXPECT_EQ(r.status, 3) << c.message << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    for (const char *verdict : {"VERIFIED", "WRONG", "UNKNOWN"})
      EXPECT_NE(r.last_line().rfind(verdict, 0), 0u) << r.output;
  }
}

TEST_F(PqeVerifyCli, HelpDocumentsTheExitStatuses) {
  const ProgramRun r = verify({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char *part : {"usage: pqe-verify root result.cnf [t<seconds>]", "0 verified", "1 wrong",
                           "2 unknown", "3 bad input"})
    EXPECT_NE(r.output.find(part), std::string::npos) << part;
}

// The problem may be root.cnf or one QDIMACS file (every clause a target
// unless --targets names them); the result stays DIMACS.
TEST_F(PqeVerifyCli, AcceptsEveryFormOfTheProblem) {
  write("g.qdimacs", "p cnf 3 4\ne 2 0\n-1 2 0\n1 -2 0\n-2 3 0\n2 -3 0\n");
  write("plain", "p cnf 3 4\na 1 3 0\ne 2 0\n-1 2 0\n1 -2 0\n-2 3 0\n2 -3 0\n");
  write("first", "0\n");
  struct Case {
    std::vector<std::string> args;
    const char *result;
    int status;
  };
  const Case cases[] = {
      {{"f.cnf", "h.cnf"}, "p cnf 3 2\n-1 3 0\n1 -3 0\n", 0},
      {{"f.cnf", "h.cnf"}, "p cnf 3 1\n-1 3 0\n", 1},
      {{"g.qdimacs", "h.cnf"}, "p cnf 3 2\n-1 3 0\n1 -3 0\n", 0},
      {{"g.qdimacs", "h.cnf"}, "p cnf 3 0\n", 1},
      {{"plain", "h.cnf", "t60"}, "p cnf 3 2\n-1 3 0\n1 -3 0\n", 0},
      {{"g.qdimacs", "h.cnf", "--targets", "f.clauses"}, "p cnf 3 2\n-1 3 0\n1 -3 0\n", 0},
      // With the first clause, y1 -> x2, as the only target, the others
      // still give y3 -> y1: -1 3 is enough, where root.clauses needs more.
      {{"--targets", "first", "f", "h.cnf"}, "p cnf 3 1\n-1 3 0\n", 0},
      {{"f", "h.cnf"}, "p cnf 3 1\n-1 3 0\n", 1},
  };
  for (const Case &c : cases) {
    write("h.cnf", c.result);
    const ProgramRun r = verify(c.args);
    EXPECT_EQ(r.status, c.status) << test_support::options_label(c.args) << c.result << r.output;
    EXPECT_EQ(r.last_line().rfind(c.status == 0 ? "VERIFIED" : "WRONG: ", 0), 0u) << r.output;
  }
}

// Random 3-literal clauses at the ratio where satisfiability is hardest:
// far more than a second of search for the SAT solver.
Problem hard_random_problem() {
  pqe_gen::Rng rng(2026);
  Problem p;
  p.num_vars = 300;
  for (int i = 0; i < 1290; i++) {
    pqe_check::Clause c;
    while (c.size() < 3) {
      const int v = rng.between(1, p.num_vars);
      if (std::find(c.begin(), c.end(), v) == c.end() && std::find(c.begin(), c.end(), -v) == c.end())
        c.push_back(rng.signed_lit(v));
    }
    p.clauses.push_back(c);
  }
  p.free_vars = {1, 2, 3};
  p.targets = {0};
  return p;
}

TEST_F(PqeVerifyCli, TimeLimitEndsWithUnknown) {
  write_problem("slow", hard_random_problem());
  write_result("h.cnf", 300, {{1, 2, 3}});
  const ProgramRun r = verify({"slow", "h.cnf", "t1"});
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_EQ(r.last_line().rfind("UNKNOWN: time limit of 1 s reached, stopped while checking", 0), 0u)
      << r.output;
}

// ---------------------------------------------- kemvo on larger problems

// Tseitin clauses of gates, enough for the problems below.
class Circuit {
 public:
  int var() { return ++p_.num_vars; }
  std::vector<int> vars(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back(var());
    return v;
  }
  int and_gate(int a, int b) { return gate({{-1, a}, {-1, b}, {1, -a, -b}}); }
  int or_gate(int a, int b) { return gate({{1, -a}, {1, -b}, {-1, a, b}}); }
  int xor_gate(int a, int b) { return gate({{-1, a, b}, {-1, -a, -b}, {1, -a, b}, {1, a, -b}}); }
  // Clause indices of the two clauses that make a and b equal.
  std::vector<int> equal(int a, int b) {
    const int first = add({-a, b});
    return {first, add({a, -b})};
  }
  int add(const pqe_check::Clause &c) {
    p_.clauses.push_back(c);
    return static_cast<int>(p_.clauses.size()) - 1;
  }
  // Sum bits and carry out of a ripple-carry adder.
  std::vector<int> adder(const std::vector<int> &a, const std::vector<int> &b) {
    std::vector<int> out;
    int carry = 0;
    for (size_t i = 0; i < a.size(); i++) {
      const int t = xor_gate(a[i], b[i]);
      out.push_back(carry ? xor_gate(t, carry) : t);
      const int g = and_gate(a[i], b[i]);
      carry = carry ? or_gate(g, and_gate(t, carry)) : g;
    }
    out.push_back(carry);
    return out;
  }
  // Indices of the clauses added since first.
  std::vector<int> since(int first) const {
    std::vector<int> v;
    for (int i = first; i < static_cast<int>(p_.clauses.size()); i++) v.push_back(i);
    return v;
  }
  int num_clauses() const { return static_cast<int>(p_.clauses.size()); }
  Problem problem(const std::vector<int> &free_vars, const std::vector<int> &targets) {
    Problem p = p_;
    p.free_vars = free_vars;
    p.targets = targets;
    return p;
  }

 private:
  // Rows: the sign of the output, then the other literals.
  int gate(const std::vector<pqe_check::Clause> &rows) {
    const int o = var();
    for (const auto &row : rows) {
      pqe_check::Clause c{row[0] * o};
      c.insert(c.end(), row.begin() + 1, row.end());
      add(c);
    }
    return o;
  }
  Problem p_;
};

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two 4-bit adders whose inputs are tied by the target clauses; the sums
// of both are free: H must make them equal.
Problem adder_miter() {
  Circuit c;
  const auto a1 = c.vars(4), b1 = c.vars(4), a2 = c.vars(4), b2 = c.vars(4);
  const auto s1 = c.adder(a1, b1), s2 = c.adder(b2, a2);
  std::vector<int> targets;
  for (int i = 0; i < 4; i++) {
    targets = concat(targets, c.equal(a1[i], a2[i]));
    targets = concat(targets, c.equal(b1[i], b2[i]));
  }
  return c.problem(concat(s1, s2), targets);
}

// A 6-bit adder with quantified operands and a free sum; the targets
// define the carry out.
Problem adder_carry() {
  Circuit c;
  const auto a = c.vars(6), b = c.vars(6);
  const auto s = c.adder(a, b);
  const int first = c.num_clauses() - 3;  // the or gate of the last carry
  return c.problem(s, c.since(first));
}

// y1 = x1 = ... = x58 = y2 with the middle link as target.
Problem long_chain() {
  Circuit c;
  const int y1 = c.var();
  const auto x = c.vars(58);
  const int y2 = c.var();
  c.equal(y1, x[0]);
  std::vector<int> targets;
  for (size_t i = 1; i < x.size(); i++) {
    const auto link = c.equal(x[i - 1], x[i]);
    if (i == x.size() / 2) targets = link;
  }
  c.equal(x.back(), y2);
  return c.problem({y1, y2}, targets);
}

// An 8-bit shift register fed by a free input bit per step, from the
// all-zero state (the targets) over 5 steps; the last state is free: its
// top three bits must still be 0.
Problem shift_register() {
  Circuit c;
  std::vector<int> state = c.vars(8);
  std::vector<int> targets;
  for (int v : state) targets.push_back(c.add({-v}));
  for (int step = 0; step < 5; step++) {
    const int in = c.var();
    std::vector<int> next = c.vars(8);
    c.equal(next[0], in);
    for (int i = 1; i < 8; i++) c.equal(next[i], state[i - 1]);
    state = next;
  }
  return c.problem(state, targets);
}

TEST_F(KemvoResults, LargerStructuredProblemsPassTheVerifier) {
  const std::pair<const char *, Problem> problems[] = {
      {"adder_miter", adder_miter()},
      {"adder_carry", adder_carry()},
      {"long_chain", long_chain()},
      {"shift_register", shift_register()},
  };
  for (const auto &[root, p] : problems) {
    ASSERT_GT(p.num_vars, pqe_check::kMaxVars) << root << " is small enough for truth tables";
    write_problem(root, p);
    // Each problem needs a non-empty result.
    write_result("none.cnf", p.num_vars, {});
    EXPECT_EQ(verify({root, "none.cnf"}).status, 1) << root;
    Cnf h;
    std::string why;
    if (!kemvo_result(root, h, why)) {
      ADD_FAILURE() << why;
      continue;
    }
    const ProgramRun r = verify({root, std::string(root) + ".res.cnf", "t120"});
    EXPECT_EQ(r.status, 0) << root << "\n" << r.output;
    EXPECT_EQ(r.last_line(), "VERIFIED") << root;
  }
}

// Unrolled circuits whose free variables are the state bits of the last
// frame: every model of F fixes all of them, so refuting candidates one
// free assignment at a time never ends. Results of kemvo, kept as files;
// the targets are the initial state (srg5_k2) or two transition clauses
// (ringp0_t2_k3).
TEST_F(PqeVerifyCli, DecidesUnrolledCircuitsWithTheLastStateFree) {
  const std::string dir = FIXTURE_DIR;
  for (const char *name : {"srg5_k2", "ringp0_t2_k3"}) {
    const std::string root = dir + "/" + name;
    const ProgramRun r = verify({root, root + ".kemvo.cnf", "t120"});
    EXPECT_EQ(r.last_line(), "VERIFIED") << r.output;
  }
  // Without its first clause, -98, the result admits free values that only
  // F without the targets can take.
  std::ifstream in(dir + "/srg5_k2.kemvo.cnf");
  std::string header, first, rest;
  std::getline(in, header);
  std::getline(in, first);
  ASSERT_EQ(header + " / " + first, "p cnf 807 57 / -98 0");
  std::ostringstream tail;
  tail << in.rdbuf();
  write("weak.cnf", "p cnf 807 56\n" + tail.str());
  const ProgramRun r = verify({dir + "/srg5_k2", "weak.cnf", "t120"});
  EXPECT_EQ(r.last_line().rfind("WRONG: the result is too weak", 0), 0u) << r.output;
}

}  // namespace

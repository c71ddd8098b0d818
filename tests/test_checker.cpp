// Tests of the truth-table checker and of the problem generator that the
// end-to-end tests rely on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/test_support.h"

using pqe_check::Clause;
using pqe_check::Cnf;
using pqe_check::Problem;

namespace {

// Nothing is checked here. Free variables are given by number from 1, targets by position in
// clauses from 0: in kChain the target 1 is the second clause, {-1, 2}.
Problem make_problem(int num_vars, Cnf clauses, std::vector<int> free_vars,
                     std::vector<int> targets) {
  Problem p;
  p.num_vars = num_vars;
  p.clauses = std::move(clauses);
  p.free_vars = std::move(free_vars);
  p.targets = std::move(targets);
  return p;
}

// ----------------------------------------------- hand-made problems

// x1 x2 quantified, y3 y4 free: y3 -> x1 -> x2 -> y4, target x1 -> x2.
// Exists X[F] = (-y3 | y4); without the target nothing is left.
const Problem kChain = make_problem(4, {{-3, 1}, {-1, 2}, {-2, 4}}, {3, 4}, {1});
// x1 quantified, y2 free: (x1)(-x1 | y2)(-x1 | -y2) is unsatisfiable; without
// the target (-x1 | -y2) it means y2.
const Problem kUnsat = make_problem(2, {{1}, {-1, 2}, {-1, -2}}, {2}, {2});
// No free variable, satisfiable: nothing is to be added.
const Problem kNoFreeSat = make_problem(3, {{1, 2}, {-1, 3}, {-2, -3}}, {}, {0});
// No free variable, unsatisfiable only with the target (x1).
const Problem kNoFreeUnsat = make_problem(2, {{1}, {-1, 2}, {-2}}, {}, {0});
// x1 x2 quantified, y3 free: Exists X[F] = y3 with or without the target.
const Problem kRedundant = make_problem(3, {{1, 3}, {-1, 3}, {1, 2, 3}}, {3}, {2});
// All free but x1: x1 = y2 xor y3, target (x1): Exists X[F] = y2 xor y3.
const Problem kXor =
    make_problem(3, {{-1, 2, 3}, {-1, -2, -3}, {1, -2, 3}, {1, 2, -3}, {1}}, {2, 3}, {4});

// The problem is held by pointer, so it has to outlive the case; the namespace constants above do.
struct HandCase {
  const char *name;
  const Problem *problem;
  Cnf result;
  const char *reason;  // expected part of the reason; nullptr = accepted
};

// These are fragments of the checker's messages for the three ways to fail: a variable outside the
// free ones, a clause that F does not imply, and a result that leaves too much allowed. Rewording
// a message means changing them too.
const char *const kNotFree = "not free";
const char *const kNotImplied = "is not implied";
const char *const kTooWeak = "too weak";

TEST(Checker, HandMadeProblemsAcceptCorrectAndRejectBrokenResults) {
  // One case traced: kUnsat allows nothing, so F implies any clause over y2, and {2} is not
  // refused as unimplied. But F without the target already means y2, so at y2 = 1 the result and
  // the rest both hold while F does not: too weak.
  const std::vector<HandCase> cases = {
      {"chain: exact", &kChain, {{-3, 4}}, nullptr},
      {"chain: reordered copy and a tautology", &kChain, {{4, -3}, {-3, 4}, {3, -3}}, nullptr},
      {"chain: needed clause dropped", &kChain, {}, kTooWeak},
      {"chain: literal flipped", &kChain, {{3, 4}}, kNotImplied},
      {"chain: quantified variable", &kChain, {{-3, 4, 1}}, kNotFree},
      {"chain: unknown variable", &kChain, {{-3, 4}, {5}}, kNotFree},
      {"chain: stronger than implied", &kChain, {{4}}, kNotImplied},
      {"chain: empty clause", &kChain, {{}}, kNotImplied},
      {"unsat: empty clause", &kUnsat, {{}}, nullptr},
      {"unsat: negation of what is left", &kUnsat, {{-2}}, nullptr},
      {"unsat: nothing", &kUnsat, {}, kTooWeak},
      {"unsat: literal flipped", &kUnsat, {{2}}, kTooWeak},
      {"no free, sat: nothing", &kNoFreeSat, {}, nullptr},
      {"no free, sat: empty clause", &kNoFreeSat, {{}}, kNotImplied},
      {"no free, unsat: empty clause", &kNoFreeUnsat, {{}}, nullptr},
      {"no free, unsat: nothing", &kNoFreeUnsat, {}, kTooWeak},
      {"redundant target: nothing", &kRedundant, {}, nullptr},
      {"redundant target: implied clause", &kRedundant, {{3}}, nullptr},
      {"redundant target: negated clause", &kRedundant, {{-3}}, kNotImplied},
      {"xor: exact", &kXor, {{2, 3}, {-2, -3}}, nullptr},
      {"xor: one clause dropped", &kXor, {{2, 3}}, kTooWeak},
      {"xor: literal flipped", &kXor, {{2, 3}, {2, -3}}, kNotImplied},
  };
  for (const HandCase &c : cases) {
    SCOPED_TRACE(c.name);
    const pqe_check::Verdict v = pqe_check::check_result(*c.problem, c.result);
    EXPECT_EQ(v.ok, c.reason == nullptr) << v.reason;
    // The reason is compared only for an expected rejection; for accepted results its text is left
    // open.
    if (c.reason) {
      EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
    }
  }
}

TEST(Checker, ReasonNamesTheClauseAndTheCounterexample) {
  // The first clause is correct and the second is not, so the checker has to get past position 0
  // and name position 1.
  const pqe_check::Verdict not_implied = pqe_check::check_result(kChain, {{-3, 4}, {3, 4}});
  // (3 4) is false where y3 = y4 = 0, and F is satisfiable there.
  EXPECT_NE(not_implied.reason.find("result clause 1 (3 4 0)"), std::string::npos)
      << not_implied.reason;
  EXPECT_NE(not_implied.reason.find("free values -3 -4"), std::string::npos) << not_implied.reason;
  // The only free assignment where F fails and F without the target holds.
  const pqe_check::Verdict too_weak = pqe_check::check_result(kChain, {});
  // With y3 = 1 and y4 = 0 the chain forces x1 and then x2, which contradicts y4. Without the
  // target x1 = 1 and x2 = 0 fit, so this is the assignment an empty result wrongly lets through.
  EXPECT_NE(too_weak.reason.find("free values 3 -4"), std::string::npos) << too_weak.reason;
}

// ------------------------------- comparison with the plain definition

// Exists X[F] and Exists X[F \ G] per free assignment, one full assignment
// at a time, straight from the definition.
struct Reference {
  std::vector<int> xs, ys;
  // Bit i of the index is the value of ys[i]. With ys = {3, 4}, entry 1 stands for y3 = 1 and y4 =
  // 0.
  std::vector<bool> exists_all, exists_rest;  // indexed by free assignment

  // Tries all 2^num_vars assignments against each clause, so it is usable only for small problems.
  explicit Reference(const Problem &p) {
    std::set<int> free(p.free_vars.begin(), p.free_vars.end());
    // Walking the variables upwards makes ys ascending whatever the order in p.free_vars; the bit
    // positions in the tables follow ys.
    for (int v = 1; v <= p.num_vars; v++) (free.count(v) ? ys : xs).push_back(v);
    const std::set<int> targets(p.targets.begin(), p.targets.end());
    // Without free variables the shift gives 1, so the loop still runs once, for the empty
    // assignment. The inner loop behaves the same way when nothing is quantified.
    for (unsigned y = 0; y < (1u << ys.size()); y++) {
      bool all = false, rest = false;
      for (unsigned x = 0; x < (1u << xs.size()); x++) {
        const std::vector<bool> val = values(x, y);
        // A false clause clears the flag of its own group, target or not, so one pass over the
        // clauses answers both questions.
        bool sat_rest = true, sat_targets = true;
        for (size_t i = 0; i < p.clauses.size(); i++)
          if (!holds(p.clauses[i], val))
            (targets.count(static_cast<int>(i)) ? sat_targets : sat_rest) = false;
        rest = rest || sat_rest;
        // Both groups must hold under the same x. Combining the two exists answers afterwards
        // would accept cases where different x satisfy each group.
        all = all || (sat_rest && sat_targets);
      }
      exists_all.push_back(all);
      exists_rest.push_back(rest);
    }
  }

  std::vector<bool> values(unsigned x, unsigned y) const {
    // One entry more than there are variables, because they are numbered from 1; entry 0 stays
    // unused.
    std::vector<bool> val(xs.size() + ys.size() + 1);
    for (size_t i = 0; i < xs.size(); i++) val[xs[i]] = (x >> i) & 1;
    for (size_t i = 0; i < ys.size(); i++) val[ys[i]] = (y >> i) & 1;
    return val;
  }

  // True as soon as one literal agrees with its variable's value; an empty clause has none and is
  // therefore false.
  static bool holds(const Clause &c, const std::vector<bool> &val) {
    for (int lit : c)
      if (val[std::abs(lit)] == (lit > 0)) return true;
    return false;
  }

  bool correct(const Cnf &h) const {
    const std::set<int> free(ys.begin(), ys.end());
    for (const Clause &c : h)
      for (int lit : c)
        if (!free.count(std::abs(lit))) return false;
    for (unsigned y = 0; y < exists_all.size(); y++) {
      // Any x would do: the loop above has already refused results with a quantified variable, so
      // only the y values matter.
      const std::vector<bool> val = values(0, y);
      bool h_holds = true;
      for (const Clause &c : h) h_holds = h_holds && holds(c, val);
      // The one comparison catches both faults. If F is satisfiable at y, a false H is too strong;
      // if only the rest is, a true H is too weak. Where even the rest fails, H may be either.
      if ((h_holds && exists_rest[y]) != exists_all[y]) return false;
    }
    return true;
  }

  // One clause per free assignment where F is unsatisfiable: always correct.
  Cnf blocking_clauses() const {
    // If there are no free variables and F is unsatisfiable, the loop yields a single empty
    // clause, which is the right result in that case.
    Cnf h;
    for (unsigned y = 0; y < exists_all.size(); y++) {
      if (exists_all[y]) continue;
      Clause c;
      // Each literal is false under the assignment, so the clause excludes exactly that one. For
      // kChain, y3 = 1 and y4 = 0 give {-3, 4}.
      for (size_t i = 0; i < ys.size(); i++) c.push_back((y >> i) & 1 ? -ys[i] : ys[i]);
      h.push_back(c);
    }
    return h;
  }
};

class SmallRandom {
 public:
  explicit SmallRandom(unsigned seed) : gen_(seed) {}
  // Values run from 0 to n - 1, and n must be positive, since 0 would divide by zero. The output
  // of mt19937 is fixed by the C++ standard, so the sample is the same on each platform.
  int below(int n) { return static_cast<int>(gen_() % static_cast<unsigned>(n)); }
  // Draws variables without putting them back, so no clause repeats a variable or is a tautology.
  // A len beyond the number of variables gives a shorter clause, and empty vars give the empty
  // clause.
  Clause clause(const std::vector<int> &vars, int len) {
    std::vector<int> pool = vars;
    Clause c;
    while (static_cast<int>(c.size()) < len && !pool.empty()) {
      const int i = below(static_cast<int>(pool.size()));
      c.push_back(below(2) ? pool[i] : -pool[i]);
      pool.erase(pool.begin() + i);
    }
    return c;
  }

 private:
  // The state runs on from problem to problem, so a given problem can be reproduced only by
  // repeating all the draws before it.
  std::mt19937 gen_;
};

// Up to 12 variables, any split, any clause may be a target, an occasional
// empty clause: covers the layouts of the truth tables that random problems
// of the generator (6 or more variables) do not.
Problem small_random_problem(SmallRandom &rnd) {
  Problem p;
  // Between 1 and 12 variables; the upper end keeps Reference at no more than 4096 assignments per
  // problem.
  p.num_vars = 1 + rnd.below(12);
  std::vector<int> all;
  for (int v = 1; v <= p.num_vars; v++) {
    all.push_back(v);
    if (rnd.below(2)) p.free_vars.push_back(v);
  }
  // May be 0, which leaves F without clauses and thus always true.
  const int m = rnd.below(3 * p.num_vars + 1);
  for (int i = 0; i < m; i++)
    p.clauses.push_back(rnd.clause(all, rnd.below(20) ? 1 + rnd.below(3) : 0));
  // Targets come out ascending and without repeats, but the list may be empty and a target may be
  // over free variables only, unlike what expect_well_formed asks of the generator.
  for (int i = 0; i < m; i++)
    if (rnd.below(4) == 0) p.targets.push_back(i);
  return p;
}

// Correct, possibly broken and surely broken variants of the exact result.
std::vector<Cnf> candidate_results(const Reference &ref, SmallRandom &rnd) {
  const Cnf exact = ref.blocking_clauses();
  std::vector<Cnf> out{exact};
  // Each variant starts from its own copy of the exact result, so one change does not affect the
  // next. The subset may by chance equal the exact result, and the extra clause may happen to be
  // implied.
  Cnf subset, extra = exact, flipped = exact, quantified = exact;
  for (const Clause &c : exact)
    if (rnd.below(2)) subset.push_back(c);
  out.push_back(subset);
  // Without free variables the drawn clause would be empty, quite a different change from the one
  // meant here.
  if (!ref.ys.empty()) {
    extra.push_back(rnd.clause(ref.ys, 1 + rnd.below(3)));
    out.push_back(extra);
  }
  // There is nothing to flip when F is satisfiable everywhere (no clauses) or when there are no
  // free variables (the only clause is empty).
  if (!flipped.empty() && !flipped[0].empty()) {
    flipped[0][0] = -flipped[0][0];
    out.push_back(flipped);
  }
  // A clause over a quantified variable must be refused whatever it says, so this variant is wrong
  // for each problem that gets it.
  if (!ref.xs.empty()) {
    quantified.push_back(rnd.clause(ref.xs, 1));
    out.push_back(quantified);
  }
  return out;
}

TEST(Checker, AgreesWithThePlainDefinitionOnSmallRandomProblems) {
  SmallRandom rnd(2024);
  int accepted = 0, rejected = 0;
  for (int i = 0; i < 400; i++) {
    const Problem p = small_random_problem(rnd);
    const Reference ref(p);
    for (const Cnf &h : candidate_results(ref, rnd)) {
      const pqe_check::Verdict v = pqe_check::check_result(p, h);
      // Whether a variant is right is decided by Reference, not by how it was made. The first
      // disagreement ends the test, and the message names its problem.
      ASSERT_EQ(v.ok, ref.correct(h)) << "problem " << i << ": " << v.reason;
      (v.ok ? accepted : rejected)++;
    }
  }
  // The sample must exercise both answers to mean anything.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(rejected, 0);
}

// ------------------------------------------- twenty-variable problems

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Clauses over ys that exclude every assignment of even parity.
Cnf odd_parity_clauses(const std::vector<int> &ys) {
  Cnf h;
  for (unsigned a = 0; a < (1u << ys.size()); a++) {
    // Assignments of odd parity are skipped and each even one gets a clause that excludes it,
    // 2^(n-1) clauses for n variables, so 512 for ten.
    if (__builtin_popcount(a) % 2 == 1) continue;
    Clause c;
    for (size_t i = 0; i < ys.size(); i++) c.push_back((a >> i) & 1 ? -ys[i] : ys[i]);
    h.push_back(c);
  }
  return h;
}

TEST(Checker, DecidesTwentyVariableProblemsQuickly) {
  // Ten free variables chained by XOR gates into a quantified output that a
  // unit target clause sets: Exists X[F] says the parity is odd.
  Problem p;
  std::vector<int> ys;
  for (int v = 1; v <= 10; v++) ys.push_back(v);
  // t is the variable that carries the parity of the inputs taken so far, at first just input 1.
  // The nine gates put their outputs in variables 11 to 19.
  int t = 1;
  int next = 11;
  for (int v = 2; v <= 10; v++, next++) {
    // The four clauses say next = t xor v by ruling out each wrong combination; {-next, t, v}, for
    // one, forbids next = 1 with t = v = 0.
    p.clauses.insert(p.clauses.end(),
                     {{-next, t, v}, {-next, -t, -v}, {next, -t, v}, {next, t, -v}});
    t = next;
  }
  p.num_vars = 20;  // variable 20 occurs nowhere: still quantified
  p.free_vars = ys;
  // After the loop t is 19, the parity of all ten inputs. As the unit is appended last, its
  // position is the clause count minus one.
  p.clauses.push_back({t});
  p.targets = {static_cast<int>(p.clauses.size()) - 1};
  Cnf h = odd_parity_clauses(ys);

  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(pqe_check::check_result(p, h).ok);
  // The last clause excludes the assignment 1023, where all ten inputs are 1 and the parity is
  // even. Without it that assignment is allowed although F fails there.
  h.pop_back();
  EXPECT_FALSE(pqe_check::check_result(p, h).ok);
  // The other extremes of the layout: every variable quantified or free.
  Problem all_x = p, all_y = p;
  all_x.free_vars.clear();
  for (int v = 11; v <= 20; v++) all_y.free_vars.push_back(v);
  // With everything quantified some input of odd parity satisfies F, so nothing is to be added.
  // With everything free the unit on 19 is itself a real restriction, so an empty result is too
  // weak.
  EXPECT_TRUE(pqe_check::check_result(all_x, {}).ok);
  EXPECT_FALSE(pqe_check::check_result(all_y, {}).ok);
  const double elapsed = seconds_since(t0);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(elapsed, 1.0) << "four checks of 2^20 assignments";
#else
  (void)elapsed;
#endif
}

// --------------------------------------------------------- file readers

class CheckerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_scratch_dir("pqe-checker-").string();
    // A fatal failure here makes GoogleTest skip the test body, so no file is written relative to
    // an empty path. TearDown runs all the same, hence its own test.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string write(const std::string &name, const std::string &text) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of the statement, so the text is complete on disk
    // before the path is handed to a reader. An existing file of that name is overwritten.
    std::ofstream(path) << text;
    return path;
  }

  std::string dir_;
};

TEST_F(CheckerFiles, ResultReaderReadsCleanFilesAndRejectsMalformedOnes) {
  Cnf h;
  std::string error;
  ASSERT_TRUE(pqe_check::read_result(write("good.cnf", "c a comment\np cnf 3 3\n1 -2 0\n0\n3\n0\n"),
                                     h, error))
      << error;
  // A line with only 0 is an empty clause and must be kept in its place: dropping it would turn an
  // unsatisfiable result into a satisfiable one.
  EXPECT_EQ(h, (Cnf{{1, -2}, {}, {3}}));

  const struct {
    const char *text;
    const char *error;
  } bad[] = {
      {"p cnf 2 1\n1 2\n", "not closed"},
      {"p cnf 2 2\n1 0\n", "header declares"},
      {"p cnf 2 1\n1 x 0\n", "not a literal"},
      {"p cnf 2 1\n3 0\n", "not a literal"},
      {"\np cnf 2 1\n1 0\n", "bad line"},
      {"p cnf 2 1 0\n1 0\n", "bad line"},
      {"p cnf -1 0\n", "bad line"},
      {"c only a comment\n", "no header"},
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.text);
    EXPECT_FALSE(pqe_check::read_result(write("bad.cnf", b.text), h, error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
  EXPECT_FALSE(pqe_check::read_result(dir_ + "/missing.cnf", h, error));

  // The files are written while the array is being initialised. The second has the correct clause
  // for kChain but declares 5 variables instead of 4, so the header alone must cause the refusal.
  const struct {
    std::string path;
    const char *reason;  // nullptr: accepted
  } files[] = {
      {write("exact.cnf", "p cnf 4 1\n-3 4 0\n"), nullptr},
      {write("header.cnf", "p cnf 5 1\n-3 4 0\n"), "header declares 5 variables"},
      {dir_ + "/missing.cnf", "unreadable result"},
  };
  for (const auto &f : files) {
    const pqe_check::Verdict v = pqe_check::check_result_file(kChain, f.path);
    EXPECT_EQ(v.ok, f.reason == nullptr) << v.reason;
    if (f.reason) {
      EXPECT_NE(v.reason.find(f.reason), std::string::npos) << v.reason;
    }
  }
}

TEST_F(CheckerFiles, ProblemsSurviveAWriteAndReadRoundTrip) {
  const Problem p = pqe_gen::random_problem(7);
  std::string error;
  ASSERT_TRUE(pqe_gen::write_problem(dir_ + "/p", p, "a comment", error)) << error;
  Problem q;
  ASSERT_TRUE(pqe_check::read_problem(dir_ + "/p", q, error)) << error;
  EXPECT_EQ(q.num_vars, p.num_vars);
  // The order of the clauses has to survive as well, because the targets are positions in this
  // list.
  EXPECT_EQ(q.clauses, p.clauses);
  EXPECT_EQ(q.free_vars, p.free_vars);
  EXPECT_EQ(q.targets, p.targets);
  // No free variable gives a number list without numbers.
  ASSERT_TRUE(pqe_gen::write_problem(dir_ + "/nf", kNoFreeSat, "", error)) << error;
  // q still holds the problem read before, so the reader has to replace the old lists rather than
  // add to them.
  ASSERT_TRUE(pqe_check::read_problem(dir_ + "/nf", q, error)) << error;
  EXPECT_TRUE(q.free_vars.empty());
}

TEST_F(CheckerFiles, ProblemReaderRejectsWhatWouldShiftOrBreakIndices) {
  // Each row fills the three files of one problem: the clauses, the free variables by number, and
  // the targets by position from 0. With a single clause, 0 is the only valid target, hence the
  // range 0..0.
  const struct {
    const char *cnf, *txt, *clauses, *error;
  } bad[] = {
      {"p cnf 3 1\n1 2 1 0\n", "1\n", "0\n", "repeats a variable"},
      {"p cnf 3 1\n1 -1 2 0\n", "1\n", "0\n", "repeats a variable"},
      {"p cnf 3 1\n1 2 0\n", "4\n", "0\n", "not a number in 1..3"},
      {"p cnf 3 1\n1 2 0\n", "0\n", "0\n", "not a number in 1..3"},
      {"p cnf 3 1\n1 2 0\n", "2 2\n", "0\n", "listed twice"},
      {"p cnf 3 1\n1 2 0\n", "2\n", "1\n", "not a number in 0..0"},
      {"p cnf 3 1\n1 2 0\n", "2 a\n", "0\n", "not a number"},
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.error);
    write("r.cnf", b.cnf);
    write("r.txt", b.txt);
    write("r.clauses", b.clauses);
    Problem p;
    std::string error;
    EXPECT_FALSE(pqe_check::read_problem(dir_ + "/r", p, error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
}

// ------------------------------------------------------------ generator

bool has_quantified(const Problem &p, const Clause &c) {
  // An empty clause has no literal to find and counts as having no quantified variable.
  const std::set<int> free(p.free_vars.begin(), p.free_vars.end());
  for (int lit : c)
    if (!free.count(std::abs(lit))) return true;
  return false;
}

// Properties the solvers' reader and input checks rely on.
void expect_well_formed(const Problem &p) {
  std::set<int> free(p.free_vars.begin(), p.free_vars.end());
  EXPECT_EQ(free.size(), p.free_vars.size()) << "free variable listed twice";
  for (int v : p.free_vars) EXPECT_TRUE(v >= 1 && v <= p.num_vars) << v;
  for (const Clause &c : p.clauses) {
    std::set<int> vars;
    for (int lit : c) {
      EXPECT_TRUE(lit != 0 && std::abs(lit) <= p.num_vars) << lit;
      vars.insert(std::abs(lit));
    }
    // The set is smaller than the clause if a variable occurs twice, with equal or opposite signs,
    // so this rules out tautologies too.
    EXPECT_EQ(vars.size(), c.size()) << pqe_check::clause_text(c);
  }
  const std::set<int> targets(p.targets.begin(), p.targets.end());
  EXPECT_EQ(targets.size(), p.targets.size()) << "target listed twice";
  EXPECT_FALSE(p.targets.empty());
  for (int t : p.targets) {
    // The assertion leaves this helper before the next line can index clauses out of range; the
    // calling test goes on.
    ASSERT_TRUE(t >= 0 && t < static_cast<int>(p.clauses.size())) << t;
    EXPECT_TRUE(has_quantified(p, p.clauses[t]))
        << "target " << t << " is over free variables only";
  }
}

TEST(ProblemGenerator, RandomProblemsAreDeterministicWellFormedAndVaried) {
  const Problem a = pqe_gen::random_problem(42), b = pqe_gen::random_problem(42);
  EXPECT_EQ(a.clauses, b.clauses);
  EXPECT_EQ(a.free_vars, b.free_vars);
  EXPECT_EQ(a.targets, b.targets);
  // Guards against a generator that ignores its seed, which the comparisons above would not
  // notice.
  EXPECT_NE(a.clauses, pqe_gen::random_problem(43).clauses);

  std::set<std::string> seen;  // kinds of problems met
  for (uint64_t seed = 0; seed < 300; seed++) {
    SCOPED_TRACE(seed);
    const Problem p = pqe_gen::random_problem(seed);
    expect_well_formed(p);
    EXPECT_TRUE(p.num_vars >= pqe_gen::kMinRandomVars && p.num_vars <= pqe_gen::kMaxRandomVars);
    EXPECT_TRUE(p.targets.size() >= 1 && p.targets.size() <= 3);
    const int nfree = static_cast<int>(p.free_vars.size());
    if (nfree == 0) seen.insert("no free variable");
    if (nfree == p.num_vars - 1) seen.insert("all free but one");
    if (nfree > 1 && nfree < p.num_vars - 1) seen.insert("mixed split");
    for (const Clause &c : p.clauses) seen.insert(std::to_string(c.size()) + "-literal clause");
    // F implies the empty clause only if no assignment satisfies F, so the checker's answer to
    // this result doubles as a satisfiability test.
    const bool unsat = pqe_check::check_result(p, {{}}).ok;
    seen.insert(unsat ? "unsatisfiable" : "satisfiable");
    // A satisfiable problem that rejects the empty result needs real clauses over the free
    // variables; without such problems a solver that answers nothing could pass.
    if (!unsat && !pqe_check::check_result(p, {}).ok) seen.insert("needs a nonempty result");
  }
  for (const char *kind : {"no free variable", "all free but one", "mixed split",
                           "1-literal clause", "2-literal clause", "3-literal clause",
                           "unsatisfiable", "satisfiable", "needs a nonempty result"})
    EXPECT_TRUE(seen.count(kind)) << kind;
}

// The results of the structured problems, worked out by hand from their
// free variables.
TEST(ProblemGenerator, StructuredProblemsHaveTheirKnownResults) {
  const std::vector<pqe_gen::NamedProblem> problems = pqe_gen::structured_problems();
  std::set<std::string> names;
  for (const pqe_gen::NamedProblem &np : problems) {
    SCOPED_TRACE(np.name);
    const Problem &p = np.problem;
    expect_well_formed(p);
    EXPECT_LE(p.num_vars, pqe_gen::kMaxRandomVars);
    EXPECT_TRUE(names.insert(np.name).second) << "duplicate name";
    EXPECT_EQ(np.description.find('\n'), std::string::npos);
    // None is settled without a result, none is unsatisfiable.
    EXPECT_FALSE(pqe_check::check_result(p, {}).ok);
    // With both trivial results refused, each problem needs at least one nonempty clause, so
    // neither of the two constant answers can pass on it.
    EXPECT_FALSE(pqe_check::check_result(p, {{}}).ok);
    const std::vector<int> &y = p.free_vars;
    Cnf expected;
    if (np.name == "adder2_carry") {
      expected = {{-y[0], -y[1], -y[2]}};  // the sum 7 is out of reach
    } else if (np.name == "adder3_top_sum") {
      expected = {{-y[0], -y[1], -y[2], -y[3]}};  // 15
    } else if (np.name == "comparator2") {
      expected = {{-y[0], -y[1]}};  // not both a > b and a = b
    } else if (np.name == "mux_miter" || np.name == "equiv_chain") {
      // The two clauses rule out y[0] and y[1] being different, so together they say that both are
      // equal.
      expected = {{-y[0], y[1]}, {y[0], -y[1]}};
    } else if (np.name == "parity6") {
      expected = odd_parity_clauses(y);
    } else {
      // Problems without a result listed here have still been through the checks above.
      continue;
    }
    const pqe_check::Verdict v = pqe_check::check_result(p, expected);
    EXPECT_TRUE(v.ok) << v.reason;
  }
}

}  // namespace

// libpqe's C++ API: every H judged by the independent truth-table checker,
// bad input, stopping, several threads, failing helper programs and job
// control. Each test runs with a private TMPDIR, so that a file the library
// leaves behind is seen.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "pqe/pqe.hpp"
#include "tests/api/api_cases.h"
#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::contains;
typedef std::chrono::steady_clock Clock;

const pqe::Strategy kBp = pqe::Strategy::BP, kKemvo = pqe::Strategy::KEMVO, kLunsk = pqe::Strategy::LUNSK;

pqe::Problem to_api(const pqe_check::Problem &p) {
  pqe::Problem q;
  q.set_num_vars(p.num_vars);
  for (size_t i = 0; i < p.clauses.size(); ++i) q.add_clause(p.clauses[i]);
  for (int v : p.free_vars) q.add_free(v);
  for (int t : p.targets) q.add_target(t);
  return q;
}

pqe::Options options(std::vector<pqe::Strategy> strategies, int jobs = 0) {
  pqe::Options o;
  o.strategies = std::move(strategies);
  o.jobs = jobs;
  o.helper_dir = HELPER_DIR;
  return o;
}

std::string verdict(const pqe_check::Problem &p, const std::vector<pqe::Clause> &H) {
  const pqe_check::Verdict v = pqe_check::check_result(p, H);
  return v.ok ? "" : v.reason;
}

// H with each clause's literals sorted, the clauses sorted: H's clauses
// and literals come in no promised order.
std::vector<pqe::Clause> normalized(std::vector<pqe::Clause> H) {
  for (pqe::Clause &C : H) std::sort(C.begin(), C.end());
  std::sort(H.begin(), H.end());
  return H;
}

// Solves p; H must be correct, each clause once, and every clause of it
// must have gone through on_clause (which may also have seen a losing
// strategy's clauses).
void expect_solved(const pqe_check::Problem &p, const pqe::Options &base, const std::string &label) {
  pqe::Options o = base;
  std::vector<pqe::Clause> seen;
  o.on_clause = [&](const pqe::Clause &C) { seen.push_back(C); };
  const pqe::Result r = pqe::solve(to_api(p), o);
  ASSERT_EQ(r.status, pqe::Status::FINISHED) << label << ": " << r.reason;
  EXPECT_EQ(verdict(p, r.clauses), "") << label;
  const std::vector<pqe::Clause> given = normalized(seen), kept = normalized(r.clauses);
  EXPECT_TRUE(std::includes(given.begin(), given.end(), kept.begin(), kept.end())) << label;
  EXPECT_EQ(std::adjacent_find(given.begin(), given.end()), given.end()) << label << ": a clause given twice";
  EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end()) << label << ": a clause kept twice";
}

std::string proc_state(pid_t pid) {
  const std::string text = test_support::slurp("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2, 1);
}

bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

class Api : public test_support::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    tmp = dir / "tmp";
    fs::create_directory(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    ScratchDir::TearDown();
  }

  bool tmp_is_empty() const { return fs::is_empty(tmp); }

  // A helper directory with the real pqe-bp-worker and the given programs
  // (a name and its text, a script).
  std::string fake_helpers(const std::vector<std::pair<std::string, std::string>> &programs) {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    fs::copy_file(fs::path(HELPER_DIR) / "pqe-bp-worker", bin / "pqe-bp-worker");
    for (const auto &[name, text] : programs) {
      test_support::write_file(bin / name, text);
      fs::permissions(bin / name, fs::perms::owner_all);
    }
    return bin.string();
  }

  fs::path tmp;
};

pqe::Problem bench_problem(const std::string &name) {
  return pqe::Problem::read_files(std::string(BENCH_DIR) + "/" + name);
}

TEST_F(Api, RandomProblemsWithEachWayOfRunningTheStrategies) {
  struct Case {
    const char *name;
    pqe::Options o;
    uint64_t problems;
  };
  const Case cases[] = {
      {"bp in a thread", options({kBp}), 300},
      {"all three on one job: pqe-bp-worker and turns", options({kBp, kKemvo, kLunsk}, 1), 15},
      {"kemvo", options({kKemvo}), 15},
      {"lunsk", options({kLunsk}), 15},
  };
  for (const Case &c : cases)
    for (uint64_t seed = 1; seed <= c.problems; ++seed)
      expect_solved(pqe_gen::random_problem(seed), c.o, std::string(c.name) + ", seed " + std::to_string(seed));
  for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems())
    expect_solved(np.problem, options({kBp, kKemvo, kLunsk}, 2), np.name);
  EXPECT_TRUE(tmp_is_empty());
}

// The table of problems the C interface and the Python module are tested
// on too.
TEST_F(Api, SharedCasesOfEveryInterface) {
  for (const api_cases::Case &c : api_cases::cases()) expect_solved(c.problem, options({}), c.name);
  EXPECT_TRUE(tmp_is_empty());
}

// Every method of verify on the cases without variables or clauses (the
// diagrams once failed on them), against the truth-table checker: the
// empty H and H = F's clauses.
TEST_F(Api, VerifyTakesProblemsWithoutVariablesByEveryMethod) {
  for (const api_cases::Case &c : api_cases::cases()) {
    if (c.name.rfind("no-", 0) != 0) continue;
    for (pqe::VerifyMethod m : {pqe::VerifyMethod::AUTO, pqe::VerifyMethod::DIAGRAMS, pqe::VerifyMethod::SAT})
      for (const pqe_check::Cnf &h : {pqe_check::Cnf{}, c.problem.clauses}) {
        pqe::VerifyOptions o;
        o.method = m;
        const pqe::Verification v = pqe::verify(to_api(c.problem), h, o);
        const bool right = pqe_check::check_result(c.problem, h).ok;
        EXPECT_EQ(v.verdict, right ? pqe::Verdict::VERIFIED : pqe::Verdict::WRONG)
            << c.name << ", " << h.size() << " clauses: " << v.reason;
      }
  }
}

// Clauses always true and repeated literals, given in memory: the first
// keeps its index, so the targets after it are still the right ones.
TEST_F(Api, ClausesAlwaysTrueKeepTheirIndex) {
  pqe_check::Problem p = pqe_gen::random_problem(7);
  pqe::Problem q = to_api(p);
  q.add_clause({1, -1, 2});
  q.add_clause({p.clauses[0][0], p.clauses[0][0]}, true);
  EXPECT_EQ(q.clauses().back(), pqe::Clause{p.clauses[0][0]});
  p.clauses.push_back({p.clauses[0][0]});
  p.targets.push_back(static_cast<int>(p.clauses.size()) - 1);
  const pqe::Result r = pqe::solve(q, options({kBp}));
  ASSERT_EQ(r.status, pqe::Status::FINISHED) << r.reason;
  EXPECT_EQ(verdict(p, r.clauses), "");
}

// Every clause of H as it is streamed is implied by Exists X [F]: the
// clauses seen so far, as a result of the problem without targets, are
// correct.
TEST_F(Api, StreamedClausesAreImplied) {
  for (uint64_t seed = 1; seed <= 100; ++seed) {
    pqe_check::Problem p = pqe_gen::random_problem(seed);
    pqe_check::Problem implied = p;
    implied.targets.clear();
    pqe::Options o = options({kBp});
    std::vector<pqe::Clause> seen;
    o.on_clause = [&](const pqe::Clause &C) {
      seen.push_back(C);
      EXPECT_EQ(verdict(implied, seen), "") << "seed " << seed;
    };
    pqe::solve(to_api(p), o);
  }
}

TEST_F(Api, BadInputIsAnInputErrorAndLeavesTheProblemUsable) {
  struct Case {
    const char *what;
    std::function<void(pqe::Problem &)> call;
    std::string message;
  };
  const Case cases[] = {
      {"literal 0", [](pqe::Problem &p) { p.add_clause({1, 0, 2}); }, "holds the literal 0"},
      {"INT_MIN", [](pqe::Problem &p) { p.add_clause({INT_MIN}); }, "literal -2147483648 of clause 3"},
      {"beyond the count", [](pqe::Problem &p) { p.add_clause({-7}); },
       "variable 7 of clause 3 (indices from 0) exceeds the declared number of variables (6)"},
      {"free variable 0", [](pqe::Problem &p) { p.add_free(0); }, "free variable 0 is out of range"},
      {"free variable beyond", [](pqe::Problem &p) { p.add_free(7); }, "free variable 7 is out of range"},
      {"target index", [](pqe::Problem &p) { p.add_target(3); }, "target clause index 3 is out of range"},
      {"count below a variable in use", [](pqe::Problem &p) { p.set_num_vars(4); }, "variable 6 is in use"},
      {"target list", [](pqe::Problem &p) {
         std::istringstream in("0 9\n");
         p.read_targets(in, "t.clauses");
       }, "target clause index 9 is out of range"},
      {"target list text", [](pqe::Problem &p) {
         std::istringstream in("0 x\n");
         p.read_targets(in, "t.clauses");
       }, "wrong character (code 120) in file t.clauses"},
  };
  for (const Case &c : cases) {
    pqe::Problem p;
    p.set_num_vars(6);
    p.add_clause({1, 4}, true);
    p.add_clause({-1, 5});
    p.add_clause({-5, 6});
    p.add_free(4);
    p.add_free(6);
    const pqe::Problem before = p;
    try {
      c.call(p);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const pqe::InputError &e) {
      EXPECT_TRUE(contains(e.what(), c.message)) << c.what << ": " << e.what();
    }
    EXPECT_EQ(p.clauses(), before.clauses()) << c.what;
    EXPECT_EQ(p.targets(), before.targets()) << c.what;
    EXPECT_EQ(p.free_vars(), before.free_vars()) << c.what;
    EXPECT_EQ(p.num_vars(), 6) << c.what;
    const pqe::Result r = pqe::solve(p, options({kBp}));
    EXPECT_EQ(r.status, pqe::Status::FINISHED) << c.what;
    EXPECT_EQ(normalized(r.clauses), (std::vector<pqe::Clause>{{4, 6}})) << c.what;
  }
  EXPECT_THROW(pqe::verify(pqe::Problem(), {{1, 0}}), pqe::InputError);
}

TEST_F(Api, BadFilesGiveTheReadersMessages) {
  struct Case {
    std::string cnf, yvars, targets, message;
  };
  const Case cases[] = {
      {"p cnf 2 1\n1 x 0\n", "1\n", "0\n", "wrong format in clause number 1: x is not an integer"},
      {"p cnf 2 1\n1 3 0\n", "1\n", "0\n", "variable index (3) exceeds the declared number of variables (2)"},
      {"p cnf 2 1\n1 2\n", "1\n", "0\n", "is not ended by 0"},
      {"p cnf 2 1\n1 2 0\n", "3\n", "0\n", "free variable 3 is out of range"},
      {"p cnf 2 1\n1 2 0\n", "1\n", "1\n", "target clause index 1 is out of range"},
  };
  const std::string root = (dir / "f").string();
  for (const Case &c : cases) {
    test_support::write_problem(dir, "f", c.cnf, c.yvars, c.targets);
    try {
      pqe::Problem::read_files(root);
      ADD_FAILURE() << c.message << ": no error";
    } catch (const pqe::InputError &e) {
      EXPECT_TRUE(contains(e.what(), c.message)) << e.what();
      EXPECT_NE(std::string(e.what()).back(), '\n');
    }
  }
  EXPECT_THROW(pqe::Problem::read_files((dir / "missing").string()), pqe::InputError);
  test_support::write_problem(dir, "f", "p cnf 3 3\n1 2 0\n-1 3 0\n2 -2 0\n", "2 3\n", "0\n");
  const pqe::Result r = pqe::solve(pqe::Problem::read_files(root), options({kBp}));
  EXPECT_EQ(r.status, pqe::Status::FINISHED);
  EXPECT_EQ(normalized(r.clauses), (std::vector<pqe::Clause>{{2, 3}}));
}

TEST_F(Api, QdimacsProblems) {
  std::istringstream in("c a comment\np cnf 4 3\na 3 0\ne 1 2 0\n1 3 0\n-1 2 0\n-2 4 0\n");
  pqe::Problem p = pqe::Problem::read_qdimacs(in, "q.qdimacs");
  EXPECT_EQ(p.free_vars(), (std::vector<int>{3, 4}));
  EXPECT_TRUE(p.targets().empty());
  p.target_all();
  pqe_check::Problem c{4, {{1, 3}, {-1, 2}, {-2, 4}}, {3, 4}, {0, 1, 2}};
  const pqe::Result r = pqe::solve(p, options({kBp}));
  EXPECT_EQ(verdict(c, r.clauses), "");
  for (const char *bad : {"p cnf 3 1\ne 1 0\na 2 0\ne 3 0\n1 2 0\n", ""}) {
    std::istringstream text(bad);
    EXPECT_THROW(pqe::Problem::read_qdimacs(text, "bad.qdimacs"), pqe::InputError) << bad;
  }
}

// The readers from paths and the writer of H: a QDIMACS file and its
// target list read by path, H written and judged from the file by the
// checker's own reader; missing files and folders are InputErrors.
TEST_F(Api, FilesByPathAndHWritten) {
  test_support::write_file(dir / "q.qdimacs", "p cnf 4 3\ne 1 2 0\n1 3 0\n-1 2 0\n-2 4 0\n");
  test_support::write_file(dir / "q.clauses", "0\n");
  pqe::Problem p = pqe::Problem::read_qdimacs((dir / "q.qdimacs").string());
  p.read_targets((dir / "q.clauses").string());
  const pqe::Result r = pqe::solve(p, options({kBp}));
  ASSERT_EQ(r.status, pqe::Status::FINISHED) << r.reason;
  const std::string h = (dir / "h.cnf").string();
  pqe::write_dimacs(h, r.clauses, p.num_vars());
  const pqe_check::Problem c{4, {{1, 3}, {-1, 2}, {-2, 4}}, {3, 4}, {0}};
  const pqe_check::Verdict v = pqe_check::check_result_file(c, h);
  EXPECT_TRUE(v.ok) << v.reason;
  std::ifstream written(h);
  std::string header;
  std::getline(written, header);
  EXPECT_TRUE(contains(header, "p cnf 4 ")) << header;
  const pqe::Formula back = pqe::read_dimacs(h);
  EXPECT_EQ(back.clauses, r.clauses);
  EXPECT_EQ(back.num_vars, 4);
  struct Row {
    const char *what;
    std::function<void()> call;
    std::string message;
  };
  const Row rows[] = {
      {"missing QDIMACS", [&] { pqe::Problem::read_qdimacs((dir / "none.qdimacs").string()); }, "cannot open "},
      {"missing targets", [&] { p.read_targets((dir / "none.clauses").string()); }, "cannot open "},
      {"missing H", [&] { pqe::read_dimacs((dir / "none.cnf").string()); }, "cannot open file "},
      {"H into a missing folder", [&] { pqe::write_dimacs((dir / "none/h.cnf").string(), r.clauses); },
       "cannot write "},
  };
  for (const Row &row : rows) {
    try {
      row.call();
      ADD_FAILURE() << row.what << ": no error";
    } catch (const pqe::InputError &e) {
      EXPECT_TRUE(contains(e.what(), row.message + dir.string())) << row.what << ": " << e.what();
    }
  }
}

// A DIMACS file read back: a clause with v and -v goes and a repeated
// literal is kept once, each with a note; a malformed file is an InputError
// with the reader's words.
TEST_F(Api, DimacsReadBackWithTheReadersNotes) {
  const std::string h = (dir / "h.cnf").string();
  test_support::write_file(h, "p cnf 5 3\n1 -1 0\n2 3 2 0\n-4 0\n");
  std::vector<std::string> notes;
  const pqe::Formula f = pqe::read_dimacs(h, [&](const std::string &note) { notes.push_back(note); });
  EXPECT_EQ(f.clauses, (std::vector<pqe::Clause>{{2, 3}, {-4}}));
  EXPECT_EQ(f.num_vars, 5);
  EXPECT_EQ(notes, (std::vector<std::string>{"clause number 1 is empty!",
                                             "clause number 2 contains identical literals"}));
  test_support::write_file(h, "p cnf 2 1\n1 x 0\n");
  try {
    pqe::read_dimacs(h);
    ADD_FAILURE() << "no error";
  } catch (const pqe::InputError &e) {
    EXPECT_TRUE(contains(e.what(), "x is not an integer")) << e.what();
  }
}

// Repeated literals go, the first of each staying in its place; a
// repeated strategy is refused as by every other interface.
TEST_F(Api, RepeatedLiteralsDroppedAndRepeatedStrategiesRefused) {
  pqe::Problem p;
  p.add_clause({3, -2, 3, 5, -2, 1}, true);
  p.add_free(5);
  EXPECT_EQ(p.clauses().at(0), (pqe::Clause{3, -2, 5, 1}));
  try {
    pqe::solve(p, options({kBp, kKemvo, kBp}));
    ADD_FAILURE() << "no error";
  } catch (const pqe::InputError &e) {
    EXPECT_STREQ(e.what(), "strategy bp given twice");
  }
}

// Work follows the variables that occur, not a declared count.
TEST_F(Api, AHugeDeclaredCountSolvesAtOnce) {
  test_support::write_problem(dir, "f", "p cnf 1073741823 2\n1 1073741820 0\n-1 1073741823 0\n",
                              "1073741820 1073741823\n", "0\n");
  const pqe::Problem p = pqe::Problem::read_files((dir / "f").string());
  EXPECT_EQ(p.num_vars(), 1073741823);
  const Clock::time_point start = Clock::now();
  for (const pqe::Options &o : {options({kBp}), options({kKemvo, kLunsk}, 1)}) {
    const pqe::Result r = pqe::solve(p, o);
    ASSERT_EQ(r.status, pqe::Status::FINISHED) << r.reason;
    EXPECT_EQ(normalized(r.clauses), (std::vector<pqe::Clause>{{1073741820, 1073741823}}));
    EXPECT_EQ(pqe::verify(p, r.clauses).verdict, pqe::Verdict::VERIFIED);
  }
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0);
}

TEST_F(Api, VerifyJudgesResults) {
  const pqe::Problem p = pqe::Problem::read_files(EXAMPLES_DIR "/small");
  struct Case {
    std::vector<pqe::Clause> H;
    bool implied_only;
    pqe::Verdict verdict;
    std::string reason;
  };
  const Case cases[] = {
      {{{4, 5}}, false, pqe::Verdict::VERIFIED, ""},
      {{}, false, pqe::Verdict::WRONG, "the result is too weak"},
      {{}, true, pqe::Verdict::VERIFIED, ""},
      {{{4}}, true, pqe::Verdict::WRONG, "clause 1 of the result (4 0) is not implied by F"},
      {{{4, 5}, {1, 5}}, false, pqe::Verdict::WRONG, "holds variable 1, which is quantified"},
      {{{4, 9}}, false, pqe::Verdict::WRONG, "holds variable 9, which F does not have"},
  };
  for (const Case &c : cases) {
    pqe::VerifyOptions o;
    o.implied_only = c.implied_only;
    const pqe::Verification v = pqe::verify(p, c.H, o);
    EXPECT_EQ(v.verdict, c.verdict) << v.reason;
    EXPECT_TRUE(contains(v.reason, c.reason)) << v.reason;
  }
}

// Eleven pigeons in ten holes and a free y beside them: that F implies y
// takes a resolution proof of the pigeonhole principle, far beyond a second.
pqe::Problem pigeonhole_with_free_y() {
  const int pigeons = 11, holes = 10, y = pigeons * holes + 1;
  auto var = [&](int i, int j) { return i * holes + j + 1; };
  pqe::Problem p;
  for (int i = 0; i < pigeons; ++i) {
    pqe::Clause some_hole;
    for (int j = 0; j < holes; ++j) some_hole.push_back(var(i, j));
    p.add_clause(some_hole);
  }
  for (int j = 0; j < holes; ++j)
    for (int i = 0; i < pigeons; ++i)
      for (int k = i + 1; k < pigeons; ++k) p.add_clause({-var(i, j), -var(k, j)});
  p.add_clause({y, var(0, 0)}, true);
  p.add_free(y);
  return p;
}

TEST_F(Api, VerifyStopsAtItsLimitAndOnRequest) {
  const pqe::Problem p = pigeonhole_with_free_y();
  const std::vector<pqe::Clause> H = {{p.free_vars()[0]}};
  for (int by_limit = 0; by_limit < 2; ++by_limit) {
    pqe::VerifyOptions o;
    o.implied_only = true;
    const Clock::time_point start = Clock::now();
    if (by_limit)
      o.time_limit = 0.3;
    else
      o.terminate = [&] { return Clock::now() > start + std::chrono::milliseconds(300); };
    const pqe::Verification v = pqe::verify(p, H, o);
    EXPECT_EQ(v.verdict, pqe::Verdict::UNKNOWN) << v.reason;
    EXPECT_TRUE(contains(v.reason, "stopped while checking that F implies the result")) << v.reason;
    EXPECT_EQ(contains(v.reason, "time limit of 0.3 s reached"), by_limit == 1) << v.reason;
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.5);
  }
}

TEST_F(Api, TerminateStopsPromptlyAndLeavesNothing) {
  const pqe::Problem p = bench_problem("equiv/add16");
  for (const pqe::Options &base : {options({kBp}), options({kBp, kKemvo, kLunsk}, 2)}) {
    pqe::Options o = base;
    std::set<int> started, reaped;
    o.on_process = [&](int pid, bool start) { (start ? started : reaped).insert(pid); };
    const Clock::time_point stop_at = Clock::now() + std::chrono::milliseconds(500);
    o.terminate = [&] { return Clock::now() >= stop_at; };
    size_t found = 0;
    o.on_clause = [&](const pqe::Clause &) { ++found; };
    const pqe::Result r = pqe::solve(p, o);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - stop_at).count(), 0.5);
    EXPECT_EQ(r.status, pqe::Status::STOPPED);
    EXPECT_EQ(r.reason, "stopped");
    EXPECT_EQ(r.clauses.size(), found);
    EXPECT_EQ(started, reaped);
    // Two start at once; the third's turn comes after a turn's CPU time,
    // which a busy machine may not give within the half second.
    if (base.strategies.size() == 1)
      EXPECT_TRUE(started.empty());
    else
      EXPECT_GE(started.size(), 2u);
    for (int pid : started) EXPECT_FALSE(process_exists(pid)) << pid;
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST_F(Api, TimeLimitGivesImpliedClauses) {
  const pqe::Problem p = bench_problem("equiv/add16");
  pqe::Options o = options({kBp, kKemvo}, 2);
  o.time_limit = 0.5;
  const Clock::time_point start = Clock::now();
  const pqe::Result r = pqe::solve(p, o);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.5);
  EXPECT_EQ(r.status, pqe::Status::LIMIT);
  EXPECT_EQ(r.reason, "the time limit was reached");
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(Api, TwoThreadsSolveAtOnce) {
  std::atomic<int> wrong{0};
  auto solver = [&](uint64_t first, const pqe::Options &o) {
    for (uint64_t seed = first; seed < first + 12; ++seed) {
      const pqe_check::Problem p = pqe_gen::random_problem(seed);
      const pqe::Result r = pqe::solve(to_api(p), o);
      if (r.status != pqe::Status::FINISHED || !verdict(p, r.clauses).empty()) ++wrong;
    }
  };
  std::thread a(solver, 100, options({kBp, kKemvo, kLunsk}, 1));
  std::thread b(solver, 200, options({kBp, kLunsk}, 2));
  a.join();
  b.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(Api, AFailingSiblingFailsOnlyItself) {
  struct Case {
    std::string kemvo;  // the fake kemvo's script
    std::string failure;
  };
  // lunsk+ starts late, so that kemvo surely ends first.
  const std::string lunsk = "#!/bin/sh\nsleep 0.5\nexec " LUNSK_BIN " \"$@\"\n";
  const Case cases[] = {
      {"#!/bin/sh\nprintf 'p cnf 6 1\\n4 x 0\\n' > p.res.cnf\n",
       "strategy kemvo failed: wrote a malformed result: wrong format in clause number 1: x is not an integer"},
      {"#!/bin/sh\nprintf 'p cnf 6 1\\n4 -1 0\\n' > p.res.cnf\n",
       "strategy kemvo failed: wrote a clause over a quantified variable: 4 -1 0"},
      {"#!/bin/sh\nprintf 'p cnf 9 1\\n4 9 0\\n' > p.res.cnf\n",
       "strategy kemvo failed: wrote a malformed result: literal 9 is beyond the problem's 6 variables"},
      {"#!/bin/sh\nkill -SEGV $$\n", "strategy kemvo failed: ended by signal Segmentation fault"},
  };
  const pqe::Problem p = pqe::Problem::read_files(EXAMPLES_DIR "/small");
  for (const Case &c : cases) {
    fs::remove_all(dir / "bin");
    pqe::Options o = options({kKemvo, kLunsk}, 2);
    o.helper_dir = fake_helpers({{"kemvo", c.kemvo}, {"lunsk+", lunsk}});
    const pqe::Result r = pqe::solve(p, o);
    EXPECT_EQ(r.status, pqe::Status::FINISHED) << r.reason;
    EXPECT_EQ(r.stats.winner, "lunsk");
    EXPECT_EQ(r.failures, std::vector<std::string>{c.failure});
    EXPECT_EQ(pqe::verify(p, r.clauses).verdict, pqe::Verdict::VERIFIED);
  }
  // Every strategy failing: kemvo's bad result, lunsk+ missing.
  fs::remove_all(dir / "bin");
  pqe::Options o = options({kKemvo, kLunsk}, 2);
  o.helper_dir = fake_helpers({{"kemvo", "#!/bin/sh\nexit 3\n"}});
  const pqe::Result r = pqe::solve(p, o);
  EXPECT_EQ(r.status, pqe::Status::FAILED);
  EXPECT_EQ(r.reason, "every strategy failed: kemvo: exit status 3; lunsk: cannot run " + o.helper_dir +
                          "/lunsk+: No such file or directory");
  EXPECT_TRUE(tmp_is_empty());
}

// bp's helper has sent its whole H, end mark included, but has not exited
// when the time limit falls: its result is whole and counts as finished.
TEST_F(Api, AWholeBpResultCountsAtTheTimeLimit) {
  pqe_check::Problem expected;
  std::string error;
  ASSERT_TRUE(pqe_check::read_problem(EXAMPLES_DIR "/small", expected, error)) << error;
  pqe::Options o = options({kBp, kKemvo}, 1);  // bp takes turns: its helper runs
  o.helper_dir = fake_helpers({{"pqe-bp-worker", "#!/bin/sh\n" HELPER_DIR "/pqe-bp-worker \"$@\"\nexec sleep 60\n"},
                               {"kemvo", "#!/bin/sh\nexec sleep 60\n"}});
  o.time_limit = 1.5;
  const pqe::Result r = pqe::solve(pqe::Problem::read_files(EXAMPLES_DIR "/small"), o);
  EXPECT_EQ(r.status, pqe::Status::FINISHED) << r.reason;
  EXPECT_EQ(r.stats.winner, "bp");
  EXPECT_EQ(verdict(expected, r.clauses), "");
  EXPECT_TRUE(tmp_is_empty());
}

// Turns are counted in the CPU time a strategy gets: kemvo, first in turn
// and idle for 0.2 s of wall-clock time before it solves, keeps its first
// turn (0.1 s of CPU) and wins; with turns in wall-clock time it would be
// stopped after 0.1 s, and bp would win in its turn.
TEST_F(Api, TurnsAreCountedInCpuTime) {
  pqe_check::Problem expected;
  std::string error;
  ASSERT_TRUE(pqe_check::read_problem(EXAMPLES_DIR "/small", expected, error)) << error;
  pqe::Options o = options({kKemvo, kBp}, 1);
  o.helper_dir = fake_helpers({{"kemvo", "#!/bin/sh\nsleep 0.2\nexec " KEMVO_BIN " \"$@\"\n"}});
  std::vector<std::string> log;
  o.log = [&](const std::string &line) { log.push_back(line); };
  const pqe::Result r = pqe::solve(pqe::Problem::read_files(EXAMPLES_DIR "/small"), o);
  EXPECT_EQ(r.status, pqe::Status::FINISHED) << r.reason;
  EXPECT_EQ(r.stats.winner, "kemvo");
  for (const std::string &line : log) EXPECT_FALSE(contains(line, "kemvo stopped")) << line;
  EXPECT_EQ(verdict(expected, r.clauses), "");
  EXPECT_TRUE(tmp_is_empty());
}

// A SIGCONT to every helper (a shell's fg after Ctrl-Z) must not leave more
// of them running than jobs allows.
TEST_F(Api, ContinuedHelpersAreHeldAgain) {
  const pqe::Problem p = bench_problem("equiv/add16");
  pqe::Options o = options({kBp, kKemvo, kLunsk}, 1);
  std::mutex mutex;
  std::set<int> live;
  o.on_process = [&](int pid, bool start) {
    std::lock_guard<std::mutex> hold(mutex);
    if (start)
      live.insert(pid);
    else
      live.erase(pid);
  };
  std::atomic<bool> done{false};
  // A turn that passes from one helper to the next can show both running
  // for a moment, until the first takes its SIGSTOP, and on a loaded
  // machine the race may see the SIGCONT late: a few such samples are no
  // fault; helpers left running after the SIGCONT would fill every sample.
  int samples = 0, crowded = 0;
  std::thread prodder([&] {
    // By then every helper has had its first turn and the turns have grown.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    std::set<int> pids;
    {
      std::lock_guard<std::mutex> hold(mutex);
      pids = live;
    }
    for (int pid : pids) kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (; samples < 10; ++samples) {
      int running = 0;
      for (int pid : pids) {
        const std::string state = proc_state(pid);
        running += !state.empty() && state != "T";
      }
      crowded += running > 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
  });
  o.terminate = [&] { return done.load(); };
  const pqe::Result r = pqe::solve(p, o);
  prodder.join();
  EXPECT_EQ(r.status, pqe::Status::STOPPED);
  EXPECT_EQ(samples, 10);
  EXPECT_LE(crowded, 4);
  EXPECT_TRUE(tmp_is_empty());
}

}  // namespace

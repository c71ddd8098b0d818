// The C interface, called through pqe.h as a C program would, on the shared
// table of problems; every result is judged by the truth-table checker.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pqe/pqe.h"
#include "tests/api/api_cases.h"
#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using pqe_check::Cnf;
using test_support::contains;

// A long solve: none of the strategies finishes it within a minute.
const std::string kLongProblem = BENCH_DIR "/hwmcc-pg/brp_k5";

struct Handle {
  pqe_solver *s = pqe_init();
  Handle() { EXPECT_NE(s, nullptr); }
  ~Handle() { pqe_release(s); }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
};

bool is_target(const pqe_check::Problem &p, int index) {
  for (int t : p.targets)
    if (t == index) return true;
  return false;
}

// Literal by literal, the way an IPASIR caller builds a problem; targets
// are marked right after their clause.
void load(pqe_solver *s, const api_cases::Case &c) {
  ASSERT_EQ(pqe_set_num_vars(s, c.problem.num_vars), PQE_OK) << pqe_error(s);
  for (size_t i = 0; i < c.problem.clauses.size(); i++) {
    for (int lit : c.problem.clauses[i]) ASSERT_EQ(pqe_add(s, lit), PQE_OK) << pqe_error(s);
    ASSERT_EQ(pqe_add(s, 0), PQE_OK) << pqe_error(s);
    if (!c.all_targets && is_target(c.problem, static_cast<int>(i))) {
      ASSERT_EQ(pqe_target(s), PQE_OK) << pqe_error(s);
    }
  }
  if (c.all_targets) {
    ASSERT_EQ(pqe_target_all(s), PQE_OK) << pqe_error(s);
  }
  for (int v : c.problem.free_vars) ASSERT_EQ(pqe_declare_free(s, v), PQE_OK) << pqe_error(s);
}

// H of the last solve, clause by clause.
Cnf result_of(pqe_solver *s) {
  Cnf h;
  for (int i = 0; i < pqe_num_clauses(s); i++) {
    pqe_check::Clause c;
    for (const int *lit = pqe_clause(s, i); *lit != 0; lit++) c.push_back(*lit);
    h.push_back(c);
  }
  EXPECT_EQ(pqe_clause(s, pqe_num_clauses(s)), nullptr);
  return h;
}

Cnf joined(Cnf a, const Cnf &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void collect_clause(void *state, const int *clause) {
  pqe_check::Clause c;
  for (; *clause != 0; clause++) c.push_back(*clause);
  static_cast<Cnf *>(state)->push_back(c);
}

int stop_at_once(void *) { return 1; }

int stop_after_deadline(void *state) { return Clock::now() >= *static_cast<Clock::time_point *>(state); }

void expect_correct(const pqe_check::Problem &p, const Cnf &h) {
  const pqe_check::Verdict v = pqe_check::check_result(p, h);
  EXPECT_TRUE(v.ok) << v.reason;
}

// Solves the case with a strategy list (nullptr: the default) and checks
// H and the clauses the callback saw, which must be implied by Exists X[F]
// and over the free variables: adding them to a correct H keeps it correct.
void solve_and_check(const api_cases::Case &c, const char *strategies) {
  Handle h;
  load(h.s, c);
  ASSERT_EQ(pqe_set_strategies(h.s, strategies), PQE_OK) << pqe_error(h.s);
  Cnf seen;
  pqe_set_clause_callback(h.s, &seen, collect_clause);
  ASSERT_EQ(pqe_solve(h.s, 60), PQE_FINISHED) << pqe_error(h.s);
  EXPECT_STREQ(pqe_error(h.s), "");
  EXPECT_STRNE(pqe_winner(h.s), "");
  EXPECT_GE(pqe_wall_seconds(h.s), 0);
  const Cnf result = result_of(h.s);
  expect_correct(c.problem, result);
  expect_correct(c.problem, joined(result, seen));
}

TEST(CApi, SolvesEveryCaseWithEachStrategy) {
  const char *strategies[] = {nullptr, "bp", "kemvo", "lunsk", "lunsk,bp"};
  int i = 0;
  for (const api_cases::Case &c : api_cases::cases()) {
    const char *chosen = strategies[i++ % 5];
    SCOPED_TRACE(c.name + " with " + (chosen ? chosen : "every strategy"));
    solve_and_check(c, chosen);
  }
}

TEST(CApi, VerifyAgreesWithTheChecker) {
  for (const api_cases::Case &c : api_cases::cases()) {
    SCOPED_TRACE(c.name);
    Handle h;
    load(h.s, c);
    ASSERT_EQ(pqe_solve(h.s, 60), PQE_FINISHED) << pqe_error(h.s);
    std::vector<const int *> solved;
    for (int i = 0; i < pqe_num_clauses(h.s); i++) solved.push_back(pqe_clause(h.s, i));
    EXPECT_EQ(pqe_verify(h.s, solved.data(), static_cast<int>(solved.size()), 60), PQE_VERIFIED)
        << pqe_error(h.s);
    // The empty H is right exactly when the targets add nothing.
    const bool empty_ok = pqe_check::check_result(c.problem, {}).ok;
    EXPECT_EQ(pqe_verify(h.s, nullptr, 0, 60), empty_ok ? PQE_VERIFIED : PQE_WRONG);
    EXPECT_EQ(std::string(pqe_error(h.s)).empty(), empty_ok);
  }
}

TEST(CApi, VerifyFindsAClauseWithAQuantifiedVariable) {
  const api_cases::Case c = api_cases::cases().front();
  int quantified = 1;
  while (std::find(c.problem.free_vars.begin(), c.problem.free_vars.end(), quantified) !=
         c.problem.free_vars.end())
    quantified++;
  ASSERT_LE(quantified, c.problem.num_vars);
  Handle h;
  load(h.s, c);
  const int clause[] = {quantified, 0};
  const int *h_clauses[] = {clause};
  EXPECT_EQ(pqe_verify(h.s, h_clauses, 1, 60), PQE_WRONG);
  EXPECT_STRNE(pqe_error(h.s), "");
}

// A bad call, then the problem loaded before it must still solve right.
struct BadCall {
  const char *label;
  std::function<int(pqe_solver *)> call;
  int code;
  const char *message;  // a part of pqe_error()'s text
};

TEST(CApi, BadCallsFailClearlyAndLeaveTheHandleUsable) {
  const api_cases::Case c = api_cases::cases().front();
  const int n = c.problem.num_vars;
  const int clauses = static_cast<int>(c.problem.clauses.size());
  const int bad_h[] = {1, 0};
  const int *h_with_null[] = {bad_h, nullptr};
  const std::vector<BadCall> table = {
      {"target index out of range", [&](pqe_solver *s) { return pqe_target_index(s, clauses); },
       PQE_BAD_INPUT, "out of range"},
      {"negative target index", [](pqe_solver *s) { return pqe_target_index(s, -1); }, PQE_BAD_INPUT,
       "out of range"},
      {"free variable 0", [](pqe_solver *s) { return pqe_free(s, 0); }, PQE_BAD_INPUT, "out of range"},
      {"free variable beyond the count", [&](pqe_solver *s) { return pqe_free(s, n + 1); }, PQE_BAD_INPUT,
       "out of range"},
      {"negative count", [](pqe_solver *s) { return pqe_set_num_vars(s, -1); }, PQE_BAD_INPUT, "-1"},
      {"count below a variable in use", [](pqe_solver *s) { return pqe_set_num_vars(s, 1); }, PQE_BAD_INPUT,
       "in use"},
      {"negative jobs", [](pqe_solver *s) { return pqe_set_jobs(s, -2); }, PQE_BAD_INPUT, "bad value '-2' for jobs"},
      {"unknown strategy", [](pqe_solver *s) { return pqe_set_strategies(s, "bp,fast"); }, PQE_BAD_INPUT,
       "'fast'"},
      {"repeated strategy", [](pqe_solver *s) { return pqe_set_strategies(s, "bp,bp"); }, PQE_BAD_INPUT,
       "twice"},
      {"empty strategy list", [](pqe_solver *s) { return pqe_set_strategies(s, ""); }, PQE_BAD_INPUT,
       "unknown strategy"},
      {"negative limit", [](pqe_solver *s) { return pqe_solve(s, -1); }, PQE_BAD_INPUT, "bad value '-1' for time"},
      {"limit not a number", [](pqe_solver *s) { return pqe_solve(s, std::nan("")); }, PQE_BAD_INPUT,
       "for time"},
      {"negative verify limit", [](pqe_solver *s) { return pqe_verify(s, nullptr, 0, -1); }, PQE_BAD_INPUT,
       "time limit"},
      {"missing files", [](pqe_solver *s) { return pqe_read_files(s, "/nonexistent/problem"); },
       PQE_BAD_INPUT, "/nonexistent/problem"},
      {"NULL root", [](pqe_solver *s) { return pqe_read_files(s, nullptr); }, PQE_BAD_INPUT, "NULL"},
      {"missing QDIMACS file", [](pqe_solver *s) { return pqe_read_qdimacs(s, "/nonexistent.qdimacs"); },
       PQE_BAD_INPUT, "cannot open /nonexistent.qdimacs"},
      {"missing targets file", [](pqe_solver *s) { return pqe_read_targets(s, "/nonexistent.clauses"); },
       PQE_BAD_INPUT, "cannot open /nonexistent.clauses"},
      {"result into a missing folder", [](pqe_solver *s) { return pqe_write_result(s, "/nonexistent/h.cnf"); },
       PQE_BAD_INPUT, "cannot write /nonexistent/h.cnf"},
      {"NULL targets path", [](pqe_solver *s) { return pqe_read_targets(s, nullptr); }, PQE_BAD_INPUT,
       "NULL"},
      {"NULL clause in H", [&](pqe_solver *s) { return pqe_verify(s, h_with_null, 2, 0); }, PQE_BAD_INPUT,
       "clause 1 is NULL"},
      {"NULL clause array", [](pqe_solver *s) { return pqe_verify(s, nullptr, 1, 0); }, PQE_BAD_INPUT,
       "NULL"},
      {"negative clause count", [](pqe_solver *s) { return pqe_verify(s, nullptr, -1, 0); },
       PQE_BAD_INPUT, "negative"},
  };
  for (const BadCall &row : table) {
    SCOPED_TRACE(row.label);
    Handle h;
    load(h.s, c);
    ASSERT_EQ(row.call(h.s), row.code);
    EXPECT_STRNE(pqe_error(h.s), "");
    EXPECT_TRUE(contains(pqe_error(h.s), row.message)) << pqe_error(h.s);
    // A call that succeeds leaves no stale message.
    ASSERT_EQ(pqe_set_jobs(h.s, 0), PQE_OK);
    EXPECT_STREQ(pqe_error(h.s), "");
    ASSERT_EQ(pqe_solve(h.s, 60), PQE_FINISHED) << pqe_error(h.s);
    expect_correct(c.problem, result_of(h.s));
  }
}

// A refused literal drops its whole clause, as IPASIR callers who check no
// return value would otherwise solve a shortened clause they never wrote.
// The dropped clause sits between clause 0 and clause 1 and takes no index;
// the solve is refused until the caller clears it, then H must be right
// for the problem without it.
TEST(CApi, RefusedLiteralDropsItsClauseAndStopsTheSolveUntilCleared) {
  const api_cases::Case c = api_cases::cases().front();
  ASSERT_FALSE(c.all_targets);
  const int n = c.problem.num_vars;
  struct Row {
    const char *label;
    int lit;
    std::string message;
  };
  const std::vector<Row> table = {
      {"beyond the count", n + 1, "literal " + std::to_string(n + 1) + " is beyond"},
      {"negative beyond the count", -(n + 5), "literal " + std::to_string(-(n + 5)) + " is beyond"},
      {"INT_MIN", INT_MIN, "out of range"},
  };
  for (const Row &row : table) {
    SCOPED_TRACE(row.label);
    Handle h;
    ASSERT_EQ(pqe_set_num_vars(h.s, n), PQE_OK);
    for (size_t i = 0; i < c.problem.clauses.size(); i++) {
      for (int lit : c.problem.clauses[i]) ASSERT_EQ(pqe_add(h.s, lit), PQE_OK) << pqe_error(h.s);
      ASSERT_EQ(pqe_add(h.s, 0), PQE_OK) << pqe_error(h.s);
      if (is_target(c.problem, static_cast<int>(i))) {
        ASSERT_EQ(pqe_target(h.s), PQE_OK) << pqe_error(h.s);
      }
      if (i != 0) continue;
      // The dropped clause (-1 | bad | 2): every call of it is refused.
      EXPECT_EQ(pqe_add(h.s, -1), PQE_OK);
      EXPECT_EQ(pqe_add(h.s, row.lit), PQE_BAD_INPUT);
      EXPECT_TRUE(contains(pqe_error(h.s), row.message)) << pqe_error(h.s);
      EXPECT_EQ(pqe_add(h.s, 2), PQE_BAD_INPUT);
      EXPECT_EQ(pqe_add(h.s, 0), PQE_BAD_INPUT);
      EXPECT_TRUE(contains(pqe_error(h.s), "dropped")) << pqe_error(h.s);
      // It was never ended: there is no clause to mark.
      EXPECT_EQ(pqe_target(h.s), PQE_BAD_INPUT);
    }
    for (int v : c.problem.free_vars) ASSERT_EQ(pqe_declare_free(h.s, v), PQE_OK);
    EXPECT_STREQ(pqe_error(h.s), "");
    EXPECT_EQ(pqe_solve(h.s, 60), PQE_BAD_INPUT);
    EXPECT_TRUE(contains(pqe_error(h.s), row.message)) << pqe_error(h.s);
    EXPECT_TRUE(contains(pqe_error(h.s), "pqe_clear_error")) << pqe_error(h.s);
    EXPECT_EQ(pqe_verify(h.s, nullptr, 0, 60), PQE_BAD_INPUT);
    EXPECT_EQ(pqe_num_clauses(h.s), 0);
    ASSERT_EQ(pqe_clear_error(h.s), PQE_OK);
    ASSERT_EQ(pqe_solve(h.s, 60), PQE_FINISHED) << pqe_error(h.s);
    expect_correct(c.problem, result_of(h.s));
  }
}

// A solve whose only strategy cannot start fails with its failure listed
// (the long problem is not settled by the simplification); the
// simplification's figures count the problem as the checker reads it.
TEST(CApi, FailuresAndFiguresOfASolve) {
  pqe_check::Problem p;
  std::string error;
  ASSERT_TRUE(pqe_check::read_problem(kLongProblem, p, error)) << error;
  Handle h;
  ASSERT_EQ(pqe_read_files(h.s, kLongProblem.c_str()), PQE_OK) << pqe_error(h.s);
  ASSERT_EQ(pqe_set_strategies(h.s, "kemvo"), PQE_OK);
  ASSERT_EQ(pqe_set_helper_dir(h.s, "/nonexistent"), PQE_OK);
  ASSERT_EQ(pqe_solve(h.s, 60), PQE_FAILED) << pqe_error(h.s);
  ASSERT_EQ(pqe_num_failures(h.s), 1);
  EXPECT_TRUE(contains(pqe_failure(h.s, 0), "strategy kemvo failed: ")) << pqe_failure(h.s, 0);
  EXPECT_TRUE(contains(pqe_error(h.s), "/nonexistent/kemvo")) << pqe_error(h.s);
  EXPECT_EQ(pqe_failure(h.s, pqe_num_failures(h.s)), nullptr);
  EXPECT_EQ(pqe_failure(h.s, -1), nullptr);
  // The race's directory went: nothing to warn of, and no warning i.
  EXPECT_EQ(pqe_num_warnings(h.s), 0);
  EXPECT_EQ(pqe_warning(h.s, 0), nullptr);
  EXPECT_EQ(pqe_warning(h.s, -1), nullptr);
  EXPECT_EQ(pqe_num_warnings(nullptr), 0);
  EXPECT_EQ(pqe_figure(h.s, "clauses_before"), static_cast<long long>(p.clauses.size()));
  EXPECT_EQ(pqe_figure(h.s, "clauses_of_h"), pqe_num_clauses(h.s));
  EXPECT_EQ(pqe_figure(h.s, "no such figure"), -1);
  EXPECT_EQ(pqe_figure(h.s, nullptr), -1);
  int names = 0;
  for (; pqe_figure_name(names) != nullptr; names++) EXPECT_GE(pqe_figure(h.s, pqe_figure_name(names)), 0);
  EXPECT_EQ(names, 9);
  EXPECT_EQ(pqe_figure_name(-1), nullptr);
}

// The calls that need a clause ended, or none open, on a fresh handle.
TEST(CApi, ClauseOrderMistakesAreRefused) {
  Handle h;
  EXPECT_EQ(pqe_target(h.s), PQE_BAD_INPUT);
  EXPECT_TRUE(contains(pqe_error(h.s), "no clause has been ended")) << pqe_error(h.s);
  ASSERT_EQ(pqe_add(h.s, 1), PQE_OK);
  ASSERT_EQ(pqe_add(h.s, 2), PQE_OK);
  EXPECT_EQ(pqe_solve(h.s, 0), PQE_BAD_INPUT);
  EXPECT_TRUE(contains(pqe_error(h.s), "still open")) << pqe_error(h.s);
  EXPECT_EQ(pqe_verify(h.s, nullptr, 0, 0), PQE_BAD_INPUT);
  // Ending the clause mends it: (x1 | y2) with x1 quantified and the
  // clause a target leaves Exists X[F] true, so H must be empty of meaning.
  ASSERT_EQ(pqe_add(h.s, 0), PQE_OK);
  ASSERT_EQ(pqe_target(h.s), PQE_OK);
  ASSERT_EQ(pqe_free(h.s, 2), PQE_OK);
  ASSERT_EQ(pqe_solve(h.s, 60), PQE_FINISHED) << pqe_error(h.s);
  pqe_check::Problem p;
  p.num_vars = 2;
  p.clauses = {{1, 2}};
  p.free_vars = {2};
  p.targets = {0};
  expect_correct(p, result_of(h.s));
}

TEST(CApi, NullHandleIsRefusedEverywhere) {
  EXPECT_EQ(pqe_add(nullptr, 1), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_target(nullptr), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_free(nullptr, 1), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_set_num_vars(nullptr, 1), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_read_files(nullptr, "x"), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_read_qdimacs(nullptr, "x"), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_read_targets(nullptr, "x"), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_target_index(nullptr, 0), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_target_all(nullptr), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_set_jobs(nullptr, 1), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_set_strategies(nullptr, "bp"), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_set_helper_dir(nullptr, "x"), PQE_BAD_INPUT);
  pqe_set_terminate(nullptr, nullptr, stop_at_once);
  pqe_set_clause_callback(nullptr, nullptr, collect_clause);
  EXPECT_EQ(pqe_solve(nullptr, 0), PQE_BAD_INPUT);
  EXPECT_EQ(pqe_num_clauses(nullptr), 0);
  EXPECT_EQ(pqe_clause(nullptr, 0), nullptr);
  EXPECT_STREQ(pqe_winner(nullptr), "");
  EXPECT_EQ(pqe_verify(nullptr, nullptr, 0, 0), PQE_BAD_INPUT);
  EXPECT_STRNE(pqe_error(nullptr), "");
  pqe_release(nullptr);
  EXPECT_TRUE(contains(pqe_signature(), "libpqe ")) << pqe_signature();
}

// A terminate callback that answers at once: whatever H holds by then must
// be implied by Exists X[F] and over the free variables.
TEST(CApi, StoppedAtOnceKeepsOnlyImpliedClauses) {
  for (const api_cases::Case &c : api_cases::cases()) {
    SCOPED_TRACE(c.name);
    Handle full;
    load(full.s, c);
    ASSERT_EQ(pqe_solve(full.s, 60), PQE_FINISHED) << pqe_error(full.s);
    Handle h;
    load(h.s, c);
    pqe_set_terminate(h.s, nullptr, stop_at_once);
    const int status = pqe_solve(h.s, 60);
    ASSERT_TRUE(status == PQE_STOPPED || status == PQE_FINISHED) << status << ": " << pqe_error(h.s);
    if (status == PQE_STOPPED) {
      EXPECT_STRNE(pqe_error(h.s), "");
    }
    const Cnf stopped = result_of(h.s);
    if (status == PQE_FINISHED) expect_correct(c.problem, stopped);
    expect_correct(c.problem, joined(result_of(full.s), stopped));
  }
}

TEST(CApi, TerminateCallbackStopsALongSolve) {
  Handle h;
  ASSERT_EQ(pqe_read_files(h.s, kLongProblem.c_str()), PQE_OK) << pqe_error(h.s);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(300);
  pqe_set_terminate(h.s, &deadline, stop_after_deadline);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(pqe_solve(h.s, 0), PQE_STOPPED) << pqe_error(h.s);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // Taken off, the time limit alone ends the next solve; taking it off
  // keeps the reason of the stop.
  pqe_set_terminate(h.s, nullptr, nullptr);
  EXPECT_STREQ(pqe_error(h.s), "stopped");
  EXPECT_EQ(pqe_solve(h.s, 0.3), PQE_LIMIT) << pqe_error(h.s);
  EXPECT_STRNE(pqe_error(h.s), "");
}

class CApiFiles : public test_support::ScratchDir {};

// The readers: the three files of a case, and the same case as QDIMACS with
// its targets from a number-list file.
TEST_F(CApiFiles, ReadProblemsSolveRight) {
  const api_cases::Case c = api_cases::cases().at(1);
  ASSERT_FALSE(c.all_targets);
  std::string error;
  ASSERT_TRUE(pqe_gen::write_problem((dir / "p").string(), c.problem, "", error)) << error;
  Handle files;
  ASSERT_EQ(pqe_read_files(files.s, (dir / "p").c_str()), PQE_OK) << pqe_error(files.s);
  ASSERT_EQ(pqe_solve(files.s, 60), PQE_FINISHED) << pqe_error(files.s);
  expect_correct(c.problem, result_of(files.s));

  std::string qdimacs = "p cnf " + std::to_string(c.problem.num_vars) + " " +
                        std::to_string(c.problem.clauses.size()) + "\ne";
  for (int v = 1; v <= c.problem.num_vars; v++)
    if (std::find(c.problem.free_vars.begin(), c.problem.free_vars.end(), v) == c.problem.free_vars.end())
      qdimacs += " " + std::to_string(v);
  qdimacs += " 0\n";
  for (const pqe_check::Clause &clause : c.problem.clauses) qdimacs += pqe_check::clause_text(clause) + "\n";
  test_support::write_file(dir / "p.qdimacs", qdimacs);
  Handle q;
  ASSERT_EQ(pqe_read_qdimacs(q.s, (dir / "p.qdimacs").c_str()), PQE_OK) << pqe_error(q.s);
  ASSERT_EQ(pqe_read_targets(q.s, (dir / "p.clauses").c_str()), PQE_OK) << pqe_error(q.s);
  ASSERT_EQ(pqe_solve(q.s, 60), PQE_FINISHED) << pqe_error(q.s);
  expect_correct(c.problem, result_of(q.s));

  // H written as DIMACS, read back by the checker's own reader.
  ASSERT_EQ(pqe_write_result(q.s, (dir / "h.cnf").c_str()), PQE_OK) << pqe_error(q.s);
  const pqe_check::Verdict written = pqe_check::check_result_file(c.problem, (dir / "h.cnf").string());
  EXPECT_TRUE(written.ok) << written.reason;
}

}  // namespace

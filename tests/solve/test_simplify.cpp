// The simplification: the clauses it sets aside joined with any result of
// the simplified problem must solve the ORIGINAL problem. Two results of the
// simplified problem stand for "any": the weakest and the strongest (by
// truth tables); the truth-table checker judges on the original problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "solver/simplify.h"
#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/solve/solve_support.h"

using namespace pqe_core;

using pqe_check::Problem;
using solve_test::check;

namespace {

// The strongest result has a clause per free assignment: kept small.
constexpr size_t kMaxFreeForStrongest = 12;
// Enough failures to see a pattern.
constexpr int kMaxReportedFailures = 10;

// Both lists are read as sets of clauses that must all hold, so appending one to the other is
// their conjunction. Clauses that occur in both do no harm.
DNF joined(const DNF &a, const DNF &b) {
  DNF h = a;
  h.insert(h.end(), b.begin(), b.end());
  return h;
}

// "" when s, the simplification of orig, is sound: the same variables, and
// H0 with each reference result of s.prob (with nothing when settled) is a
// result of orig.
std::string soundness(const Problem &orig, const Simplified &s) {
  // Only the shape of the problem is compared with p. The results below are judged on orig, so a
  // mistake in the simplified clauses cannot hide itself.
  const PqeProblem p = to_pqe(orig);
  if (s.prob.num_vars != p.num_vars || s.prob.free_vars != p.free_vars) return "variables changed";
  // Targets are positions in F. They are checked before the reference results are computed from
  // s.prob, and the negative test comes first because the cast would turn -1 into a huge index.
  for (int t : s.prob.targets)
    if (t < 0 || static_cast<size_t>(t) >= s.prob.F.size()) return "target index out of range";
  if (s.stats.clauses_after != static_cast<int64_t>(s.prob.F.size())) return "clause count wrong";
  std::string why;
  // Each condition assigns why and tests it at once, so the message returned belongs to the check
  // that failed. A settled problem still goes through the checks below.
  if (s.settled && !(why = check(orig, s.H0)).empty()) return "settled, H0 alone: " + why;
  if (!(why = check(orig, joined(s.H0, solve_test::weakest_result(s.prob)))).empty())
    return "H0 and the weakest result: " + why;
  // At the limit of 12 free variables there are up to 4096 free assignments. Above it only the
  // weakest result is tried, so an empty answer then says less.
  if (s.prob.free_vars.size() <= kMaxFreeForStrongest &&
      !(why = check(orig, joined(s.H0, solve_test::strongest_result(s.prob)))).empty())
    return "H0 and the strongest result: " + why;
  return "";
}

// Orders by variable and ignores the sign, so {2, -1} and {-1, 2} both become {-1, 2}. A clause
// with both v and -v has no fixed order here, as the two compare equal.
CUBE sorted(CUBE c) {
  std::sort(c.begin(), c.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
  return c;
}

// Whether prob holds clause c (literals in any order) as a target or not.
bool holds(const PqeProblem &prob, const CUBE &c, bool as_target) {
  for (size_t i = 0; i < prob.F.size(); i++) {
    // Being a target belongs to the position, not to the clause: the same literals may occur once
    // as a target and once not. The search therefore goes on until both the literals and the role
    // match.
    const bool target = std::find(prob.targets.begin(), prob.targets.end(), static_cast<int>(i)) !=
                        prob.targets.end();
    if (sorted(prob.F[i]) == sorted(c) && target == as_target) return true;
  }
  return false;
}

bool h0_holds(const Simplified &s, const CUBE &c) {
  for (const CUBE &h : s.H0)
    if (sorted(h) == sorted(c)) return true;
  return false;
}

// Variables 1..4 are quantified, 5..7 free.
struct Case {
  const char *name;
  DNF F;
  std::vector<int> targets;
  std::function<void(const Simplified &)> expect;
};

TEST(Simplify, SmallCasesPerStep) {
  const std::vector<Case> cases = {
      {"unit over X shortens a target", {{1}, {-1, 2, 5}, {2, 6}}, {1},
       [](const Simplified &s) {
         // The unit x1 makes -1 false, so {-1, 2, 5} shrinks to {2, 5} and must keep its role as a
         // target.
         EXPECT_TRUE(holds(s.prob, {2, 5}, true));
         EXPECT_GE(s.stats.units, 1);
       }},
      {"unit over Y goes to H0", {{5}, {-5, 1, 2}, {-1, 6}, {-2, 6}}, {1},
       [](const Simplified &s) {
         // A non-target unit on a free variable constrains the answer itself, so it is kept in H0,
         // while -5 drops out of the target and leaves {1, 2}.
         EXPECT_TRUE(h0_holds(s, {5}));
         EXPECT_TRUE(holds(s.prob, {1, 2}, true));
       }},
      {"unit target over X is not propagated", {{1}, {-1, 2}, {-2, 5}}, {0},
       [](const Simplified &s) {
         // Here F means y5, but without the target it allows everything, so H has to say y5.
         // Propagating x1 into the non-targets would make them imply y5 on their own, and H would
         // wrongly come out empty.
         EXPECT_TRUE(holds(s.prob, {1}, true));
         EXPECT_FALSE(s.settled);
       }},
      {"unit target over Y settles in H0", {{5}, {1, 6}}, {0},
       [](const Simplified &s) {
         EXPECT_TRUE(h0_holds(s, {5}));
         EXPECT_TRUE(s.settled);
       }},
      {"target over Y goes to H0", {{5, 6}, {1, 5}, {-1, 7}}, {0},
       [](const Simplified &s) {
         // A target without quantified variables can stand in the result as it is. With it gone no
         // target is left, which is what settles the problem.
         EXPECT_TRUE(h0_holds(s, {5, 6}));
         EXPECT_TRUE(s.settled);
       }},
      {"target subsumed by a non-target", {{1, 5}, {1, 2, 5}, {-1, 6}}, {1},
       [](const Simplified &s) {
         EXPECT_TRUE(s.settled);
         EXPECT_GE(s.stats.subsumed, 1);
       }},
      {"target repeated as a non-target", {{1, 5}, {1, 5}, {-1, 6}}, {0},
       [](const Simplified &s) { EXPECT_TRUE(s.settled); }},
      {"target subsuming a non-target keeps it", {{1, 5}, {1, 5, 6}, {-1, 6}}, {0},
       [](const Simplified &s) {
         // The target implies {1, 5, 6}, yet that clause must stay: the result is measured against
         // F without its targets, and dropping the clause would weaken that side.
         EXPECT_TRUE(holds(s.prob, {1, 5}, true));
         EXPECT_TRUE(holds(s.prob, {1, 5, 6}, false));
       }},
      {"targets repeated: one stays", {{1, 5}, {1, 5}, {-1, 6}}, {0, 1},
       [](const Simplified &s) { EXPECT_EQ(s.prob.targets.size(), 1u); }},
      {"F unsatisfiable", {{1}, {-1}, {1, 5}}, {2},
       [](const Simplified &s) {
         // The non-targets x1 and -x1 contradict each other. The one empty clause in H0 is false
         // everywhere, which differs from an empty H0, which is true everywhere.
         EXPECT_TRUE(s.settled);
         EXPECT_EQ(s.H0, DNF{CUBE{}});
       }},
      {"empty target", {{}, {1, 5}}, {0},
       [](const Simplified &s) {
         EXPECT_TRUE(s.settled);
         EXPECT_EQ(s.H0, DNF{CUBE{}});
       }},
      {"target satisfied by a unit", {{1}, {1, 2, 5}, {-2, 6}}, {1},
       [](const Simplified &s) { EXPECT_TRUE(s.settled); }},
      {"target reduced to Y by a unit", {{-1}, {1, 5, 6}, {2, 5}}, {1},
       [](const Simplified &s) {
         // With -1 a unit, {1, 5, 6} loses its only quantified literal and becomes {5, 6}, which
         // then takes the same way to H0 as a target that began over free variables.
         EXPECT_TRUE(h0_holds(s, {5, 6}));
         EXPECT_TRUE(s.settled);
       }},
      {"quantified variable outside the targets eliminated", {{1, 5}, {-1, 3}, {-3, 6}, {3, 7}}, {0},
       [](const Simplified &s) {
         // Variable 3 occurs only in non-targets. Resolving on it gives {-1, 6} and {6, 7}, and no
         // literal of it may remain. Variable 1 is in the target and so is out of bounds.
         EXPECT_GE(s.stats.eliminated, 1);
         EXPECT_TRUE(holds(s.prob, {1, 5}, true));
         for (const CUBE &c : s.prob.F)
           for (int lit : c) EXPECT_NE(std::abs(lit), 3);
       }},
      {"variable of a target not eliminated", {{1, 5}, {-1, 6}}, {0},
       [](const Simplified &s) {
         EXPECT_EQ(s.stats.eliminated, 0);
         EXPECT_EQ(s.stats.clauses_after, 2);
       }},
      {"blocked non-target removed", {{-1, 5}, {1, -5, 6}}, {0},
       [](const Simplified &s) {
         // The only clause with -1 is {-1, 5}, and resolving it with {1, -5, 6} yields both 5 and
         // -5, a tautology. That makes the non-target blocked on 1, so it can go.
         EXPECT_EQ(s.stats.blocked, 1);
         EXPECT_TRUE(holds(s.prob, {-1, 5}, true));
       }},
      {"blocked target kept", {{1, 5}, {-1, -5}}, {0},
       [](const Simplified &s) { EXPECT_TRUE(holds(s.prob, {1, 5}, true)); }},
      {"clause blocked only on a free literal kept", {{1, 5}, {5, 6}, {-1, 6}}, {0},
       [](const Simplified &s) { EXPECT_TRUE(holds(s.prob, {5, 6}, false)); }},
      {"target indices follow removals", {{1}, {-1, 2, 7}, {2, 3, 5}, {-1, -2, -3, 6}}, {2, 3},
       [](const Simplified &s) {
         // The unit at position 0 disappears, so the old positions 2 and 3 no longer fit. The
         // count is asserted first, then each target is looked up by its shortened literals.
         ASSERT_EQ(s.prob.targets.size(), 2u);
         EXPECT_TRUE(holds(s.prob, {2, 3, 5}, true));
         EXPECT_TRUE(holds(s.prob, {-2, -3, 6}, true));
       }},
      {"tautologies dropped, also as targets", {{1, -1, 5}, {2, 6}, {-2, 5, 1}}, {0},
       [](const Simplified &s) { EXPECT_TRUE(s.settled); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Problem orig;
    orig.num_vars = 7;
    orig.clauses = c.F;
    orig.free_vars = {5, 6, 7};
    orig.targets = c.targets;
    const Simplified s = simplify(to_pqe(orig));
    // Soundness is tested for every case, and a failure does not stop the case, so its own
    // expectation is still reported.
    EXPECT_EQ(soundness(orig, s), "");
    c.expect(s);
  }
}

TEST(Simplify, RandomProblemsKeepTheResult) {
  constexpr uint64_t kProblems = 1500;
  int failures = 0;
  int64_t removed = 0;
  for (uint64_t seed = 1; seed <= kProblems && failures < kMaxReportedFailures; seed++) {
    const Problem orig = solve_test::shaped_problem(seed);
    const Simplified s = simplify(to_pqe(orig));
    const std::string why = soundness(orig, s);
    if (!why.empty()) failures++;
    EXPECT_EQ(why, "") << "seed " << seed;
    // Summed over all seeds, since a single problem need not lose any clause.
    removed += s.stats.clauses_before - s.stats.clauses_after;
  }
  // The steps must have had something to work on.
  EXPECT_GT(removed, 0);
}

TEST(Simplify, StructuredProblemsKeepTheResult) {
  for (const pqe_gen::NamedProblem &np : pqe_gen::structured_problems()) {
    const Simplified s = simplify(to_pqe(np.problem));
    EXPECT_EQ(soundness(np.problem, s), "") << np.name;
  }
}

}  // namespace

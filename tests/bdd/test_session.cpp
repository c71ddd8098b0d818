// The sessions of the diagram package: one at a time in a process, a clean
// failure past the node budget, and later sessions of other sizes whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bdd/project.h"
#include "bdd/session.h"

using namespace pqe_core;

namespace {

// The parity of n variables: n + 1 levels, 2n - 1 nodes.
bdd parity(int n) {
  bdd f = bddfalse;
  for (int v = 0; v < n; ++v) f ^= bdd_ithvar(v);
  return f;
}

TEST(DiagramSession, SessionsOfEverySizeOneAfterAnother) {
  // A later session with fewer variables once read a freed buffer.
  for (int n : {40, 7, 300, 3, 40}) {
    DiagramSession session(n, DiagramLimits());
    const bdd f = parity(n);
    EXPECT_EQ(bdd_nodecount(f), 2 * n - 1) << n;
    std::vector<char> free(n + 1, 1);
    free[1] = 0;
    PqeProblem p;
    p.num_vars = n;
    p.F = {{1, 2}, {-1, 3}};
    const VarMap map = place_variables(p.F, n);
    // Exists x1 [(x1 | x2) & (!x1 | x3)] = x2 | x3.
    EXPECT_TRUE(project(p, map, free, true, [] {}) == clause_diagram({2, 3}, map)) << n;
  }
}

TEST(DiagramSession, PastTheBudgetItGivesUpAndTheNextSessionWorks) {
  for (int round = 0; round < 3; ++round) {
    {
      DiagramLimits tight;
      tight.max_nodes = 2000;
      DiagramSession session(60, tight);
      // The conjunction of 30 equalities x_i = x_{i+30}, in the worst order.
      EXPECT_THROW(
          {
            bdd f = bddtrue;
            for (int v = 0; v < 30; ++v) f &= bdd_biimp(bdd_ithvar(v), bdd_ithvar(v + 30));
          },
          DiagramGaveUp);
    }
    DiagramSession session(10, DiagramLimits());
    EXPECT_EQ(bdd_nodecount(parity(10)), 19);
  }
}

TEST(DiagramSession, ASecondSessionAtOnceIsRefused) {
  DiagramSession first(5, DiagramLimits());
  std::atomic<bool> refused{false};
  std::thread other([&] {
    try {
      DiagramSession second(5, DiagramLimits());
    } catch (const DiagramGaveUp &) {
      refused = true;
    }
  });
  other.join();
  EXPECT_TRUE(refused);
}

}  // namespace

// The run of lunsk+ inside the process: run initialization, redundancy
// proofs by boundary points, blocking clauses and the work list of primary
// cubes. Every result is judged by the independent truth-table checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "sat/minisat_adapter.h"
#include "tests/pqe_check.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace {

using pqe_check::Problem;

// The problems of the table below. In the comments X is quantified, Y free.
// Exists x1 [(x1 y2)(~x1 y2)] is y2: the only boundary point of the target
// (x1 y2) has y2 false, which no x1 extends, so (y2) joins the result.
const Problem kRemovable = {2, {{1, 2}, {-1, 2}}, {2}, {0}};
// The unit (x1) implies the target (x1 y2): no boundary point at all.
const Problem kImplied = {2, {{1, 2}, {-1, 2}, {1}}, {2}, {0}};
// An unsatisfiable formula without free variables: the empty clause.
const Problem kUnsat = {1, {{1}, {-1}}, {}, {0}};
// Found by a random search: unremovable points whose local searches decide
// quantified variables and meet conflicts.
const Problem kLocalSearch = {
    6, {{3, -2, 1}, {-4, 2, 5}, {-5, -4}, {3, -1, 4}, {6, -5}, {6, -1, 5}, {2, 1}, {-1, 3, 4}}, {3}, {2}};
// One removable and one unremovable point.
const Problem kMixed = {
    4, {{-3, -2}, {-3, 4}, {3, 2}, {-4, -2}, {1, -4}, {1, -3}, {3, -2}, {-4, -2, 1}}, {1}, {2}};
// The local search derives a primary cube, which is proved in its turn.
const Problem kDerivedPrimary = {
    3, {{-2, -1}, {1, -3}, {-1, 2}, {-3, 1, 2}, {1, 3, -2}, {3, -2, 1}, {-2, 1, -3}, {-2, 1}}, {3}, {0}};

class Proof : public ::testing::Test {
 protected:

  // Reads the problem into q as the driver does and runs init; the trace
  // of the run goes to out.
  bool start(const Problem &p) {
    run_as(Program::LUNSK, q);
    gcount = 0;
    q.F = p.clauses;
    q.num_vars = p.num_vars;
    q.Yvars = p.free_vars;
    q.Target_cubes = p.targets;
    q.init_solver_state();
    ::testing::internal::CaptureStdout();
    const bool solved = q.init();
    out = ::testing::internal::GetCapturedStdout();
    return solved;
  }

  bool run_loop() {
    ::testing::internal::CaptureStdout();
    const bool finished = q.lunsk_plus();
    out += ::testing::internal::GetCapturedStdout();
    return finished;
  }

  // Between two local searches nothing of the last one may remain.
  void expect_clean_engine() {
    EXPECT_EQ(q.curr_depth, -1);
    EXPECT_TRUE(q.Tree_path.empty());
    EXPECT_TRUE(q.Yas.empty());
    for (int v = 1; v <= q.num_vars; ++v) {
      EXPECT_TRUE(q.seqs_to_check(v).empty()) << "variable " << v;
      EXPECT_TRUE(q.seqs_to_check(-v).empty()) << "variable " << v;
    }
    for (size_t i = 0; i < q.F.size(); ++i) {
      EXPECT_TRUE(q.Act_dseqs[i].empty()) << "cube " << i;
      if (q.Cube_info[i].state == ACTIVE) continue;
      EXPECT_EQ(q.Cube_info[i].state, REDUNDANT) << "cube " << i;
      EXPECT_LT(q.Red_cube_depth[i], 0) << "cube " << i;
    }
  }

  void expect_correct(const Problem &p) {
    const pqe_check::Verdict v = pqe_check::check_result(p, q.Sol_cubes);
    EXPECT_TRUE(v.ok) << v.reason;
  }

  ExQuant q;
  std::string out;
};

TEST_F(Proof, BoundaryPointsAreRemovedOrBlocked) {
  struct Row {
    const char *what;
    const Problem &p;
    int removable;    // -1: at least one
    int unremovable;  // -1: at least one
    int proofs;       // target clauses and primary cubes proved
    DNF result;       // checked when some boundary point was removable
  };
  const Row rows[] = {
      {"removable point", kRemovable, 1, 0, 1, {{2}}},
      {"implied target", kImplied, 0, 0, 1, {}},
      {"unsatisfiable formula", kUnsat, 1, 0, 1, {{}}},
      {"local searches", kLocalSearch, 0, -1, 1, {}},
      {"both kinds of point", kMixed, 1, 1, 1, {{1}}},
      {"derived primary cube", kDerivedPrimary, 1, -1, 2, {{-3}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    q = ExQuant();
    ASSERT_FALSE(start(row.p));
    EXPECT_TRUE(run_loop());
    if (row.removable >= 0)
      EXPECT_EQ(q.num_rem_bpoints, row.removable);
    else
      EXPECT_GE(q.num_rem_bpoints, 1);
    if (row.unremovable >= 0)
      EXPECT_EQ(q.num_unrem_bpoints, row.unremovable);
    else
      EXPECT_GE(q.num_unrem_bpoints, 1);
    EXPECT_EQ(q.Sol_cubes, row.result);
    EXPECT_EQ(q.num_gen_ycubes, static_cast<int64_t>(row.result.size()));
    size_t proofs = 0;
    for (size_t at = out.find("proving redundancy"); at != std::string::npos; at = out.find("proving redundancy", at + 1))
      ++proofs;
    EXPECT_EQ(proofs, static_cast<size_t>(row.proofs));
    EXPECT_TRUE(q.Prim_sgnl_cubes.empty());
    for (int t : row.p.targets) {
      EXPECT_EQ(q.Cube_info[t].state, REDUNDANT);
      EXPECT_EQ(q.Red_cube_depth[t], -1);
      EXPECT_EQ(q.Cube_info[t].prim, 0u);
    }
    expect_clean_engine();
    expect_correct(row.p);
  }
}

TEST_F(Proof, TheLastTargetClauseIsProvedFirst) {
  Problem p = kMixed;
  p.targets = {4, 2};
  ASSERT_FALSE(start(p));
  ASSERT_TRUE(run_loop());
  const size_t second = out.find("proving redundancy of F[2]");
  const size_t first = out.find("proving redundancy of F[4]");
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(second, first);
  expect_correct(p);
}

TEST_F(Proof, LimitsStopTheRunWithTheClausesFoundSoFar) {
  // Exists x1 [(x1 y2)(~x1 y2)(x1 y3)(~x1 y3)] is y2 y3: each target has one
  // removable point.
  const Problem two_points = {3, {{1, 2}, {-1, 2}, {1, 3}, {-1, 3}}, {2, 3}, {0, 2}};
  struct Row {
    const char *what;
    const Problem &p;
    void (*limit)(ExQuant &);
    size_t clauses;
  };
  const Row rows[] = {
      {"e1 stops after the first clause", two_points, [](ExQuant &Q) { Q.max_gen_ycubes = 1; }, 1},
      {"m1 stops after the first blocking clause", kLocalSearch, [](ExQuant &Q) { Q.max_gcount = 1; }, 0},
      {"no time left stops before the first pass", two_points, [](ExQuant &Q) { Q.Time_limit = 0; }, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    q = ExQuant();
    ASSERT_FALSE(start(row.p));
    row.limit(q);
    EXPECT_FALSE(run_loop());
    EXPECT_EQ(q.Sol_cubes.size(), row.clauses);
  }
}

TEST_F(Proof, ABlockedTargetIsOnlyMarked) {
  // (x1 y2) is blocked at x1: no clause holds ~x1.
  const Problem p = {2, {{1, 2}, {1, -2}}, {2}, {0, 0}};
  ASSERT_FALSE(start(p));
  EXPECT_EQ(q.Cube_info[0].state, REDUNDANT);
  ASSERT_TRUE(run_loop());
  EXPECT_EQ(q.num_rem_bpoints + q.num_unrem_bpoints, 0);
  EXPECT_TRUE(q.Sol_cubes.empty());
  expect_correct(p);
}

TEST_F(Proof, EmptyTargetListStopsInTheEngineInitialization) {
  const Problem p = {2, {{1, 2}, {-1, 2}}, {2}, {}};
  EXPECT_EXIT(start(p), ::testing::ExitedWithCode(100), "");
}

// ---- primary signal cubes ----

class PrimCubes : public ::testing::Test {
 protected:
  void SetUp() override {
    run_as(Program::LUNSK, q);
    q.Cube_info.resize(10);
    q.State_lit.assign(10, 5);
    q.Red_cube_depth.assign(10, 4);
  }
  std::vector<int> queue() const { return {q.Prim_sgnl_cubes.begin(), q.Prim_sgnl_cubes.end()}; }
  ExQuant q;
};

TEST_F(PrimCubes, NewPrimaryCubesGoToTheFrontHighestFirst) {
  q.Prim_sgnl_cubes = {1, 5};
  q.New_prim_cubes = {7, 3};
  q.Cube_info[5].signal = q.Cube_info[5].prim = 1;
  q.upd_prim_cubes_info(5);
  EXPECT_EQ(queue(), (std::vector<int>{7, 3, 1}));
  EXPECT_TRUE(q.New_prim_cubes.empty());
  const CubeInfo &info = q.Cube_info[5];
  EXPECT_EQ(info.state, REDUNDANT);
  EXPECT_EQ(info.signal, 0u);
  EXPECT_EQ(info.prim, 0u);
  EXPECT_EQ(q.State_lit[5], 0);
  EXPECT_EQ(q.Red_cube_depth[5], -1);
}

TEST_F(PrimCubes, RedundantNewCubesAreNotQueued) {
  q.Prim_sgnl_cubes = {2};
  q.New_prim_cubes = {3, 7, 8};
  q.Cube_info[7].state = REDUNDANT;
  q.Cube_info[8].state = SATISFIED;
  q.upd_prim_cubes_info(2);
  EXPECT_EQ(queue(), (std::vector<int>{8, 3}));
}

}  // namespace

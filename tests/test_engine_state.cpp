// Engine state: initialization, the search path, the literal maps, the
// signal-variable arrays, the step window of the trace and the search loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "formula/program_io.h"
#include "tests/engine_fixture.h"
#include "tests/test_support.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace {

using engine_test::Problem;

// (x1 y2) (~x1 y2) (y2 ~y3) () (~y3) (x1 ~x4), free y2 y3 y5; y5 and v6 occur
// nowhere. Targets 0 and 5; cube 2 is a target set aside as a Y-cube and
// cube 4 one that preprocessing reduced to free variables.
const Problem kMixed{6, {{1, 2}, {-1, 2}, {2, -3}, {}, {-3}, {1, -4}}, {2, 3, 5}, {0, 5}};

// (~x1 x2) (~x1 x3) (~x1 ~x2) (x1) (~y4), free y4; targets 0, 2 and 3.
const Problem kTree{4, {{-1, 2}, {-1, 3}, {-1, -2}, {1}, {-4}}, {4}, {0, 2, 3}};

// (x1 y2) (~x1 y2), free y2, target 0: every X literal is protected at
// the start, so the search has to run.
const Problem kSearch{2, {{1, 2}, {-1, 2}}, {2}, {0}};

void load(ExQuant &q, const Problem &p) { engine_test::fill(q, p); }

std::string initialize_capturing(ExQuant &q) {
  testing::internal::CaptureStdout();
  q.initialize();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

using test_support::stdout_to_stderr;

std::vector<int> first_vars(int n) {
  std::vector<int> vars(n);
  std::iota(vars.begin(), vars.end(), 1);
  return vars;
}

std::vector<int> keys(ExQuant &q, int lit) { return q.seqs_to_check(lit).items().to_vector(); }

class EngineState : public testing::Test {
 protected:
  // The program's texts and the step counter are process globals: leave
  // them as the other tests expect.
  void SetUp() override {
    saved_gcount = gcount;
    speak_as(Program::KEMVO);
    gcount = 0;
  }
  void TearDown() override {
    speak_as(Program::KEMVO);
    gcount = saved_gcount;
  }
  int64_t saved_gcount = 0;
  ExQuant q;
};

using EngineStateDeathTest = EngineState;

// ------------------------------------------------------------ defaults

TEST_F(EngineState, DefaultsOfBothPrograms) {
  for (Program prog : {Program::KEMVO, Program::LUNSK}) {
    ExQuant e;
    run_as(prog, e);
    e.init_solver_state();
    EXPECT_EQ(e.xvar_dec_mode, XVAR_MAX_ACT_SGNL_CUBES);
    EXPECT_EQ(e.yvar_dec_mode, YVAR_LIT_ACTIVITY5);
    EXPECT_EQ(e.max_num_dseqs, 1000000000000LL);
    EXPECT_EQ(e.Time_limit, 1000000);
    EXPECT_EQ(e.max_num_ycubes, -1);
    EXPECT_EQ(e.start_gcount, -1);
    EXPECT_EQ(e.range_gcount, -1);
    EXPECT_TRUE(e.init_prot_phase);
    EXPECT_TRUE(e.check_sgnl_ycube);
    EXPECT_TRUE(e.keep_noise);
    EXPECT_FALSE(e.verbose || e.prepr_mode || e.prepr_bcp || e.prepr_red);
    EXPECT_FALSE(e.only_check_sgnl_ycube || e.ignore_wrong_yvars || e.bcp_solved);
    EXPECT_EQ(e.out_root, "");
  }
}

// ------------------------------------------------------------ initialize

TEST_F(EngineState, InitializeClassifiesVariablesAndCubes) {
  load(q, kMixed);
  q.Sgnl_ycubes = {2};
  q.Prepr_ycubes = {4};
  EXPECT_EQ(initialize_capturing(q), "the number of initial Y-cubes is  2\n");

  EXPECT_EQ(q.Xvars, (std::vector<int>{1, 4}));
  EXPECT_EQ(q.Yvars, (std::vector<int>{2, 3}));
  EXPECT_EQ(q.num_missing_vars, 2);
  const std::vector<int> xvar{1, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(q.Var_state[i].xvar, xvar[i]) << "variable " << i + 1;
    EXPECT_EQ(q.Var_state[i].val, 2u);
    EXPECT_EQ(q.Var_state[i].in_sgnl_array, i == 0 || i == 1 || i == 3 ? 1u : 0u);
  }

  EXPECT_EQ(q.Lit_cubes1, (DNF{{0, 5}, {0, 1, 2}, {}, {}, {}, {}}));
  EXPECT_EQ(q.Lit_cubes0, (DNF{{1}, {}, {2, 4}, {5}, {}, {}}));

  struct Expect {
    CubeType type;
    unsigned signal;
    int depth;
    int noise;
  };
  const Expect cubes[] = {{X_CUBE, 1, -1, 0}, {X_CUBE, 0, 7, 1}, {Y_CUBE, 0, -1, 0},
                          {NONE, 0, 7, 1},    {Y_CUBE, 0, -1, 0}, {X_CUBE, 1, -1, 0}};
  for (int c = 0; c < 6; c++) {
    EXPECT_EQ(q.Cube_info[c].type, cubes[c].type) << "cube " << c;
    EXPECT_EQ(q.Cube_info[c].state, ACTIVE) << "cube " << c;
    EXPECT_EQ(q.Cube_info[c].signal, cubes[c].signal) << "cube " << c;
    EXPECT_EQ(q.Cube_info[c].depth, cubes[c].depth) << "cube " << c;
    EXPECT_EQ(q.Noise[c], cubes[c].noise) << "cube " << c;
    EXPECT_EQ(q.Ping[c], std::vector<int>(q.F[c].size(), -1)) << "cube " << c;
  }
  EXPECT_EQ(q.num_ycubes, 2);
  EXPECT_EQ(q.init_ycubes, 2);
  EXPECT_EQ(q.num_req_ycubes, 2);
  EXPECT_EQ(q.init_ncubes, 6);

  EXPECT_EQ(q.Act_sgnl_cubes_cnt1, (std::vector<int>{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(q.Act_sgnl_cubes_cnt0, (std::vector<int>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(q.Sgnl_xvars, (std::vector<int>{1, 4}));
  EXPECT_EQ(q.Sgnl_yvars, (std::vector<int>{2}));
  EXPECT_EQ(q.num_sgnl_xvars, 2);
  EXPECT_EQ(q.num_sgnl_yvars, 1);
  EXPECT_EQ(q.num_act_sgnl_cubes, 2);
  EXPECT_EQ(q.num_sgnl_cubes, 2);
  EXPECT_EQ(q.max_num_sgnl_cubes, 2);
  EXPECT_EQ(q.Unit_ycubes, (std::vector<int>{4, 3}));

  EXPECT_EQ(q.curr_depth, -1);
  EXPECT_TRUE(q.Tree_path.empty());
  EXPECT_TRUE(q.yvar_mode);
  EXPECT_EQ(q.alg_state, DECISION_MAKING);
  EXPECT_EQ(q.Assgn_depth, std::vector<int>(6, -1));
  EXPECT_EQ(q.Formula_size, std::vector<int>(6, -1));
  EXPECT_EQ(q.Red_cube_depth, std::vector<int>(6, -1));
  EXPECT_EQ(q.Sgnl_cubes_at_depth.size(), 6u);
  EXPECT_EQ(q.Seqs_to_check0.size(), 6u);
  EXPECT_EQ(q.Act_dseqs.size(), 6u);
  EXPECT_EQ(hash_table_lits.size(), 13);
  EXPECT_EQ(hash_table_cubes.size(), 13);
}

TEST_F(EngineState, InitializeInLunskMarksPrimaryCubesOnly) {
  run_as(Program::LUNSK, q);
  load(q, kMixed);
  q.Lit_cubes0.assign(6, {});
  q.Lit_cubes1.assign(6, {});
  initialize_cube_vects(q.F, q.Lit_cubes0, q.Lit_cubes1);
  q.Prim_sgnl_cubes = {5, 0};
  EXPECT_EQ(initialize_capturing(q), "the number of initial ycubes is  2\n");
  for (int c = 0; c < 6; c++) {
    EXPECT_EQ(q.Cube_info[c].prim, c == 0 || c == 5 ? 1u : 0u) << "cube " << c;
    EXPECT_EQ(q.Cube_info[c].signal, 0u) << "cube " << c;
    EXPECT_EQ(q.Cube_info[c].depth, 7) << "cube " << c;
  }
  EXPECT_TRUE(q.Sgnl_xvars.empty());
  EXPECT_EQ(q.num_act_sgnl_cubes, 2);
}

TEST_F(EngineStateDeathTest, InitializeStopsOnBadTargetsAndFreeVariables) {
  struct Case {
    const char *name;
    Program prog;
    bool prepr;
    std::vector<int> targets;
    std::vector<int> yvars;
    int status;
    const char *output;
  };
  const Case cases[] = {
      {"no target", Program::KEMVO, false, {}, {2, 3},
       1, "^the number of initial Y-cubes is  2\ni1nit, line 57, assertion failure\ngcount = 0\n$"},
      {"no target, preprocessing", Program::KEMVO, true, {}, {2, 3},
       1, "i1nit, line 57, assertion failure\ngcount = 0\nprepr_mode is on\n$"},
      {"no target, lunsk+", Program::LUNSK, true, {}, {2, 3},
       100, "i1nit, line 57, assertion failure\ngcount = 0\nprepr_mode is on\n$"},
      {"free variable beyond the formula, lunsk+", Program::LUNSK, false, {0}, {2, 9},
       100, "^i3nit, line 106, assertion failure\ngcount = 0\n$"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          run_as(c.prog, q);
          load(q, kMixed);
          q.prepr_mode = c.prepr;
          q.Init_sgnl_cubes = c.targets;
          q.Yvars = c.yvars;
          q.Lit_cubes0.assign(6, {});
          q.Lit_cubes1.assign(6, {});
          initialize_cube_vects(q.F, q.Lit_cubes0, q.Lit_cubes1);
          stdout_to_stderr();
          q.initialize();
        },
        testing::ExitedWithCode(c.status), c.output);
  }
}

TEST_F(EngineStateDeathTest, TargetThatIsAYCubeIsAnInternalError) {
  load(q, kMixed);
  q.Init_sgnl_cubes = {0, 2};
  EXPECT_DEATH(initialize_capturing(q), "Cube_info\\[cube_ind\\].type != Y_CUBE");
}

// ------------------------------------------------------ signal variables

TEST_F(EngineState, SignalArraysAreCompactedOnlyWhenLongAndMostlyDead) {
  struct Case {
    int stored;  // variables 1..stored are added
    int live;    // the first `live` of them occur in active signal cubes
    std::vector<int> expected;
  };
  const Case cases[] = {
      {20, 0, first_vars(20)},   // 20 entries are never compacted
      {21, 11, first_vars(21)},  // 21 > 2*11 fails
      {21, 10, first_vars(10)},  // more than half dead
  };
  for (bool yvars : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << (yvars ? "Y" : "X") << " stored " << c.stored
                                      << " live " << c.live);
      ExQuant e;
      e.num_vars = 30;
      e.Var_state.assign(30, VarState{2, yvars ? 0u : 1u, 0});
      e.Act_sgnl_cubes_cnt0.assign(30, 0);
      e.Act_sgnl_cubes_cnt1.assign(30, 0);
      for (int j = 0; j < c.live; j++) e.Act_sgnl_cubes_cnt1[j] = 1;
      (yvars ? e.num_sgnl_yvars : e.num_sgnl_xvars) = c.live;
      for (int j = 0; j < c.stored; j++) {
        if (yvars)
          e.add_yvar_to_array(j);
        else
          e.add_xvar_to_array(j);
      }
      EXPECT_EQ(yvars ? e.Sgnl_yvars : e.Sgnl_xvars, c.expected);
      EXPECT_TRUE((yvars ? e.Sgnl_xvars : e.Sgnl_yvars).empty());
      for (int j = 0; j < 30; j++) {
        const bool stored = j < static_cast<int>(c.expected.size()) && c.expected[j] == j + 1;
        EXPECT_EQ(e.Var_state[j].in_sgnl_array, stored ? 1u : 0u) << "variable " << j + 1;
      }
    }
  }
}

TEST_F(EngineState, StoringAVariableTwiceKeepsOneEntry) {
  load(q, kMixed);
  initialize_capturing(q);
  q.add_xvar_to_array(0);
  q.add_yvar_to_array(1);
  EXPECT_EQ(q.Sgnl_xvars, (std::vector<int>{1, 4}));
  EXPECT_EQ(q.Sgnl_yvars, (std::vector<int>{2}));
}

TEST_F(EngineState, RemovingAYVariableSqueezesByTheSameTest) {
  ExQuant e;
  e.num_vars = 30;
  e.Var_state.assign(30, VarState{2, 0, 0});
  e.Act_sgnl_cubes_cnt0.assign(30, 0);
  e.Act_sgnl_cubes_cnt1.assign(30, 0);
  e.Act_sgnl_cubes_cnt0[4] = 1;
  e.num_sgnl_yvars = 30;  // every entry live while storing
  for (int j = 0; j < 21; j++) e.add_yvar_to_array(j);
  e.num_sgnl_yvars = 1;
  e.rem_yvar_from_array(3);
  EXPECT_EQ(e.Sgnl_yvars, (std::vector<int>{5}));
  EXPECT_EQ(e.Var_state[3].in_sgnl_array, 0u);
}

TEST_F(EngineStateDeathTest, RemovingAYVariableNotStoredIsReported) {
  load(q, kMixed);
  initialize_capturing(q);
  gcount = 42;
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        q.rem_yvar_from_array(2);
      },
      testing::ExitedWithCode(1),
      "^s1gnl_vars, line 88, assertion failure\ngcount = 42\nassertion failure\nvar = 3\n"
      "gcount = 42\n$");
}

// ------------------------------------------------------------ distance

TEST_F(EngineState, DistanceCountsClashesUpToTwo) {
  load(q, kMixed);
  initialize_capturing(q);
  struct Case {
    CUBE c1, c2;
    int expected;
  };
  const Case cases[] = {
      {{1, 2}, {3, -4}, 0},        {{1, 2}, {1, 2}, 0},          {{1, 2, 3}, {-1, 2, 5}, 1},
      {{-6, 2}, {6, -5}, 1},       {{1, 2, 3}, {-1, -2, -3}, 2}, {{1, -2}, {}, 0},
      {{}, {-1}, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(q.distance(c.c1, c.c2), c.expected) << testing::PrintToString(c.c1) << " vs "
                                                  << testing::PrintToString(c.c2);
    EXPECT_FALSE(hash_table_aux.in_use);
  }
}

// ------------------------------------------------------------ search path

TEST_F(EngineState, NodesKeepDepthsAssignmentsAndCounters) {
  load(q, kTree);
  initialize_capturing(q);
  q.Cube_info[2].state = SATISFIED;  // a satisfied signal cube gets no left D-sequent

  // Decision y4 = 1, made and counted as propagation does.
  q.create_node(-1, 4);
  q.num_assgn_yvars++;
  ASSERT_EQ(q.curr_depth, 0);
  const Node &dec = q.Tree_path[0];
  EXPECT_EQ(dec.var, 4);
  EXPECT_TRUE(dec.lval);
  EXPECT_EQ(dec.branch, LEFT);
  EXPECT_EQ(dec.left_ecube, -1);
  EXPECT_EQ(dec.right_ecube, -1);
  EXPECT_EQ(q.Var_state[3].val, 1u);
  EXPECT_EQ(q.Assgn_depth[3], 0);
  EXPECT_EQ(q.Formula_size[3], -1);

  // x1 = 0 implied by the signal unit cube 3 (x1).
  q.create_node(3, -1);
  q.num_assgn_xvars++;
  ASSERT_EQ(q.curr_depth, 1);
  ASSERT_EQ(q.Tree_path.size(), 2u);
  const Node &impl = q.Tree_path[1];
  EXPECT_EQ(impl.var, 1);
  EXPECT_TRUE(impl.lval);
  EXPECT_EQ(impl.branch, RIGHT);
  EXPECT_EQ(impl.left_ecube, 3);
  EXPECT_EQ(impl.right_ecube, -1);
  EXPECT_EQ(q.Var_state[0].val, 0u);
  EXPECT_EQ(q.Assgn_depth[0], 1);
  EXPECT_EQ(q.Formula_size[0], 5);
  EXPECT_EQ(&q.curr_node(), &q.Tree_path[1]);
  EXPECT_EQ(&q.var_node(0), &q.Tree_path[1]);
  EXPECT_EQ(&q.var_node(3), &q.Tree_path[0]);
  EXPECT_TRUE(q.yvar_node(0));
  EXPECT_FALSE(q.yvar_node(1));

  // Only the active signal cube 0 gets the left D-sequent (x1); cube 1
  // becomes a signal cube at depth 1 after the left D-sequents were made.
  EXPECT_EQ(q.Left_dseqs, (std::vector<DNF>{{{1}}, {}, {}, {}, {}}));
  EXPECT_EQ(q.Sat_vars, (DNF{{1}, {}, {}, {}, {}}));
  EXPECT_EQ(q.Cube_info[1].signal, 1u);
  EXPECT_EQ(q.Cube_info[1].depth, 1);
  EXPECT_EQ(q.Sgnl_cubes_at_depth[1], (std::vector<int>{1}));
  EXPECT_EQ(q.num_sgnl_cubes, 4);
  EXPECT_EQ(q.max_cube_recovery_depth({4, -1}), 1);
  EXPECT_EQ(q.max_cube_recovery_depth({-4}), 0);
  EXPECT_EQ(q.max_cube_recovery_depth({}), -1);

  // Dropping the implied node unassigns x1 and revokes what depth 1 gave.
  q.drop_node(q.curr_depth);
  EXPECT_EQ(q.curr_depth, 0);
  EXPECT_EQ(q.Tree_path.size(), 1u);
  EXPECT_EQ(q.Var_state[0].val, 2u);
  EXPECT_EQ(q.num_assgn_xvars, 0);
  EXPECT_EQ(q.num_assgn_yvars, 1);
  EXPECT_EQ(q.Cube_info[1].signal, 0u);
  EXPECT_TRUE(q.Sgnl_cubes_at_depth[1].empty());
  EXPECT_EQ(q.num_sgnl_cubes, 3);

  // Deleting the decision node leaves y4 assigned and the counters alone.
  q.delete_node(q.curr_depth);
  EXPECT_EQ(q.curr_depth, -1);
  EXPECT_TRUE(q.Tree_path.empty());
  EXPECT_EQ(q.Var_state[3].val, 1u);
  EXPECT_EQ(q.num_assgn_yvars, 1);
}

// (~x1 x2) (~x1 ~x1 x3) (x1) (~x1 ~x3 x2) (~y4), free y4; targets 0 and 2.
// Cube 1 repeats ~x1, so it is listed twice in the occurrence list of ~x1.
const Problem kRepeated{4, {{-1, 2}, {-1, -1, 3}, {1}, {-1, -3, 2}, {-4}}, {4}, {0, 2}};

// The unit signal cube (x1) implies ~x1: the active signal cube 0 gets the
// left D-sequent (x1) in place of its stale one, and the active cubes 1 and
// 3 become signal cubes once each, without a left D-sequent.
TEST_F(EngineState, ImpliedNodeRecordsLeftDseqsBeforeGivingSignalStatus) {
  load(q, kRepeated);
  initialize_capturing(q);
  q.push_left_dseq(0, {3, 5, -2, 4}, 3);  // variable 3 has no node: stale
  q.create_node(2, -1);

  EXPECT_EQ(q.Left_dseqs, (std::vector<DNF>{{{1}}, {}, {}, {}, {}}));
  EXPECT_EQ(q.Sat_vars, (DNF{{1}, {}, {}, {}, {}}));
  EXPECT_EQ(q.Bcp_sgnl_cubes, (std::vector<int>{1, 3}));
  EXPECT_EQ(q.Sgnl_cubes_at_depth[0], (std::vector<int>{1, 3}));
  EXPECT_EQ(q.num_sgnl_cubes, 4);
  EXPECT_EQ(q.num_act_sgnl_cubes, 4);
  EXPECT_EQ(q.Act_sgnl_cubes_cnt0[0], 4);  // ~x1: once in cubes 0 and 3, twice in cube 1
  EXPECT_EQ(q.Act_sgnl_cubes_cnt0[2], 1);
  EXPECT_EQ(q.Act_sgnl_cubes_cnt1[2], 1);
}

// A new left D-sequent first drops the entries of variables without a node
// on the path; the new one replaces them whatever their length.
TEST_F(EngineState, PushedLeftDseqReplacesStaleEntries) {
  struct Row {
    std::vector<int> vars;  // stack of branch variables before the push, top last
    std::vector<int> kept;  // after the push of (2 ~x1) for variable 2
  };
  const Row rows[] = {
      {{}, {2}},
      {{1}, {1, 2}},
      {{1, 3, 4}, {1, 2}},
      {{3}, {2}},
      {{4, 1}, {4, 1, 2}},  // only entries above the last live one go
  };
  load(q, kTree);
  initialize_capturing(q);
  q.create_node(-1, 1);
  q.create_node(-1, 2);
  for (const Row &row : rows) {
    q.Left_dseqs[0].clear();
    q.Sat_vars[0].clear();
    for (int v : row.vars) {
      q.Left_dseqs[0].push_back({v, 3, -4, 4, 3});
      q.Sat_vars[0].push_back(v);
    }
    q.push_left_dseq(0, {2, -1}, 2);
    EXPECT_EQ(q.Sat_vars[0], row.kept);
    ASSERT_EQ(q.Left_dseqs[0].size(), row.kept.size());
    for (size_t i = 0; i + 1 < row.kept.size(); i++) EXPECT_EQ(q.Left_dseqs[0][i], CUBE({row.kept[i], 3, -4, 4, 3}));
    EXPECT_EQ(q.Left_dseqs[0].back(), CUBE({2, -1}));
  }
}

TEST_F(EngineState, FlippingADecisionQueuesItsRightValue) {
  load(q, kTree);
  initialize_capturing(q);
  for (int lit : {2, -2}) {
    SCOPED_TRACE(lit);
    q.create_node(-1, lit);
    q.num_assgn_xvars++;
    Node &n = q.curr_node();
    q.Impl_queue = {7, 7};
    q.init_queue_dec_assgn(n);
    EXPECT_EQ(q.Impl_queue, (std::vector<int>{-1, -lit}));
    q.unassign_var(n);  // the flip as backtracking does it
    n.branch = RIGHT;
    EXPECT_EQ(q.num_assgn_xvars, 0);
    q.make_node_assgn(-lit);
    EXPECT_EQ(q.Var_state[1].val, lit > 0 ? 0u : 1u);
    q.num_assgn_xvars++;
    q.drop_node(q.curr_depth);
    EXPECT_EQ(q.num_assgn_xvars, 0);
  }
}

TEST_F(EngineStateDeathTest, NodePreconditionsAreAsserted) {
  load(q, kTree);
  initialize_capturing(q);
  EXPECT_DEATH(q.curr_node(), "curr_depth >= 0");
  EXPECT_DEATH(q.var_node(1), "Var_state\\[var_ind\\].val < 2");
  q.create_node(-1, 2);
  EXPECT_DEATH(q.make_node_assgn(-2), "n.branch == RIGHT");
  q.curr_node().branch = RIGHT;
  EXPECT_DEATH(q.make_node_assgn(3), "n.var == abs\\(assgn\\)");
  q.Var_state[1].val = 0;
  EXPECT_DEATH(q.init_queue_dec_assgn(q.curr_node()), "val == n.lval");
}

TEST_F(EngineState, DecisionGivesSatisfiedSignalCubesTheirDSequent) {
  load(q, kTree);
  initialize_capturing(q);
  q.create_node(-1, 1);  // x1 = 1 satisfies the cubes with ~x1: 0, 1 and 2
  for (int c : {0, 1}) {
    q.Cube_info[c].state = SATISFIED;
    q.Sat_cubes[0].push_back(c);
  }
  testing::internal::CaptureStdout();  // the first D-sequent is announced
  q.add_dseqs_dec_node(1);
  fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(q.num_expl_left_dseqs, 1);
  EXPECT_EQ(q.Act_dseqs[0], (CUBE{1}));
  EXPECT_TRUE(q.Act_dseqs[1].empty());
  EXPECT_EQ(keys(q, 1), (std::vector<int>{0}));
  EXPECT_EQ(q.Cube_info[0].state, SATISFIED);
}

// ------------------------------------------------------------ literal maps

TEST_F(EngineState, LiteralMapsFollowTheDSequents) {
  load(q, kTree);
  initialize_capturing(q);
  q.add_lit_presence(3, {1, -2});
  q.add_lit_presence(3, {1, -2});
  q.add_lit_presence(0, {1, -2});
  EXPECT_EQ(keys(q, 1), (std::vector<int>{0, 3}));
  EXPECT_EQ(keys(q, -2), (std::vector<int>{0, 3}));
  EXPECT_TRUE(keys(q, -1).empty());

  // The old D-sequent without the branch literal: only that entry goes.
  q.update_lit_presence(3, 1, {1, -2}, {-2});
  EXPECT_EQ(keys(q, 1), (std::vector<int>{0}));
  EXPECT_EQ(keys(q, -2), (std::vector<int>{0, 3}));

  // Literals of variables already in the old D-sequent are not entered,
  // whatever their sign.
  q.update_lit_presence(0, 1, {1, -2}, {2, 3, -4});
  EXPECT_TRUE(keys(q, 1).empty());
  EXPECT_TRUE(keys(q, 2).empty());
  EXPECT_EQ(keys(q, -2), (std::vector<int>{0, 3}));
  EXPECT_EQ(keys(q, 3), (std::vector<int>{0}));
  EXPECT_EQ(keys(q, -4), (std::vector<int>{0}));
  EXPECT_FALSE(hash_table_lits.in_use);

  q.Act_dseqs[0] = {-2, 3, -4};
  q.remove_lit_presence(0);
  EXPECT_EQ(keys(q, -2), (std::vector<int>{3}));
  EXPECT_TRUE(keys(q, 3).empty());
  EXPECT_TRUE(keys(q, -4).empty());
}

TEST_F(EngineState, LiteralActivityRisesAndHalves) {
  load(q, kTree);
  initialize_capturing(q);
  q.update_lit_activity({1, -2, 1, 4});
  EXPECT_EQ(q.Lit_activity1, (std::vector<int>{2, 0, 0, 1}));
  EXPECT_EQ(q.Lit_activity0, (std::vector<int>{0, 1, 0, 0}));
  q.Lit_activity0[2] = 7;
  q.decrease_lit_activity();
  EXPECT_EQ(q.Lit_activity1, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(q.Lit_activity0, (std::vector<int>{0, 0, 3, 0}));
}

// ------------------------------------------------------------ trace window

TEST_F(EngineState, SetVerboseFollowsTheStepWindow) {
  struct Case {
    Program prog;
    int64_t start, range, step;
    bool before, after;
  };
  const Case cases[] = {
      {Program::KEMVO, -1, 5, 500, true, true},      // no window: 'v' rules
      {Program::KEMVO, -1, 5, 500, false, false},
      {Program::KEMVO, 100, -1, 99, false, false},   // G100: not yet
      {Program::KEMVO, 100, -1, 100, false, true},   // G100: from step 100 on
      {Program::KEMVO, 100, -1, 5000, true, true},
      {Program::KEMVO, 100, 5, 99, true, true},      // before the window: unchanged
      {Program::KEMVO, 100, 5, 95, false, false},
      {Program::KEMVO, 100, 5, 100, false, true},
      {Program::KEMVO, 100, 5, 105, false, true},
      {Program::KEMVO, 100, 5, 106, true, false},    // after the window: off
      {Program::LUNSK, 100, 5, 95, false, true},     // lunsk+ opens it range earlier
      {Program::LUNSK, 100, 5, 94, true, true},
      {Program::LUNSK, 100, 5, 105, false, true},
      {Program::LUNSK, 100, 5, 106, true, false},
      {Program::LUNSK, 100, -1, 99, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.prog == Program::LUNSK ? "lunsk+" : "kemvo") << " start "
                                    << c.start << " range " << c.range << " step " << c.step);
    speak_as(c.prog);
    q.start_gcount = c.start;
    q.range_gcount = c.range;
    q.verbose = c.before;
    gcount = c.step;
    q.set_verbose();
    EXPECT_EQ(q.verbose, c.after);
  }
}

// ------------------------------------------------------------ search loop

TEST_F(EngineState, PreprocessingModeStopsAfterTheInitialProtection) {
  load(q, kSearch);
  q.prepr_mode = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(q.ds_kemvo(), 2);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "STARTING DS_KEMVO\nthe number of initial Y-cubes is  0\n");
  EXPECT_EQ(gcount, 0);
  EXPECT_FALSE(q.init_prot_phase);
}

TEST_F(EngineState, LimitsAreTestedBeforeEachStep) {
  struct Case {
    const char *name;
    int64_t max_dseqs;
    int time_limit;
    int64_t first_step;
    int64_t steps_after;  // value of gcount at the return
  };
  const Case cases[] = {
      {"D-sequent limit below zero", -1, 1000000, 0, 1},
      {"clock read on step 255", 1000000, -1, 255, 256},
      {"clock not read on step 254: one step runs", 1000000, -1, 254, 256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExQuant e;
    load(e, kSearch);
    e.max_num_dseqs = c.max_dseqs;
    e.Time_limit = c.time_limit;
    gcount = c.first_step;
    testing::internal::CaptureStdout();
    const int result = e.ds_kemvo();
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(gcount, c.steps_after);
    EXPECT_EQ(e.alg_state, RESOURCE_EXCEEDED);
    EXPECT_EQ(e.prev_alg_state, DECISION_MAKING);
  }
}

TEST_F(EngineState, TraceMarksTheStartStep) {
  load(q, kSearch);
  q.max_num_dseqs = -1;
  q.start_gcount = 1234;
  gcount = 1234;
  testing::internal::CaptureStdout();
  EXPECT_EQ(q.ds_kemvo(), 1);
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("State: Yvar DECISION_MAKING at depth -1\n*gcount = 1,234\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(q.verbose);
}

TEST_F(EngineState, SearchRunsToTheEnd) {
  load(q, kSearch);
  testing::internal::CaptureStdout();
  const int result = q.ds_kemvo();
  fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(q.curr_depth, -1);
  EXPECT_EQ(q.num_act_sgnl_cubes, 0);
  EXPECT_GT(gcount, 0);
  DNF H;
  q.form_result(H);
  EXPECT_EQ(H, (DNF{{2}}));  // Exists x1 [(x1 y2)(~x1 y2)] = y2, and F \ G implies nothing
}

// A derived cube found blocked at a literal that never had a protector: the
// initial protection only sees the input cubes, so the recovery of
// protection on the way back blocked it.
bool derived_cube_blocked_unprotected(const ExQuant &e) {
  for (size_t c = e.init_ncubes; c < e.F.size(); ++c) {
    if (e.Cube_info[c].state != REDUNDANT || e.Red_cube_depth[c] != -1) continue;
    for (size_t i = 0; i < e.F[c].size(); ++i)
      if (e.F[c][i] == e.State_lit[c] && e.Ping[c][i] == -1) return true;
  }
  return false;
}

TEST_F(EngineState, ADerivedCubeThatNeverHadAProtectorIsBlockedFromTheStart) {
  Problem p{0, {}, {}, {}};
  const std::string root = std::string(FIXTURE_DIR) + "/cli/never_protected";
  read_dimacs_file(root + ".cnf", p.F, p.num_vars);
  read_numbers(root + ".txt", p.yvars);
  read_numbers(root + ".clauses", p.targets);
  // The D-sequent limit ends the search right after each step that derives
  // one, so every such step is seen.
  bool seen = false;
  int result = 1;
  for (int64_t limit = 0; result != 0 && !seen; ++limit) {
    ExQuant e;
    load(e, p);
    e.xvar_dec_mode = XVAR_TRIV;
    e.max_num_dseqs = limit;
    gcount = 0;
    testing::internal::CaptureStdout();
    result = e.ds_kemvo();
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    seen = derived_cube_blocked_unprotected(e) && e.curr_depth >= 0;
  }
  EXPECT_TRUE(seen);
}

}  // namespace

// Conflict analysis: conflict cubes, backjumps and the records of new cubes.
//
// Engine convention: assigning a literal makes it true, a cube is empty when
// all its literals are true and a unit cube forces the negation of its last
// free literal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "tests/engine_fixture.h"
#include "tests/test_support.h"
#include "tests/program_texts.h"

namespace {

using engine_test::Problem;

// Target (x1 x2); (~x2 x3) (x1 ~x3) (~x1 x4) (~x1 ~x4). Every X literal has
// a protector, so nothing is blocked at the start. Deciding x1 forces x3 by
// cube 2 and then x2 by cube 1, which empties the target; the right branch
// x1 = 0 forces x4 by cube 4 and empties cube 3.
const Problem kChain{4, {{1, 2}, {-2, 3}, {1, -3}, {-1, 4}, {-1, -4}}, {}, {0}};

// (~x1 x2) (~x1 ~x2), target (x1 y3 y4). The right branch x1 = 0 forces x2
// by cube 1 and empties cube 0; x1 = 1 propagates nothing.
const Problem kRightBranch{4, {{-1, 2}, {-1, -2}, {1, 3, 4}}, {3, 4}, {2}};

// Target (y1 x3), (y1 ~x3) (y2 ~y1), free y1 y2. With y1 = 1 both cubes over
// x3 are unit, but in Y mode they wait; after the decision y2 forcing x3 = 0
// by the target empties cube 1, which never depended on y2.
const Problem kSkippedDecision{3, {{1, 3}, {1, -3}, {2, -1}}, {1, 2}, {0}};

// Target (x1), (~x1 y2): deciding x1 empties the target at once.
const Problem kMissedUnit{2, {{1}, {-1, 2}}, {2}, {0}};

// Target (x1 x2), (~x1 y3) (~x2 y3): a base for adding cubes by hand.
const Problem kAddBase{3, {{1, 2}, {-1, 3}, {-2, 3}}, {3}, {0}};

class Conflict : public testing::Test {
 protected:
  void SetUp() override {
    speak_as(Program::KEMVO);
    gcount = 0;
  }
  void TearDown() override { run_as(Program::KEMVO, q); }

  // Sets the engine up as the search loop does before its first step, with
  // decisions on X variables.
  void start(const Problem &p) {
    engine_test::fill(q, p);
    testing::internal::CaptureStdout();
    q.initialize();
    bool solved = q.assgn_init_prot_cubes();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(solved);
    q.yvar_mode = false;
  }

  // Queues a decision and propagates it.
  AlgState decide(int lit) {
    q.Impl_queue = {-1, lit};
    q.bcp_mode = 0;
    return q.bcp_state();
  }

  // Every per-cube record and both cube marker tables grow with F.
  void expect_records_follow_F() {
    const size_t n = q.F.size();
    EXPECT_EQ(q.Cube_info.size(), n);
    EXPECT_EQ(q.Noise.size(), n);
    EXPECT_EQ(q.State_lit.size(), n);
    EXPECT_EQ(q.Act_dseqs.size(), n);
    EXPECT_EQ(q.Sat_vars.size(), n);
    EXPECT_EQ(q.Left_dseqs.size(), n);
    EXPECT_EQ(q.Red_cube_depth.size(), n);
    EXPECT_EQ(q.Ping.size(), n);
    EXPECT_EQ(q.Ped.size(), n);
    const int table_size = 2 * q.init_ncubes + 1 + static_cast<int>(n) - q.init_ncubes;
    EXPECT_EQ(hash_table_cubes.size(), table_size);
    EXPECT_EQ(hash_table_cubes1.size(), table_size);
  }

  void expect_active_signal_count() {
    int active = 0;
    for (const CubeInfo &info : q.Cube_info) active += info.signal && info.state == ACTIVE;
    EXPECT_EQ(q.num_act_sgnl_cubes, active);
  }

  bool listed_at_some_depth(int cube_ind) {
    for (const CUBE &list : q.Sgnl_cubes_at_depth)
      if (std::count(list.begin(), list.end(), cube_ind) > 0) return true;
    return false;
  }

  ExQuant q;
  std::vector<int> restored;
};

using ConflictDeathTest = Conflict;

using test_support::stdout_to_stderr;

TEST_F(Conflict, ResolvesImpliedAssignmentsAndFlipsTheDecision) {
  start(kChain);
  ASSERT_EQ(decide(1), BCP_CNFL);
  ASSERT_EQ(q.empty_cube_index, 0);
  ASSERT_EQ(q.curr_depth, 2);

  // (x1 x2) resolved with (~x2 x3) on x2 and with (x1 ~x3) on x3.
  EXPECT_EQ(q.bcp_cnfl_state(restored), BCP);
  EXPECT_EQ(q.F.back(), CUBE({1}));
  EXPECT_EQ(q.num_resolutions, 2);
  ASSERT_EQ(q.curr_depth, 0);
  ASSERT_EQ(q.Tree_path.size(), 1u);
  const Node &n = q.Tree_path[0];
  EXPECT_EQ(n.left_ecube, 5);
  EXPECT_EQ(n.branch, RIGHT);
  EXPECT_EQ(q.Impl_queue, std::vector<int>({5, -1}));
  EXPECT_EQ(q.bcp_mode, 2);
  for (int var : {1, 2, 3}) EXPECT_FALSE(q.assigned(var)) << "x" << var;

  // Cube 2 was satisfied at depth 1, cubes 3 and 4 by the decision itself.
  EXPECT_EQ(restored, std::vector<int>({2, 3, 4}));
  for (int c : restored) EXPECT_EQ(q.Cube_info[c].state, ACTIVE) << "cube " << c;
  EXPECT_TRUE(q.Sat_cubes[0].empty());

  // Derived from the target: a signal cube for good, listed at no depth.
  const CubeInfo &info = q.Cube_info[5];
  EXPECT_EQ(info.type, X_CUBE);
  EXPECT_EQ(info.signal, 1u);
  EXPECT_EQ(info.depth, -1);
  EXPECT_EQ(q.Noise[5], 0);
  EXPECT_FALSE(listed_at_some_depth(5));
  EXPECT_EQ(q.Last_cnfl_cubes, std::vector<int>({5}));
  EXPECT_EQ(q.Lit_cubes1[0].back(), 5);
  expect_records_follow_F();
  expect_active_signal_count();
}

TEST_F(Conflict, EmptyConflictCubeEmptiesThePathAndFinishes) {
  start(kChain);
  ASSERT_EQ(decide(1), BCP_CNFL);
  ASSERT_EQ(q.bcp_cnfl_state(restored), BCP);

  // x1 = 0 forces x4 and empties (~x1 x4); resolving with (~x1 ~x4) and
  // with the cube (x1) learnt above leaves nothing.
  ASSERT_EQ(q.bcp_state(), BCP_CNFL);
  ASSERT_EQ(q.empty_cube_index, 3);
  EXPECT_EQ(q.bcp_cnfl_state(restored), FINISH);
  EXPECT_EQ(q.curr_depth, -1);
  EXPECT_TRUE(q.Tree_path.empty());
  EXPECT_EQ(q.num_resolutions, 4);
  ASSERT_EQ(q.F.size(), 7u);
  EXPECT_TRUE(q.F[6].empty());
  EXPECT_EQ(q.Cube_info[6].type, NONE);
  for (int var = 1; var <= 4; var++) EXPECT_FALSE(q.assigned(var)) << "x" << var;
  // The signal status given at depth 0 went with the node.
  EXPECT_EQ(q.Cube_info[3].signal, 0u);
  EXPECT_EQ(q.Cube_info[4].signal, 0u);
  EXPECT_EQ(q.Last_cnfl_cubes.back(), 6);
  expect_records_follow_F();
  expect_active_signal_count();
}

TEST_F(Conflict, JumpPassesDecisionsTheConflictCubeDoesNotContain) {
  start(kSkippedDecision);
  q.yvar_mode = true;
  ASSERT_EQ(decide(1), DECISION_MAKING);
  ASSERT_EQ(decide(2), DECISION_MAKING);
  q.yvar_mode = false;
  q.create_impl_var_node(0, -3);
  ASSERT_EQ(q.bcp_state(), BCP_CNFL);
  ASSERT_EQ(q.empty_cube_index, 1);
  ASSERT_EQ(q.curr_depth, 2);
  const int64_t req_ycubes = q.num_req_ycubes;

  EXPECT_EQ(q.bcp_cnfl_state(restored), BCP);
  EXPECT_EQ(q.F.back(), CUBE({1}));
  EXPECT_EQ(q.num_resolutions, 1);
  ASSERT_EQ(q.curr_depth, 0);
  EXPECT_EQ(q.Tree_path[0].var, 1);
  EXPECT_EQ(q.Tree_path[0].left_ecube, 3);
  EXPECT_EQ(q.Impl_queue, std::vector<int>({3, -1}));
  EXPECT_FALSE(q.assigned(2));
  EXPECT_FALSE(q.assigned(3));
  // The jump node decides a free variable: decisions go back to Y mode.
  EXPECT_TRUE(q.yvar_mode);
  // A Y-cube from the target: no signal cube, but a required Y-cube.
  EXPECT_EQ(q.Cube_info[3].type, Y_CUBE);
  EXPECT_EQ(q.Cube_info[3].signal, 0u);
  EXPECT_EQ(q.num_req_ycubes - req_ycubes, 1);
  // Cube 1 got the signal status at depth 2, which the jump undid.
  EXPECT_EQ(q.Cube_info[1].signal, 0u);
  expect_records_follow_F();
  expect_active_signal_count();
}

TEST_F(Conflict, JumpToRightBranchRefutesBothBranches) {
  start(kRightBranch);
  ASSERT_EQ(decide(1), DECISION_MAKING);
  // Backtracking searches the right branch: the media cubes it satisfied
  // become active again but stay listed at depth 0.
  q.recover_sat_media_cubes();
  Node &node = q.curr_node();
  q.init_queue_dec_assgn(node);
  q.flip_branch(node);
  q.bcp_mode = 1;
  ASSERT_EQ(q.bcp_state(), BCP_CNFL);
  ASSERT_EQ(q.empty_cube_index, 0);

  EXPECT_EQ(q.bcp_cnfl_state(restored), BPE);
  EXPECT_EQ(q.F.back(), CUBE({-1}));
  ASSERT_EQ(q.curr_depth, 0);
  ASSERT_EQ(q.Tree_path.size(), 1u);
  const Node &n = q.Tree_path[0];
  EXPECT_EQ(n.var, 1);
  EXPECT_EQ(n.left_ecube, -1);
  EXPECT_EQ(n.right_ecube, 3);
  EXPECT_FALSE(q.assigned(1));
  EXPECT_FALSE(q.assigned(2));
  // Only the target was still satisfied; cubes 0 and 1 were active again.
  EXPECT_EQ(restored, std::vector<int>({2}));
  EXPECT_TRUE(q.Sat_cubes[0].empty());

  // Built from noise cubes only, with no signal source: noise, no signal.
  EXPECT_EQ(q.Noise[3], 1);
  EXPECT_EQ(q.Cube_info[3].signal, 0u);
  EXPECT_EQ(q.Cube_info[3].depth, q.num_vars + 1);
  expect_records_follow_F();
  expect_active_signal_count();
}

TEST_F(ConflictDeathTest, JumpToTheConflictNodeIsReported) {
  struct Row {
    Program prog;
    int status;
    const char *report;
  };
  const Row rows[] = {
      {Program::KEMVO, 1,
       "bc1p_cnfl, line 48, assertion failure\ngcount = 0\n"
       "bcp_cnfl_state: assertion failed!!!\n"
       "explanation: curr_depth <= confl_jump_depth\n"
       "curr_depth = 0, confl_jump_depth = 0\n.*E-> x1"},
      {Program::LUNSK, 100,
       "bc1p_cnfl, line 56, assertion failure\ngcount = 0\n"
       "explanation: curr_depth <= confl_jump_depth\n"
       "curr_depth = 0, confl_jump_depth = 0\n.*E-> x1"},
  };
  start(kMissedUnit);
  ASSERT_EQ(decide(1), BCP_CNFL);
  for (const Row &row : rows) {
    EXPECT_EXIT(
        {
          speak_as(row.prog);
          stdout_to_stderr();
          q.bcp_cnfl_state(restored);
        },
        testing::ExitedWithCode(row.status), row.report);
  }
}

TEST_F(Conflict, ProtectionCandidatesAreCubesOfUndoneLiteralsWithoutRepeats) {
  start(kChain);
  // x1 occurs in cubes 0 and 2, x3 in cube 1, ~x1 in cubes 3 and 4.
  std::vector<int> cands = {2};
  q.add_cubes_to_protect(cands, {1, 3, -1});
  EXPECT_EQ(cands, std::vector<int>({2, 0, 1, 3, 4}));
}

// ------------------------------------------------------------ add_cube

TEST_F(Conflict, AddCubeSignalAndNoiseRules) {
  struct Row {
    const char *what;
    CUBE cube;
    int sgnl_cube_depth;
    bool noise;
    CubeType type;
    bool signal;
    int listed_at;  // entry of Sgnl_cubes_at_depth, -1 for none
    int ycubes;     // growth of num_ycubes and num_req_ycubes
    int req_ycubes;
  };
  const Row rows[] = {
      {"from a target clause", {1}, -1, false, X_CUBE, true, -1, 0, 0},
      {"Y-cube from a target clause", {-3}, -1, false, Y_CUBE, false, -1, 1, 1},
      {"noise Y-cube", {3}, 4, true, Y_CUBE, false, -1, 1, 0},
      {"signal source at the current depth", {2, 3}, 1, true, X_CUBE, true, 1, 0, 0},
      {"signal source one deeper", {2, 3}, 2, true, X_CUBE, false, -1, 0, 0},
      {"empty cube", {}, 0, false, NONE, true, 0, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    q = ExQuant();
    start(kAddBase);
    q.create_node(-1, 1);
    q.create_node(-1, 2);
    ASSERT_EQ(q.curr_depth, 1);
    const int64_t ycubes = q.num_ycubes, req_ycubes = q.num_req_ycubes;
    const int sgnl = q.num_sgnl_cubes, act = q.num_act_sgnl_cubes;
    std::vector<int> score;
    for (int lit : row.cube) score.push_back(q.act_sgnl_cubes_cnt(abs(lit) - 1));

    q.add_cube(row.cube, row.sgnl_cube_depth, row.noise);

    const int k = 3;
    ASSERT_EQ(q.F.size(), 4u);
    EXPECT_EQ(q.F[k], row.cube);
    const CubeInfo &info = q.Cube_info[k];
    EXPECT_EQ(info.state, ACTIVE);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.signal, row.signal ? 1u : 0u);
    EXPECT_EQ(info.depth, row.sgnl_cube_depth);
    EXPECT_EQ(q.Noise[k], row.noise ? 1 : 0);
    EXPECT_EQ(q.State_lit[k], 0);
    EXPECT_EQ(q.Red_cube_depth[k], -1);
    EXPECT_EQ(q.Ping[k].size(), row.cube.size());
    EXPECT_EQ(q.Last_cnfl_cubes.back(), k);
    for (int lit : row.cube) EXPECT_EQ(q.lit_cubes(lit).back(), k) << "literal " << lit;
    EXPECT_EQ(q.num_ycubes - ycubes, row.ycubes);
    EXPECT_EQ(q.num_req_ycubes - req_ycubes, row.req_ycubes);
    EXPECT_EQ(q.num_sgnl_cubes - sgnl, row.signal ? 1 : 0);
    EXPECT_EQ(q.num_act_sgnl_cubes - act, row.signal ? 1 : 0);
    EXPECT_GE(q.max_num_sgnl_cubes, q.num_sgnl_cubes);
    for (size_t i = 0; i < row.cube.size(); i++)
      EXPECT_EQ(q.act_sgnl_cubes_cnt(abs(row.cube[i]) - 1) - score[i], row.signal ? 1 : 0);
    if (row.listed_at >= 0) EXPECT_EQ(q.Sgnl_cubes_at_depth[row.listed_at], std::vector<int>({k}));
    else EXPECT_FALSE(listed_at_some_depth(k));
    expect_records_follow_F();
  }
}

TEST_F(Conflict, AddCubeFromPrimaryCubesInLunsk) {
  struct Row {
    const char *what;
    CUBE cube;
    int sgnl_cube_depth;
    bool signal;
    bool prim;
  };
  const Row rows[] = {
      {"X-cube, source at the current depth", {1}, 1, true, true},
      {"X-cube, source one deeper", {2, 3}, 2, false, true},
      {"Y-cube", {3}, -1, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    speak_as(Program::KEMVO);
    q = ExQuant();
    start(kAddBase);
    q.create_node(-1, 1);
    q.create_node(-1, 2);
    run_as(Program::LUNSK, q);
    const int sgnl = q.num_sgnl_cubes, act = q.num_act_sgnl_cubes;

    q.add_cube(row.cube, row.sgnl_cube_depth, false, true);

    const int k = 3;
    EXPECT_EQ(q.Cube_info[k].signal, row.signal ? 1u : 0u);
    EXPECT_EQ(q.Cube_info[k].prim, row.prim ? 1u : 0u);
    EXPECT_EQ(q.New_prim_cubes.count(k), row.prim ? 1u : 0u);
    // The signal status of a primary cube is that of any derived cube: it
    // is counted and taken back with the node of its signal depth.
    EXPECT_EQ(q.num_sgnl_cubes - sgnl, row.signal ? 1 : 0);
    EXPECT_EQ(listed_at_some_depth(k), row.signal);
    EXPECT_EQ(q.num_act_sgnl_cubes - act, row.signal ? 1 : 0);
    expect_records_follow_F();
  }
}

}  // namespace

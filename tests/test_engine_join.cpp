// Backtracking over a node and joining the D-sequents of its two branches,
// on small engine states built by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "tests/engine_fixture.h"
#include "tests/test_support.h"
#include "tests/program_texts.h"

namespace {

// Variable 1 is the branch variable in every state below; its left value is
// true, so its left literal is 1 and its right literal -1.
constexpr int kL = 1;
constexpr int kR = -1;

class EngineJoin : public ::testing::Test {
 protected:
  ExQuant q;

  void TearDown() override { speak_as(Program::KEMVO); }

  // Sizes the engine for F; every variable not listed in yvars is quantified.
  void load(const DNF &F, const std::vector<int> &targets, const std::vector<int> &yvars = {}) {
    int num_vars = 0;
    for (const CUBE &C : F)
      for (int lit : C) num_vars = std::max(num_vars, std::abs(lit));
    engine_test::fill(q, {num_vars, F, yvars, targets});
    q.initialize();
  }

  // Appends a decision node; an assigned node carries the value of its branch.
  Node &push_node(int var, Branch branch, bool assigned) {
    Node n;
    n.var = var;
    n.lval = true;
    n.branch = branch;
    q.Tree_path.push_back(n);
    q.curr_depth++;
    q.Assgn_depth[var - 1] = q.curr_depth;
    if (branch == RIGHT) q.Formula_size[var - 1] = static_cast<int>(q.F.size());
    if (assigned) {
      q.Var_state[var - 1].val = branch == LEFT ? 1 : 0;
      (q.is_xvar(var) ? q.num_assgn_xvars : q.num_assgn_yvars)++;
    }
    return q.Tree_path.back();
  }

  // Makes a signal cube redundant through the engine's own record keeping.
  void make_red(int c, const CUBE &dseq, int depth) {
    q.set_new_act_dseq(c, dseq, false);
    q.check_red_cube_in(c, 0, depth, true);
  }

  void save_left_dseq(int c, const CUBE &dseq, int var) {
    q.Left_dseqs[c].push_back(dseq);
    q.Sat_vars[c].push_back(var);
  }

  static void stdout_to_stderr() { test_support::stdout_to_stderr(); }
};

// The left D-sequent {L} of a signal cube meets {R} on the right branch: in
// a D-sequent, the right empty cube (R) or the left empty cube (L). Whichever
// join the node needs, the cube ends redundant in the whole space.
TEST_F(EngineJoin, OppositeUnitDseqsJoinIntoTheEmptyDseq) {
  struct Row {
    const char *name;
    int left_ecube, right_ecube;
    bool red_on_right;  // the cube holds the right D-sequent {R}
    bool left_saved;    // the cube holds the left D-sequent {L}
    int64_t ExQuant::*counter;
  };
  const Row rows[] = {
      {"both branches closed by D-sequents", -1, -1, true, true, &ExQuant::num_sat_sat_dseqs},
      {"left branch refuted", 1, -1, true, false, &ExQuant::num_unsat_sat_dseqs},
      {"right branch refuted", -1, 2, false, true, &ExQuant::num_sat_unsat_dseqs},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    q = ExQuant();
    // cube 0 is the target; cubes 1 = (L) and 2 = (R) serve as empty cubes.
    load({{2}, {kL}, {kR}}, {0});
    Node &n = push_node(1, RIGHT, false);
    n.left_ecube = row.left_ecube;
    n.right_ecube = row.right_ecube;
    if (row.red_on_right) make_red(0, {kR}, 0);
    if (row.left_saved) {
      save_left_dseq(0, {kL}, 1);
      q.Left_red_cubes[0].push_back(0);
    }
    std::vector<int> restored;

    EXPECT_EQ(q.bpe_state(restored), FINISH);

    EXPECT_EQ(q.curr_depth, -1);
    EXPECT_EQ(q.Cube_info[0].state, REDUNDANT);
    EXPECT_TRUE(q.Act_dseqs[0].empty());
    EXPECT_EQ(q.Red_cube_depth[0], -1);
    EXPECT_EQ(q.State_lit[0], 0);
    EXPECT_TRUE(q.seqs_to_check(kL).empty());
    EXPECT_TRUE(q.seqs_to_check(kR).empty());
    EXPECT_TRUE(q.Left_dseqs[0].empty());
    EXPECT_TRUE(q.Sat_vars[0].empty());
    EXPECT_TRUE(q.Left_red_cubes[0].empty());
    EXPECT_EQ(q.num_act_sgnl_cubes, 0);
    EXPECT_EQ(q.act_sgnl_cubes_cnt(1), 0);
    EXPECT_EQ(q.num_res_xvars, 1);
    EXPECT_EQ(q.*row.counter, 1);
  }
}

// Left D-sequents of nodes removed without a join lie above the one of the
// variable being joined; they are dropped, the variable's own one stays.
TEST_F(EngineJoin, StaleLeftDseqsAreDiscarded) {
  struct Row {
    std::vector<int> vars;  // stack of branch variables, top last
    std::vector<int> kept;
  };
  const Row rows[] = {
      {{1}, {1}},
      {{1, 4, 5}, {1}},
      {{3, 1, 4}, {3, 1}},
      {{1, 2, 1}, {1, 2, 1}},
  };
  load({{2}}, {0});
  for (const Row &row : rows) {
    q.Left_dseqs[0].clear();
    q.Sat_vars[0].clear();
    for (int v : row.vars) save_left_dseq(0, {v, -9}, v);

    q.rem_old_left_dseqs(0, 1);

    EXPECT_EQ(q.Sat_vars[0], row.kept);
    ASSERT_EQ(q.Left_dseqs[0].size(), row.kept.size());
    for (size_t i = 0; i < row.kept.size(); i++)
      EXPECT_EQ(q.Left_dseqs[0][i], CUBE({row.kept[i], -9}));
  }
}

TEST_F(EngineJoin, MissingLeftDseqOfTheJoinedVariableStopsTheRun) {
  struct Row {
    Program program;
    int status;
    const char *text;
  };
  const Row rows[] = {
      {Program::KEMVO, 1,
       "j2oin_sat_unsat, line 269, assertion failure\ngcount = [0-9]+\n"
       "no left sequent for F\\[0\\] contains var\\. 7\nThe left sequents for F\\[0\\]: \n"},
      {Program::LUNSK, 100,
       "j2oin_sat_unsat, line 275, assertion failure\ngcount = [0-9]+\n"
       "no left sequent for cube 0 contains variable 7\n"
       "Here are all left sequents for cube 0: \n"},
  };
  load({{2}}, {0});
  save_left_dseq(0, {3}, 3);
  save_left_dseq(0, {-4}, 4);
  for (const Row &row : rows) {
    EXPECT_EXIT(
        {
          speak_as(row.program);
          stdout_to_stderr();
          q.rem_old_left_dseqs(0, 7);
        },
        ::testing::ExitedWithCode(row.status), row.text);
  }
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        q.rem_old_left_dseqs(0, 7);
      },
      ::testing::ExitedWithCode(1), "Here are corresponding Sat_vars: 3 4\n");
}

// A signal cube containing L is satisfied on the right branch. If it was made
// redundant instead, at a depth above the node, that D-sequent does not
// depend on the node and survives the join together with its left D-sequent.
TEST_F(EngineJoin, SatSatKeepsDseqFromAboveTheNode) {
  struct Row {
    int red_depth;
    bool kept;
  };
  for (const Row row : {Row{0, true}, Row{1, false}}) {
    SCOPED_TRACE(row.red_depth);
    q = ExQuant();
    load({{kL, 3}}, {0});
    push_node(2, LEFT, true);  // literal 2 is true at depth 0
    Node &n = push_node(1, RIGHT, false);
    make_red(0, {-3}, row.red_depth);
    save_left_dseq(0, {kL, 2}, 1);
    q.Left_red_cubes[1].push_back(0);

    q.join_dseqs(n);

    EXPECT_EQ(q.Cube_info[0].state, REDUNDANT);
    EXPECT_TRUE(q.Left_red_cubes[1].empty());
    if (row.kept) {
      EXPECT_EQ(q.Act_dseqs[0], CUBE({-3}));
      EXPECT_EQ(q.Red_cube_depth[0], 0);
      EXPECT_TRUE(q.seqs_to_check(-3).contains(0));
      EXPECT_EQ(q.Left_dseqs[0].size(), 1u);
      EXPECT_EQ(q.num_sat_sat_dseqs, 0);
    } else {
      EXPECT_EQ(q.Act_dseqs[0], CUBE({2}));
      EXPECT_EQ(q.Red_cube_depth[0], 0);
      EXPECT_FALSE(q.seqs_to_check(-3).contains(0));
      EXPECT_TRUE(q.seqs_to_check(2).contains(0));
      EXPECT_TRUE(q.Left_dseqs[0].empty());
      EXPECT_EQ(q.num_sat_sat_dseqs, 1);
      EXPECT_EQ(q.num_sat_cube_dseqs, 1);
    }
  }
}

// A refuted left branch: the left empty cube C = (L 4 -5) is resolved with
// the right D-sequents of two signal cubes in one join. Cube 1 lacks R:
// its D-sequent becomes C without L, then its old literals but R and those
// of C. Cube 2 holds R: R is dropped. The literal index keeps the cube only
// where its old D-sequent had the variable (stale entries stay), and the
// depth is the deepest variable of the new D-sequent.
TEST_F(EngineJoin, UnsatSatResolvesEveryRightDseqWithTheLeftEmptyCube) {
  load({{kL, 4, -5}, {2, 8}, {kR, 9}}, {1, 2});
  Node &n = push_node(1, RIGHT, false);
  n.left_ecube = 0;
  make_red(1, {-3, kR, 5, 6}, 0);
  make_red(2, {kR, 6}, 0);
  q.seqs_to_check(7).insert(1);  // stale: no D-sequent of cube 1 holds 7 now
  q.Assgn_depth[4 - 1] = 7;
  q.Assgn_depth[6 - 1] = 5;

  q.join_dseqs(n);

  EXPECT_EQ(q.Act_dseqs[1], CUBE({4, -5, -3, 5, 6}));
  EXPECT_EQ(q.Act_dseqs[2], CUBE({6}));
  EXPECT_EQ(q.Red_cube_depth[1], 7);
  EXPECT_EQ(q.Red_cube_depth[2], 5);
  struct Entry {
    int lit;
    bool holds1, holds2;
  };
  const Entry entries[] = {{kR, false, false}, {4, true, false}, {-5, false, false}, {-3, true, false},
                           {5, true, false},   {6, true, true},  {7, true, false}};
  for (const Entry &e : entries) {
    SCOPED_TRACE(e.lit);
    EXPECT_EQ(q.seqs_to_check(e.lit).contains(1), e.holds1);
    EXPECT_EQ(q.seqs_to_check(e.lit).contains(2), e.holds2);
  }
  EXPECT_EQ(q.num_unsat_sat_dseqs, 2);
  EXPECT_EQ(q.num_fcube_dseqs, 1);
  EXPECT_EQ(q.num_sat_cube_dseqs, 1);
  EXPECT_EQ(q.num_res_xvars, 1);
  EXPECT_EQ(q.Cube_info[1].state, REDUNDANT);
  EXPECT_EQ(q.Cube_info[2].state, REDUNDANT);
}

// cube 1 is the right empty cube; cubes 2 and 3 contain the left literal, at
// one and at two clashes from it.
TEST_F(EngineJoin, SpecialConditionNeedsSignalEmptyCubeAndOneClashPartner) {
  struct Row {
    const char *name;
    int right_ecube;
    bool ecube_signal, partner_signal;
    bool expected;
  };
  const Row rows[] = {
      {"no right empty cube", -1, true, false, false},
      {"right empty cube is not a signal cube", 1, false, false, false},
      {"non-signal partner at one clash", 1, true, false, true},
      {"only a signal cube at one clash", 1, true, true, false},
  };
  load({{2}, {kR, 2}, {kL, 3}, {kL, -2}}, {0});
  Node &n = push_node(1, RIGHT, false);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    n.right_ecube = row.right_ecube;
    q.Cube_info[1].signal = row.ecube_signal;
    q.Cube_info[2].signal = row.partner_signal;
    EXPECT_EQ(q.check_spec_cond(n), row.expected);
  }
}

// Under the special condition the node gives way to the implied assignment of
// its left literal by the right empty cube.
TEST_F(EngineJoin, SpecialConditionQueuesLeftLiteralImpliedByRightEmptyCube) {
  load({{2}, {kR, 2}, {kL, 3}}, {0, 1});
  Node &n = push_node(1, RIGHT, false);
  n.right_ecube = 1;
  std::vector<int> restored;

  EXPECT_EQ(q.bpe_state(restored), BCP);

  EXPECT_EQ(q.Impl_queue, std::vector<int>({1, kL}));
  EXPECT_EQ(q.bcp_mode, 3);
  EXPECT_EQ(q.curr_depth, -1);
  EXPECT_TRUE(q.Tree_path.empty());
  EXPECT_EQ(q.num_nonconfl_nodes, 1);
}

// A late cube (derived after the node was flipped) that is still active when
// the node is left is redundant under the right empty cube (R, 3) minus R.
// bpe_state reaches it through the missed-cube walk of the join; the late
// cube step gives the same D-sequent.
TEST_F(EngineJoin, LateActiveCubeGetsRightEmptyCubeWithoutBranchLiteral) {
  for (bool through_bpe : {false, true}) {
    SCOPED_TRACE(through_bpe ? "bpe_state" : "make_cubes_red");
    q = ExQuant();
    load({{2}, {kR, 3}}, {0});
    push_node(3, LEFT, true);
    Node &n = push_node(1, RIGHT, false);
    n.right_ecube = 1;
    make_red(0, {3}, 0);
    q.add_cube({2, 3}, -1, false);  // cube 2: a late signal cube
    ASSERT_TRUE(q.Cube_info[2].signal);
    std::vector<int> restored = {0, 1, 2};

    if (through_bpe) {
      EXPECT_EQ(q.bpe_state(restored), BACKTRACKING);
      EXPECT_EQ(q.curr_depth, 0);
    } else {
      std::vector<int> late;
      q.new_late_cubes(n, restored, late);
      ASSERT_EQ(late, std::vector<int>({2}));
      q.make_cubes_red(n, late);
    }

    EXPECT_EQ(q.Cube_info[2].state, REDUNDANT);
    EXPECT_EQ(q.Act_dseqs[2], CUBE({3}));
    EXPECT_EQ(q.Red_cube_depth[2], 0);
    EXPECT_TRUE(q.seqs_to_check(3).contains(2));
    EXPECT_EQ(q.num_act_sgnl_cubes, 0);
    EXPECT_EQ(q.num_fcube_dseqs, 1);
  }
}

// Only active signal cubes derived at or after the flip count as late.
TEST_F(EngineJoin, NewLateCubesPicksActiveSignalCubesFromTheFlipOn) {
  load({{2}, {3}}, {0});
  Node &n = push_node(1, RIGHT, false);
  q.add_cube({2, 3}, -1, false);   // cube 2, signal
  q.add_cube({-3, 2}, 5, false);   // cube 3, not a signal cube
  q.add_cube({-2, 3}, -1, false);  // cube 4, signal, made redundant below
  make_red(0, {}, -1);
  make_red(4, {}, -1);
  std::vector<int> late;

  q.new_late_cubes(n, {0, 1, 4, 3, 2}, late);

  EXPECT_EQ(late, std::vector<int>({2}));
}

TEST_F(EngineJoin, ActiveSignalCubeFromBeforeTheFlipStopsTheRun) {
  load({{2}, {3}}, {0});
  Node &n = push_node(1, RIGHT, false);
  std::vector<int> late;
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        q.new_late_cubes(n, {1, 0}, late);
      },
      ::testing::ExitedWithCode(1),
      "b0pe, line 154, assertion failure\ngcount = [0-9]+\na non-late cube  0 is active\n");
}

// The end of a left branch: a signal cube satisfied by the decision carries
// the D-sequent (L), so the right branch must be searched and the D-sequent
// is saved for the join; without it the node is flipped and closed at once.
// A node already on its right branch only frees its variable.
TEST_F(EngineJoin, BacktrackingAtAnXNode) {
  struct Row {
    const char *name;
    Branch branch;
    bool satisfied, with_dseq;
    AlgState next;
  };
  const Row rows[] = {
      {"left branch, D-sequent on the branch literal", LEFT, true, true, BCP},
      {"left branch, no D-sequent", LEFT, true, false, BPE},
      {"right branch", RIGHT, false, false, BPE},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    q = ExQuant();
    load({{kR, 2}}, {0}, {2});  // variable 2 is free
    Node &n = push_node(1, row.branch, true);
    if (row.satisfied) q.check_sat_cube_in(0, kL);
    if (row.with_dseq) q.add_dseqs_dec_node(kL);

    EXPECT_EQ(q.backtrack_state_xvar(), row.next);

    EXPECT_EQ(n.branch, RIGHT);
    EXPECT_FALSE(q.assigned(1));
    EXPECT_EQ(q.num_assgn_xvars, 0);
    EXPECT_EQ(q.Cube_info[0].state, ACTIVE);
    EXPECT_EQ(q.num_act_sgnl_cubes, 1);
    EXPECT_TRUE(q.Act_dseqs[0].empty());
    EXPECT_TRUE(q.seqs_to_check(kL).empty());
    if (row.branch == LEFT) {
      EXPECT_TRUE(q.Sat_cubes[0].empty());
      EXPECT_EQ(q.Formula_size[0], 1);
    }
    if (row.with_dseq) {
      EXPECT_EQ(q.Left_red_cubes[0], std::vector<int>({0}));
      EXPECT_EQ(q.Left_dseqs[0], DNF({{kL}}));
      EXPECT_EQ(q.Sat_vars[0], std::vector<int>({1}));
      EXPECT_EQ(q.Impl_queue, std::vector<int>({-1, kR}));
      EXPECT_EQ(q.bcp_mode, 1);
    } else {
      EXPECT_TRUE(q.Left_red_cubes[0].empty());
      EXPECT_TRUE(q.Left_dseqs[0].empty());
    }
  }
}

}  // namespace

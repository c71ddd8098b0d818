// D-sequent records, signal cubes and cube protection, on small engines whose
// states are set up by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "tests/engine_fixture.h"
#include "tests/test_support.h"
#include "tests/program_texts.h"

namespace {

using test_support::stdout_to_stderr;

class DseqEngine : public ::testing::Test {
 protected:
  ExQuant q;

  // A fresh engine each time: a run starts from a newly constructed object.
  void load(int num_vars, const DNF &F, const std::vector<int> &yvars, const std::vector<int> &targets) {
    q = ExQuant();
    engine_test::fill(q, {num_vars, F, yvars, targets});
    testing::internal::CaptureStdout();
    q.initialize();
    testing::internal::GetCapturedStdout();
  }

  // Makes lit true at depth (no node: only what the operations here read).
  void assign(int lit, int depth) {
    q.Var_state[abs(lit) - 1].val = lit > 0 ? 1 : 0;
    q.Assgn_depth[abs(lit) - 1] = depth;
  }

  // Gives a cube a D-sequent the way the search does.
  void make_red(int cube_ind, const CUBE &dseq, int red_depth) {
    q.set_new_act_dseq(cube_ind, dseq, false);
    q.check_red_cube_in(cube_ind, 0, red_depth, true);
  }

  // The signal-cube counters against a recount over F.
  void expect_scores_exact() {
    std::vector<int> cnt0(q.num_vars, 0), cnt1(q.num_vars, 0);
    int active = 0;
    for (size_t c = 0; c < q.F.size(); c++) {
      if (!q.Cube_info[c].signal || q.Cube_info[c].state != ACTIVE) continue;
      active++;
      for (int lit : q.F[c]) (lit < 0 ? cnt0 : cnt1)[abs(lit) - 1]++;
    }
    EXPECT_EQ(q.num_act_sgnl_cubes, active);
    EXPECT_EQ(q.Act_sgnl_cubes_cnt0, cnt0);
    EXPECT_EQ(q.Act_sgnl_cubes_cnt1, cnt1);
    int xvars = 0, yvars = 0;
    for (int v = 1; v <= q.num_vars; v++) {
      if (cnt0[v - 1] + cnt1[v - 1] == 0) continue;
      (q.is_xvar(v) ? xvars : yvars)++;
      EXPECT_EQ(q.Var_state[v - 1].in_sgnl_array, 1u) << "variable " << v;
    }
    EXPECT_EQ(q.num_sgnl_xvars, xvars);
    EXPECT_EQ(q.num_sgnl_yvars, yvars);
  }

  // Every literal map holds exactly the cubes whose D-sequent has the literal.
  void expect_maps_exact() {
    for (int v = 1; v <= q.num_vars; v++) {
      for (int lit : {-v, v}) {
        std::vector<int> expected;
        for (size_t c = 0; c < q.F.size(); c++)
          for (int b : q.Act_dseqs[c])
            if (b == lit) expected.push_back((int) c);
        EXPECT_EQ(q.seqs_to_check(lit).items().to_vector(), expected) << "literal " << lit;
      }
    }
  }
};

TEST_F(DseqEngine, ResolveJoinsBothSidesWithoutTheLiteral) {
  load(6, {{1, 2, 3, 4, 5, 6}}, {}, {0});
  struct Case {
    CUBE A1, A2;
    int lit;
    CUBE expected;
  } cases[] = {
      {{3}, {-3}, 3, {}},
      {{1, 3, -2}, {4}, 3, {1, -2, 4}},         // A2 without -lit
      {{1, -3}, {3, 1, 5}, -3, {1, 5}},         // shared literal once
      {{3, 2}, {5, -6, 5, -3}, 3, {2, 5, -6, 5}},  // a repeat inside A2 stays
  };
  for (const Case &c : cases) {
    CUBE out;
    EXPECT_TRUE(q.resolve(out, c.A1, c.A2, c.lit));
    EXPECT_EQ(out, c.expected);
  }
  CUBE out;
  EXPECT_EXIT((stdout_to_stderr(), q.resolve(out, {1, 2}, {-3}, 3)), testing::ExitedWithCode(1),
              "r1es_cubes, line 59, assertion failure\n"
              "gcount = [0-9]+\nresolve failure!!\n(.|\n)*literal 3 is not in C1\n");
}

// Cube 0 is blocked at 1; cubes 1 to 5 contain -1. Cube 5 clashes with cube 0
// in two variables.
class PartnerDseqs : public DseqEngine {
 protected:
  void SetUp() override {
    load(8, {{1, 2}, {-1, 3}, {-1, 4}, {-1, 5}, {-1, 6}, {-1, -2}}, {}, {0});
    q.Cube_info[1].state = SATISFIED;
    q.State_lit[1] = -3;
    q.Cube_info[2].state = REDUNDANT;
    q.Act_dseqs[2] = {7, -8};
    q.Cube_info[3].state = REDUNDANT;
    q.Act_dseqs[3] = {-8, -3};
    q.Cube_info[5].state = REDUNDANT;
    q.Act_dseqs[5] = {6};
  }
};

TEST_F(PartnerDseqs, BlockedCubeCollectsWhatMakesEachPartnerInactive) {
  CUBE first, second;
  q.seq_gen_red_cube1(first, 1);
  q.seq_gen_red_cube1(second, 1);
  EXPECT_EQ(first, (CUBE{-3, 7, -8, 6}));
  EXPECT_EQ(second, first);  // each call starts its own marker generation

  for (int p = 1; p <= 5; p++) q.Cube_info[p].state = ACTIVE;
  CUBE none;
  q.seq_gen_red_cube1(none, 1);
  EXPECT_TRUE(none.empty());
}

TEST_F(PartnerDseqs, DistanceOnePartnersOnlyAndNoActiveOne) {
  q.Cube_info[4].state = SATISFIED;
  q.State_lit[4] = -6;
  CUBE out;
  q.seq_gen_red_cube2(out, 0, 1);
  EXPECT_EQ(out, (CUBE{-3, 7, -8, -6}));  // cube 5 clashes twice: skipped

  q.Cube_info[4].state = ACTIVE;
  CUBE bad;
  EXPECT_EXIT((stdout_to_stderr(), q.seq_gen_red_cube2(bad, 0, 1)), testing::ExitedWithCode(1),
              "g2en_seqs, line 133, assertion failure\n(.|\n)*cube 4: ");
}

// Twenty partners of the blocked cube: enough for the clash counts to come
// from the occurrence lists. Partner p is {-1, 2 + p}, satisfied by -(2 + p);
// partners 5 and 9 also hold -2 and partner 12 holds -1 twice, so those three
// clash twice and give nothing. A literal repeated in the blocked cube clashes
// once.
TEST_F(DseqEngine, ManyPartnersAreCountedAsOneByOne) {
  for (const CUBE &blocked : {CUBE{1, 2}, CUBE{1, 2, 1}}) {
    DNF F = {blocked};
    for (int p = 1; p <= 20; p++) {
      CUBE c = {-1, 2 + p};
      if (p == 5 || p == 9) c.push_back(-2);
      if (p == 12) c.push_back(-1);
      F.push_back(c);
    }
    load(23, F, {}, {0});
    CUBE expected;
    for (int p = 1; p <= 20; p++) {
      q.Cube_info[p].state = SATISFIED;
      q.State_lit[p] = -(2 + p);
      if (p != 5 && p != 9 && p != 12) expected.push_back(-(2 + p));
    }
    CUBE out;
    q.seq_gen_red_cube2(out, 0, 1);
    EXPECT_EQ(out, expected) << "blocked cube of " << blocked.size() << " literals";
  }
}

TEST_F(DseqEngine, StateMovesKeepCountersScoresAndMapsExact) {
  // Variable 5 is free; cubes 0 and 1 are targets.
  load(5, {{1, -2, 5}, {2, 3}, {-1, 4}}, {5}, {0, 1});
  expect_scores_exact();

  q.set_new_act_dseq(0, {2, -4}, false);
  q.check_red_cube_in(0, 1, 3, true);
  EXPECT_EQ(q.Cube_info[0].state, REDUNDANT);
  EXPECT_EQ(q.State_lit[0], 1);
  EXPECT_EQ(q.Red_cube_depth[0], 3);
  EXPECT_EQ(q.num_dseqs, 1);
  EXPECT_EQ(q.num_act_sgnl_cubes, 1);
  expect_scores_exact();
  expect_maps_exact();

  q.check_red_cube_out(0);
  EXPECT_TRUE(q.Act_dseqs[0].empty());
  EXPECT_EQ(q.Cube_info[0].state, REDUNDANT);
  expect_maps_exact();
  q.recover_active_cube(0);
  EXPECT_EQ(q.Cube_info[0].state, ACTIVE);
  EXPECT_EQ(q.State_lit[0], 1);  // kept for the trace
  expect_scores_exact();

  // A satisfied signal cube is out of the counts already.
  q.curr_depth = 0;
  assign(-3, 0);
  q.check_sat_cube_in(1, -3);
  EXPECT_EQ(q.Sat_cubes[0], std::vector<int>{1});
  EXPECT_EQ(q.Red_cube_depth[1], 0);
  EXPECT_EQ(q.num_act_sgnl_cubes, 1);
  expect_scores_exact();
  make_red(1, {-3}, 0);
  EXPECT_EQ(q.num_act_sgnl_cubes, 1);
  expect_scores_exact();
  expect_maps_exact();

  q.check_red_cube_out(1);
  q.recover_active_cube(1);
  q.recover_active_cube(1);  // on an active cube: nothing more
  EXPECT_EQ(q.num_act_sgnl_cubes, 2);
  expect_scores_exact();
  expect_maps_exact();
}

TEST_F(DseqEngine, UpdateMovesTheCubeOffTheRightLiteralOfTheNode) {
  load(4, {{1, 2}, {-3, 4}}, {}, {0});
  Node n;
  n.var = 3;
  n.lval = false;  // right literal 3; the variable stays unassigned, as in a join
  n.branch = RIGHT;
  q.Tree_path.push_back(n);
  q.curr_depth = 0;
  q.set_new_act_dseq(0, {3, 2}, false);
  q.set_new_act_dseq(0, {2, -4}, true);
  EXPECT_EQ(q.Act_dseqs[0], (CUBE{2, -4}));
  expect_maps_exact();

  q.Tree_path[0].branch = LEFT;
  EXPECT_DEATH(q.set_new_act_dseq(0, {2}, true), "n.branch == RIGHT");
  // Off the top level only signal cubes get D-sequents.
  EXPECT_DEATH(q.set_new_act_dseq(1, {2}, false),
               "\\(curr_depth == -1\\) \\|\\| \\(Cube_info\\[cube_ind\\].signal == 1\\)");
}

TEST_F(DseqEngine, ProgressLinesAndLiteralActivity) {
  load(2, {{1, 2}}, {}, {0});
  q.num_ycubes = 1234;
  struct Case {
    int64_t before;
    std::string printed;
  } cases[] = {
      {0, "number of D-sequents = 1\n   number of Y-cubes = 1,234\n"},
      {99999, ""},
      {100000, "number of D-sequents = 100,001\n   number of Y-cubes = 1,234\n"},
  };
  for (const Case &c : cases) {
    q.num_dseqs = c.before;
    testing::internal::CaptureStdout();
    q.set_new_act_dseq(0, {1}, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(q.num_dseqs, c.before + 1);
  }

  // lunsk+ decides free variables from boundary points: only its X activity
  // heuristic reads the activities.
  struct Activity {
    Program prog;
    YvarDecMode mode;
    XvarDecMode xmode;
    std::vector<int> act1_of_var1, act0_of_var2;  // after 998 -> 999 and 999 -> 1000
  } modes[] = {
      {Program::KEMVO, YVAR_LIT_ACTIVITY5, XVAR_MAX_ACT_SGNL_CUBES, {7, 4}, {1, 1}},
      {Program::KEMVO, YVAR_LIT_ACTIVITY3, XVAR_MAX_ACT_SGNL_CUBES, {7, 4}, {1, 1}},
      {Program::KEMVO, YVAR_RAND, XVAR_LIT_ACTIVITY, {6, 6}, {0, 0}},
      {Program::LUNSK, YVAR_LIT_ACTIVITY5, XVAR_LIT_ACTIVITY, {7, 4}, {1, 1}},
      {Program::LUNSK, YVAR_LIT_ACTIVITY5, XVAR_MAX_ACT_SGNL_CUBES, {6, 6}, {0, 0}},
  };
  for (const Activity &m : modes) {
    run_as(m.prog, q);
    q.yvar_dec_mode = m.mode;
    q.xvar_dec_mode = m.xmode;
    q.Lit_activity1[0] = 6;
    q.Lit_activity0[1] = 0;
    q.num_dseqs = 998;
    for (int step = 0; step < 2; step++) {
      q.set_new_act_dseq(0, {1, -2}, false);
      EXPECT_EQ(q.Lit_activity1[0], m.act1_of_var1[step]) << "mode " << m.mode << " step " << step;
      EXPECT_EQ(q.Lit_activity0[1], m.act0_of_var2[step]) << "mode " << m.mode << " step " << step;
    }
  }
  run_as(Program::KEMVO, q);
}

TEST_F(DseqEngine, SignalStatusFromPropagationAndItsRevocation) {
  // Cube 0 is the unit signal cube forcing 2; cube 1 contains -2; cube 3 is
  // satisfied already.
  load(4, {{1, 2}, {-2, 3}, {2, 4}, {2, -3}, {2, -4}}, {}, {0});
  q.Cube_info[3].state = SATISFIED;
  q.curr_depth = 0;
  q.add_bcp_sgnl_cubes(2, 0);
  q.add_bcp_sgnl_cubes(2, 0);  // a second call changes nothing
  EXPECT_EQ(q.Bcp_sgnl_cubes, (std::vector<int>{2, 4}));
  EXPECT_EQ(q.Sgnl_cubes_at_depth[0], (std::vector<int>{2, 4}));
  for (int c : {2, 4}) {
    EXPECT_EQ(q.Cube_info[c].signal, 1u);
    EXPECT_EQ(q.Cube_info[c].depth, 0);
  }
  EXPECT_EQ(q.Cube_info[1].signal, 0u);
  EXPECT_EQ(q.Cube_info[3].signal, 0u);
  EXPECT_EQ(q.num_sgnl_cubes, 3);
  EXPECT_EQ(q.max_num_sgnl_cubes, 3);
  expect_scores_exact();

  make_red(2, {1}, 0);
  expect_scores_exact();
  q.revoke_sgnl_status();
  for (int c : {2, 4}) {
    EXPECT_EQ(q.Cube_info[c].signal, 0u);
    EXPECT_EQ(q.Cube_info[c].state, ACTIVE);
  }
  EXPECT_TRUE(q.Act_dseqs[2].empty());
  EXPECT_EQ(q.num_sgnl_cubes, 1);
  expect_scores_exact();
  expect_maps_exact();

  q.Sgnl_cubes_at_depth[0] = {1};
  EXPECT_EXIT((stdout_to_stderr(), q.revoke_sgnl_status()), testing::ExitedWithCode(1),
              "s4gnl_cubes, line 109, assertion failure\n(.|\n)*"
              "revoking the signal status of a media cube F\\[1\\]\n");
  // Variable 4 is in no active signal cube: its count cannot go down.
  EXPECT_EXIT((stdout_to_stderr(), q.decrease_sgnl_cube_scores(2)), testing::ExitedWithCode(1),
              "u2til, line 192, assertion failure\n(.|\n)* act_sgnl_cubes_cnt\\[3\\] == 0\n");
}

TEST_F(DseqEngine, CorrectStateOfACubeWhoseDseqWasDropped) {
  struct Case {
    std::vector<std::pair<int, int>> assigned;  // literal made true, depth
    CubeState state;
    int state_lit;
    int depth;
  } cases[] = {
      {{{1, 0}}, ACTIVE, 0, -1},                         // no false literal
      {{{1, 0}, {2, 4}, {-3, 2}}, SATISFIED, -3, 2},     // false at 4 and 2
      {{{-1, 3}, {-4, 3}}, SATISFIED, -1, 3},            // tie: first literal
  };
  for (const Case &c : cases) {
    load(5, {{1, -2, 3, 4}, {5}}, {}, {1});
    for (auto [lit, depth] : c.assigned) assign(lit, depth);
    q.Cube_info[0].state = REDUNDANT;
    q.set_correct_cube_state(0);
    EXPECT_EQ(q.Cube_info[0].state, c.state);
    EXPECT_EQ(q.State_lit[0], c.state_lit);
    EXPECT_EQ(q.num_act_sgnl_cubes, 1);
    if (c.state == SATISFIED) {
      EXPECT_EQ(q.Sat_cubes[c.depth], std::vector<int>{0});
      EXPECT_EQ(q.Red_cube_depth[0], c.depth);
    }
  }
}

TEST_F(DseqEngine, InitialProtectionBlocksExactlyTheBlockedCubes) {
  struct Case {
    const char *name;
    int num_vars;
    DNF F;
    std::vector<int> yvars;
    std::vector<int> blocked_lit;  // per cube: literal it is blocked at, 0 = stays active
    bool solved;
    DNF ping;  // checked when not empty
  } cases[] = {
      {"complement occurs nowhere", 2, {{1, 2}}, {}, {1}, true, {}},
      {"cascade through the protector", 2, {{1}, {-1, 2}}, {}, {1, 2}, true, {}},
      {"only tautological resolvents", 2, {{1, 2}, {-1, -2}}, {}, {1, -1}, true, {}},
      {"all protected, free literal ignored", 3, {{1, 3}, {-1, 2}, {-2, -1}}, {3}, {0, 0, 0}, false,
       {{1, -1}, {0, 2}, {1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load(c.num_vars, c.F, c.yvars, {0});
    EXPECT_EQ(q.assgn_init_prot_cubes(), c.solved);
    int blocked = 0;
    for (size_t i = 0; i < c.F.size(); i++) {
      if (c.blocked_lit[i] == 0) {
        EXPECT_EQ(q.Cube_info[i].state, ACTIVE) << "cube " << i;
        continue;
      }
      blocked++;
      EXPECT_EQ(q.Cube_info[i].state, REDUNDANT) << "cube " << i;
      EXPECT_EQ(q.State_lit[i], c.blocked_lit[i]) << "cube " << i;
      EXPECT_EQ(q.Red_cube_depth[i], -1) << "cube " << i;
      EXPECT_TRUE(q.Act_dseqs[i].empty()) << "cube " << i;
    }
    if (!c.ping.empty()) {
      EXPECT_EQ(q.Ping, c.ping);
    }
    EXPECT_EQ(q.num_fwd_blocked_dseqs, blocked);
    EXPECT_EQ(q.num_init_blocked_dseqs, blocked);
    EXPECT_FALSE(q.init_prot_phase);
    expect_scores_exact();
  }
}

// Target cube 0 lost its protector (cube 1); cube 2 may take over.
TEST_F(DseqEngine, LostProtectionIsRepairedOrMakesTheCubeBlocked) {
  struct Case {
    const char *name;
    bool protector2_first;               // cube 2 protected cube 0 after cube 1
    std::vector<int> satisfied;          // cubes made SATISFIED, in order, one depth each
    CubeState state;
    int ping;
    CUBE dseq;
    int red_depth;
  } cases[] = {
      {"another active protector", false, {1}, ACTIVE, 2, {}, -1},
      {"stale pair consumed", true, {1}, ACTIVE, 2, {}, -1},
      {"no protector left", false, {1, 2}, REDUNDANT, 1, {-3, -4}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load(4, {{1}, {-1, 3}, {-1, 4}}, {}, {0});
    q.init_prot_phase = false;
    q.update_prot_cube_info(0, 0, 1);
    if (c.protector2_first) q.update_prot_cube_info(0, 0, 2);
    size_t ped2 = q.Ped[2].size();
    std::vector<int> W;
    for (size_t d = 0; d < c.satisfied.size(); d++) {
      int s = c.satisfied[d];
      int lit = -q.F[s][1];
      q.curr_depth = (int) d;
      assign(lit, (int) d);
      q.check_sat_cube_in(s, lit);
      W.push_back(s);
    }
    q.check_for_new_red_cubes(W);
    EXPECT_TRUE(W.empty());
    EXPECT_EQ(q.Cube_info[0].state, c.state);
    EXPECT_EQ(q.Ping[0][0], c.ping);
    EXPECT_EQ(q.Act_dseqs[0], c.dseq);
    if (c.state == REDUNDANT) {
      EXPECT_EQ(q.State_lit[0], 1);
      EXPECT_EQ(q.Red_cube_depth[0], c.red_depth);
      EXPECT_EQ(q.num_fwd_blocked_dseqs, 1);
    }
    if (c.protector2_first) {
      EXPECT_EQ(q.Ped[2].size(), ped2);
    }
    expect_scores_exact();
    expect_maps_exact();
  }
}

// Target cube 0 = (1, y4); the candidates of -1 became inactive at depths 2
// and 5.
TEST_F(DseqEngine, RecoveredProtectionDependsOnTheDepthReturnedTo) {
  struct Case {
    CUBE deep_partner;  // cube 2; (-1, 4) clashes with cube 0 twice
    int ping;           // recorded protector of literal 1
    int depth;
    bool is_protected;
    int red_depth;
    int new_ping;
  } cases[] = {
      {{-1, 3}, 1, 6, false, 5, 1},
      {{-1, 3}, 1, 5, true, 0, 2},  // inactive from depth 5: undone by the return
      {{-1, 4}, 1, 3, false, 2, 1},
      {{-1, 3}, -1, 6, false, -1, -1},  // never had a protector
  };
  for (const Case &c : cases) {
    load(6, {{1, -4}, {-1, 2}, c.deep_partner}, {4}, {0});
    q.init_prot_phase = false;
    q.Ping[0][0] = c.ping;
    make_red(1, {3}, 2);
    make_red(2, {-6}, 5);
    int lit = 0, red_depth = 0;
    EXPECT_EQ(q.recover_protection(0, c.depth, lit, red_depth), c.is_protected);
    EXPECT_EQ(q.Ping[0], (CUBE{c.new_ping, -1}));
    if (!c.is_protected) {
      EXPECT_EQ(lit, 1);
      EXPECT_EQ(red_depth, c.red_depth);
    }
  }

  // Confirmed as a signal cube from propagation: blocked from depth 5.
  load(6, {{1, -4}, {-1, 2}, {-1, 3}}, {4}, {0});
  q.init_prot_phase = false;
  q.Ping[0][0] = 1;
  make_red(1, {3}, 2);
  make_red(2, {-6}, 5);
  std::vector<int> R;
  q.confirm_sgnl_cubes({0, 1}, R, 6);
  EXPECT_EQ(R, std::vector<int>{0});
  EXPECT_EQ(q.Cube_info[0].state, REDUNDANT);
  EXPECT_EQ(q.State_lit[0], 1);
  EXPECT_EQ(q.Red_cube_depth[0], 5);
  EXPECT_EQ(q.Act_dseqs[0], (CUBE{3, -6}));
  expect_scores_exact();
  expect_maps_exact();
}

TEST_F(DseqEngine, ProtectedListDropsRepeatsOnceLong) {
  load(2, {{1}, {-1, 2}}, {}, {0});
  // Cube 1 can protect only cube 0: two integers suffice.
  for (int k = 0; k < 10; k++) q.update_prot_cube_info(0, 0, 1);
  EXPECT_EQ(q.Ped[1].size(), 20u);
  q.update_prot_cube_info(0, 0, 1);
  EXPECT_EQ(q.Ped[1], (std::vector<int>{0, 0}));
}

// The squeeze test counts the partners of the moment: cubes added since the
// last squeeze raise the length a list may reach before it is squeezed.
TEST_F(DseqEngine, ProtectedListSqueezeCountsCubesAddedSinceTheLastSqueeze) {
  load(3, {{1}, {-1, 2}}, {}, {0});
  for (int k = 0; k < 11; k++) q.update_prot_cube_info(0, 0, 1);
  ASSERT_EQ(q.Ped[1], (std::vector<int>{0, 0}));  // one partner: squeezed
  // Eleven more cubes with literal 1: twelve partners, 24 integers allowed.
  for (int k = 0; k < 11; k++) q.add_cube({1, 3}, -1, false);
  for (int k = 0; k < 10; k++) q.update_prot_cube_info(0, 0, 1);
  EXPECT_EQ(q.Ped[1].size(), 22u);
  q.update_prot_cube_info(0, 0, 1);
  EXPECT_EQ(q.Ped[1], (std::vector<int>{0, 0}));  // 24 integers: squeezed
}

}  // namespace

// The result formula, the statistics lines, the preprocessed-problem writer
// and the trace printers on small hand-built engine states.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/ExQuant.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Returns what f writes to standard output. The flush comes before the capture ends, because text
// still in the stdio buffer would otherwise be missing from the returned string. Calls cannot be
// nested: gtest allows one stdout capture at a time.
std::string printed(const std::function<void()> &f) {
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

using test_support::slurp;

// Variables 1 and 2 are quantified, 3 and 4 free. Variable 1 is true at
// depth 0 (a LEFT node), variable 3 false at depth 1 (a RIGHT node).
class ResultTrace : public ::testing::Test {
 protected:
  ExQuant q;

  // Per-variable vectors are indexed by variable number minus 1. They must be filled before
  // assign() runs, since it writes into their existing slots. Variables 2 and 4 keep val 2 and
  // depth -1, which is how an unassigned variable looks here.
  void SetUp() override {
    q.num_vars = 4;
    q.Yvars = {3, 4};
    for (int v = 1; v <= 4; ++v) {
      VarState s{};
      s.val = 2;
      s.xvar = v <= 2 ? 1 : 0;
      q.Var_state.push_back(s);
    }
    q.Assgn_depth.assign(4, -1);
    q.Formula_size.assign(4, -1);
    q.Act_sgnl_cubes_cnt0.assign(4, 0);
    q.Act_sgnl_cubes_cnt1.assign(4, 0);
    // The order of these two calls fixes the depths: the first node lands at depth 0, the second
    // at depth 1.
    assign(1, 1, true, LEFT);
    assign(3, 0, false, RIGHT);
    // Index 2 belongs to variable 3. This 7 and the 5 below are arbitrary marks that the tree path
    // test expects back in the node of depth 1; the 5 also shows up in the BPE state line.
    q.Formula_size[2] = 7;
    q.Tree_path[1].left_ecube = 5;
  }

  // Opens a new deepest node for var and records its value and depth. lval and val are stored as
  // given, with no check that they agree, so callers must pass a matching pair.
  void assign(int var, int val, bool lval, Branch branch) {
    Node n;
    n.var = var;
    n.lval = lval;
    n.branch = branch;
    q.Tree_path.push_back(n);
    q.curr_depth = static_cast<int>(q.Tree_path.size()) - 1;
    q.Var_state[var - 1].val = val;
    q.Assgn_depth[var - 1] = q.curr_depth;
  }

  // Appends a cube with its per-cube records.
  void add(const CUBE &C, CubeState state = ACTIVE, bool signal = false, int state_lit = 0,
           int depth = -1) {
    // The vectors below run parallel to F, so each gets one entry per cube and a cube's number is
    // its position in the order of add() calls.
    q.F.push_back(C);
    CubeInfo info;
    info.state = state;
    info.signal = signal;
    // With four variables a cube that is not a signal cube gets depth 5, one that is gets -1. The
    // depth parameter does not go here but to Red_cube_depth.
    info.depth = signal ? -1 : q.num_vars + 1;
    q.Cube_info.push_back(info);
    q.State_lit.push_back(state_lit);
    q.Red_cube_depth.push_back(depth);
    q.Act_dseqs.push_back(CUBE());
    q.Noise.push_back(signal ? 0 : 1);
  }
};

TEST_F(ResultTrace, ResultIsTheFreeCubesAndNoiseLeavesWithN) {
  add({1, 3});   // quantified literal: never in the result
  add({3, -4});  // input clause, noise
  add({4}, ACTIVE, true);
  // Bypasses add(): only F and Noise grow, so this cube has no Cube_info or other per-cube record.
  q.F.push_back({-3});  // derived cube kept as not noise
  q.Noise.push_back(0);

  // H starts with a cube that is not expected back, which shows that form_result replaces old
  // contents instead of appending.
  DNF H{{9}};
  q.keep_noise = true;
  q.form_result(H);
  EXPECT_EQ(H, (DNF{{3, -4}, {4}, {-3}}));

  q.keep_noise = false;
  // {3, -4} drops out because add() marked it as noise; {4} stays because signal cubes get Noise
  // 0.
  q.form_result(H);
  EXPECT_EQ(H, (DNF{{4}, {-3}}));

  // A derived empty cube is the whole result.
  q.F.push_back({});
  // The empty cube is marked as noise while keep_noise is still false, so this also checks that
  // the noise filter does not remove it.
  q.Noise.push_back(1);
  q.form_result(H);
  EXPECT_EQ(H, DNF{CUBE()});
}

// Unlike the derived empty cube above, this one comes through add() with its own records, and {3}
// must survive next to it. keep_noise has to be on, since add() marks both cubes as noise.
TEST_F(ResultTrace, EmptyInputCubeAmongOthersIsKeptLikeAFreeCube) {
  add({});
  add({3});
  q.keep_noise = true;
  DNF H;
  q.form_result(H);
  EXPECT_EQ(H, (DNF{{}, {3}}));
}

TEST_F(ResultTrace, PreprocessedProblemHoldsActiveCubesAndRenumberedTargets) {
  const fs::path dir = test_support::make_scratch_dir("kemvo_result_");
  ASSERT_FALSE(dir.empty());
  add({1, 3});
  add({2, 4}, REDUNDANT, true);
  add({-2, 3}, ACTIVE, true);
  add({-1}, SATISFIED, false, -1);
  q.out_root = (dir / "pre").string();
  q.print_prepr_results2();
  EXPECT_EQ(slurp(dir / "pre.cnf"), "p cnf 4 2\n1 3 0\n-2 3 0\n");
  // Cubes 0 and 2 are the active ones and are written as clauses 0 and 1, so target 2 is
  // renumbered to 1. Cube 1 is a signal cube too, but it is redundant and gets no entry.
  EXPECT_EQ(slurp(dir / "pre.clauses"), "1\n");
  EXPECT_EQ(slurp(dir / "pre.txt"), "3 4\n");

  // print_prepr_results1 writes all four cubes whatever their state, so numbers stay unchanged,
  // and the targets come out in the order of this list, unsorted.
  q.Init_sgnl_cubes = {2, 1};
  q.out_root = (dir / "all").string();
  q.print_prepr_results1();
  EXPECT_EQ(slurp(dir / "all.cnf"), "p cnf 4 4\n1 3 0\n2 4 0\n-2 3 0\n-1 0\n");
  EXPECT_EQ(slurp(dir / "all.clauses"), "2 1\n");
  fs::remove_all(dir);
}

TEST_F(ResultTrace, UnwritablePreprocessedProblemStops) {
  add({1, 3}, ACTIVE, true);
  q.out_root = "/nonexistent_dir_for_kemvo/pre";
  // The exit happens in a child process, so the test run survives it. The empty pattern accepts
  // any error text.
  EXPECT_EXIT(q.print_prepr_results2(), testing::ExitedWithCode(1), "");
}

TEST_F(ResultTrace, StatisticsUseThousandsSeparatorsAndShares) {
  q.num_cnfls = 1234567;
  // Too large for 32 bits, so a narrower counter would show. The total expected below is this plus
  // the one initially blocked D-sequent; the 12.5% share is that one out of 8 initial cubes.
  q.num_dseqs = 3000000000LL;
  q.num_init_blocked_dseqs = 1;
  q.init_ncubes = 8;
  q.num_ydecs = 1000;
  q.num_xdecs = 1000005;
  const std::string out = printed([&] { q.print_stat(); });
  // rfind with position 0 can match only at the start, so a result of 0 means the output begins
  // with this text.
  EXPECT_EQ(out.rfind("total number of  conflicts = 1,234,567\n"
                      "the share of blocked cubes found at level -1 is 12.5%\n", 0),
            0u)
      << out;
  for (const char *line :
       {"total number of  decisions on variables of Y (respect. X) is 1,000 (respect. 1,000,005)\n",
        "total number of D-sequents = 3,000,000,001\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // Pins the number of lines, so adding or removing a statistic means updating this count.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 16);
}

TEST_F(ResultTrace, InfoBlockLayout) {
  q.Xvars = {1, 2};
  q.init_ncubes = 2;
  q.num_ycubes = 3;
  q.xvar_dec_mode = XVAR_LIT_ACTIVITY;
  q.yvar_dec_mode = YVAR_LIT_ACTIVITY3;
  q.seed_value = 9;
  q.Time_limit = 60;
  const std::string out = printed([&] { q.print_info(5); });
  EXPECT_EQ(out.rfind("-------------\n"
                      "Initial formula Exist(X)[F(X,Y)]: 4 vars, 2 clauses\n"
                      "    (|X| = 2 , |Y| =  2, 0 variables are missing)\n"
                      "The size of the final formula F*(Y) is  5 clauses \n"
                      "The total number of Y-cubes is 3\n"
                      "---------------\n"
                      "decision making mode of X-variables: \n"
                      "XVAR_LIT_ACTIVITY\n"
                      "decision making mode for Y-variables: \n"
                      "YVAR_LIT_ACTIVITY3\n"
                      "seed_value = 9\n"
                      "Time_limit = 60\n"
                      "--------------\n",
                      0),
            0u)
      << out;
  // Only the label is checked here, not the value after it.
  EXPECT_NE(out.find("\ngcount = "), std::string::npos);
  EXPECT_NE(out.find("\nnum_res_xvars1 = 0\nnum_res_yvars1 = 0\n"), std::string::npos);
}

TEST_F(ResultTrace, CubeAndLiteralPrinters) {
  add({1, -3, -2, 4});
  EXPECT_EQ(printed([&] { q.print_cube1(q.F[0], true); }), "x1 ~y3 ~x2 y4\n");
  EXPECT_EQ(printed([&] { q.print_cube1(CUBE(), false); }), "");
  EXPECT_EQ(printed([&] { q.print_cube(0); }), "Cube 0: x1 ~y3 ~x2 y4\n");
  EXPECT_EQ(printed([&] { q.print_dseq2(CUBE(), 4); }), "() -> {4}\n");
  EXPECT_EQ(printed([&] { q.print_dseq2({-3, 1}, 2); }), "(~y3 x1) -> {2}\n");

  // Index 1 is variable 2. Both x2 and y4 are unassigned, so this count alone makes them print
  // differently: x2(-1) against {y4}.
  q.Act_sgnl_cubes_cnt1[1] = 1;  // x2 is in an active signal cube, y4 in none
  // print_Assgns_cut shows the variables' values, not the cube's literals: -2 prints as x2 without
  // a sign. print_Assgns_cut2 keeps the signs and prints f for a literal that agrees with the
  // assignment, s for one that opposes it. Variable 1 is 1, so 1 gives x1(f,0) and -1 gives
  // ~x1(s,0).
  EXPECT_EQ(printed([&] { q.print_Assgns_cut(q.F[0]); }), "x1(0) ~y3(1) x2(-1) {y4} \n");
  EXPECT_EQ(printed([&] { q.print_Assgns_cut2({1, -3, -1, 3, -2}); }),
            "x1(f,0) ~y3(f,1) ~x1(s,0) y3(s,1) ~x2\n");
  EXPECT_EQ(printed([&] { q.print_Assgns_cut2(CUBE()); }), "\n");
}

TEST_F(ResultTrace, CubeStates) {
  add({1, -3});                           // 0 active
  add({-1}, SATISFIED, false, -1, 0);     // 1 satisfied on a LEFT node
  add({3}, SATISFIED, false, 3, 1);       // 2 satisfied on a RIGHT node
  add({2}, SATISFIED, false, -2, 3);      // 3 satisfied by an unassigned variable
  add({1, 2}, REDUNDANT, true, 0, 1);     // 4 redundant by resolution
  add({-3, 2}, REDUNDANT, false, -3, 1);  // 5 redundant at a branch literal
  add({4}, CNFL_RED);                     // 6
  q.Act_dseqs[5] = {1, -3};
  const char *const texts[] = {"active", "sat_L(0)", "sat_R(1)", "sat_U(3)",
                               "red(1,res)", "red(1,~y3)", "cnfl_red"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(printed([&] { q.print_cube_state0(i); }), texts[i]);

  EXPECT_EQ(printed([&] { q.print_cube_state(0, true); }),
            "cube 0: x1 ~y3 is in state active\n    Cube_info[0].signal = 0\n");
  EXPECT_EQ(printed([&] { q.print_cube_state(4, false); }),
            "cube 4: x1 x2 is in state red(1,res)\n"
            "    Cube_info[4].signal = 1\n    Cube_info[4].depth=-1\n");
  EXPECT_EQ(printed([&] { q.print_cube_state(5, true); }),
            "cube 5: ~y3 x2 is in state red(1,~y3)\n    Cube_info[5].signal = 0\n"
            "(x1 ~y3) -> {5}\n");
  // Seven cubes were added, so 7 is one past the last number and must print nothing.
  EXPECT_EQ(printed([&] { q.print_cube_state(7, true); }), "");
  EXPECT_EQ(printed([&] { q.print_sgnl_status(4, false, 0); }), "Cube_info[4].signal = 1\n");

  // Set after add(), so the cube keeps depth 5. Neither signal cube, 4 or 6, is in the active
  // state, hence the bare heading for true and both cubes for false.
  q.Cube_info[6].signal = 1;
  EXPECT_EQ(printed([&] { q.print_sgnl_cubes(true); }), "Current active signal cubes: \n");
  EXPECT_EQ(printed([&] { q.print_sgnl_cubes(false); }),
            "Current signal cubes: \n"
            "F[4]: x1(f,0) x2\n"
            "cube 4: x1 x2 is in state red(1,res)\n"
            "    Cube_info[4].signal = 1\n    Cube_info[4].depth=-1\n"
            "F[6]: y4\n"
            "cube 6: y4 is in state cnfl_red\n"
            "    Cube_info[6].signal = 1\n    Cube_info[6].depth=5\n");
}

TEST_F(ResultTrace, SearchStateLines) {
  struct Case {
    AlgState state;
    bool yvar_mode;
    std::string text;
  };
  const Case cases[] = {
      {BACKTRACKING, false, "BACKTRACKING to node n(~y3,RIGHT) at depth 1"},
      {BCP, false, "BCP at depth 1"},
      {BCP_CNFL, false, "BCP_CNFL at depth 1"},
      {BPE, false, "BPE for variable y3(0,1) at depth 1       (left_ecube = 5, right_ecube = -1)"},
      {DECISION_MAKING, true, "Yvar DECISION_MAKING at depth 1"},
      {DECISION_MAKING, false, "Xvar DECISION_MAKING at depth 1"},
      {FINISH, false, "FINISH"},
      {RESOURCE_EXCEEDED, false, "RESOURCE_EXCEEDED"},
  };
  for (const Case &c : cases) {
    q.alg_state = c.state;
    q.yvar_mode = c.yvar_mode;
    EXPECT_EQ(printed([&] { q.print_alg_state(false); }), "State: " + c.text + "\n");
  }
  q.alg_state = BACKTRACKING;
  // Tree_path keeps both nodes; curr_depth alone selects the one that is printed.
  q.curr_depth = 0;
  EXPECT_EQ(printed([&] { q.print_alg_state(true); }),
            "----------------------\nState: BACKTRACKING to node n(x1,LEFT) at depth 0\n");
  q.curr_depth = 1;
  // yvar_mode is still false from the last case of the loop. The argument is the number of leading
  // spaces.
  EXPECT_EQ(printed([&] { q.print_var_mode(2); }), "  XVAR-MODE\n");
  q.yvar_mode = true;
  EXPECT_EQ(printed([&] { q.print_var_mode(0); }), "YVAR-MODE\n");
}

// The left branch time comes from Formula_size of the node's variable and appears only for the
// RIGHT node. left_child_cube is the label printed for left_ecube.
TEST_F(ResultTrace, TreePath) {
  EXPECT_EQ(printed([&] { q.print_tree_path(); }),
            "Tree_path.size() = 2\n"
            "--------------------------node of depth 0\nvar = 1\nlval = 1\nLEFT branch\n"
            "left_child_cube = -1\nright_ecube = -1\n"
            "--------------------------node of depth 1\nvar = 3\nlval = 0\nRIGHT branch\n"
            "left branch time is 7\nleft_child_cube = 5\nright_ecube = -1\n");
}

}  // namespace

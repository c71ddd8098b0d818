// The engine's behaviour in lunsk+: decisions taken from a boundary point,
// the decision on a single active signal cube, the local-search setup and
// the printers only lunsk+ has.
#include <gtest/gtest.h>

#include <string>

#include "engine/ExQuant.h"
#include "sat/minisat_adapter.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace {

// c0 = (x1 x2 ~x3) with y4, y5, y6 free. Every quantified literal has a
// partner that clashes with it alone, so no cube is blocked initially:
// x1 has c1 and c2, x2 has c3, ~x3 has c4.
const DNF kFormula = {{1, 2, -3}, {-1, 4}, {-1, 5}, {-2, 6}, {3, 6}};

class EngineLunsk : public ::testing::Test {
 protected:
  void SetUp() override {
    run_as(Program::LUNSK, q);
    gcount = 0;
    q.F = kFormula;
    q.num_vars = 6;
    q.Yvars = {4, 5, 6};
    q.Target_cubes = {0};
    q.init_solver_state();
    ::testing::internal::CaptureStdout();
    const bool solved = q.init();
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(solved);
  }

  template <class F>
  std::string output_of(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
  }

  ExQuant q;
};

TEST_F(EngineLunsk, RunInitializationLeavesNoSignalCube) {
  EXPECT_EQ(q.Is_xvar, (std::vector<char>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(q.Init_sgnl_cubes, (std::vector<int>{0}));
  EXPECT_EQ(q.Prim_sgnl_cubes.size(), 1u);
  EXPECT_EQ(q.Cube_info[0].prim, 1u);
  for (const CubeInfo &info : q.Cube_info) EXPECT_EQ(info.signal, 0u);
  for (const CubeInfo &info : q.Cube_info) EXPECT_EQ(info.state, ACTIVE);
  EXPECT_EQ(q.num_act_sgnl_cubes, 1);  // the target count, before any local search
}

TEST_F(EngineLunsk, TheTargetBecomesTheOnlySignalCube) {
  q.init_sgnl_cubes(0);
  EXPECT_EQ(q.Cube_info[0].signal, 1u);
  EXPECT_EQ(q.Cube_info[0].depth, -1);
  EXPECT_EQ(q.num_act_sgnl_cubes, 1);
  EXPECT_EQ(q.num_sgnl_cubes, 1);
  EXPECT_EQ(q.num_sgnl_xvars, 3);
  EXPECT_EQ(q.num_sgnl_yvars, 0);
  EXPECT_EQ(q.Act_sgnl_cubes_cnt1[0], 1);
  EXPECT_EQ(q.Act_sgnl_cubes_cnt0[2], 1);
}

TEST_F(EngineLunsk, FreeVariablesAreDecidedFromTheFrontOfYas) {
  // y4 is already assigned: its entry is dropped. The point's value -5
  // reaches the engine as 5.
  q.Var_state[3].val = 1;
  q.Yas = {4, -5, 6};
  EXPECT_EQ(q.find_bp_assgn(), 5);
  EXPECT_EQ(q.Yas.size(), 1u);
  EXPECT_EQ(q.find_bp_assgn(), -6);
  EXPECT_TRUE(q.Yas.empty());
  EXPECT_EXIT(q.find_bp_assgn(), ::testing::ExitedWithCode(100), "");
}

TEST_F(EngineLunsk, AYDecisionComesFromYasWhateverTheHeuristic) {
  q.yvar_dec_mode = YVAR_RAND;
  q.Yas = {-4, 5, 6};
  EXPECT_EQ(q.dec_making_state_yvar(), BCP);
  EXPECT_EQ(q.Impl_queue, (std::vector<int>{-1, 4}));
  EXPECT_EQ(q.num_ydecs, 1);
}

TEST_F(EngineLunsk, OneActiveSignalCubeIsSatisfiedByItsMostPropagatingLiteral) {
  q.init_sgnl_cubes(0);
  // ~x1 occurs in two cubes, ~x2 and x3 in one each: x1 is set so that
  // c0 is satisfied and c1, c2 lose a free literal.
  EXPECT_EQ(q.find_act_sgnl_cube(), 0);
  EXPECT_EQ(q.find_max_propag(), -1);
  EXPECT_EQ(q.find_sgnl_xvar_assgn(), -1);
}

TEST_F(EngineLunsk, TraceOfVariablesAndProtection) {
  q.init_sgnl_cubes(0);
  EXPECT_EQ(output_of([&] { q.print_ping_row(0); }), "Cubes protecting cube 0: C1, C3, C4\n");
  EXPECT_EQ(output_of([&] { q.print_ping_row(1); }), "Cubes protecting cube 1: C0, *\n");
  EXPECT_EQ(output_of([&] { q.print_ping(); }), "\nARRAY Ping:\nCubes protecting cube 0: C1, C3, C4\n");
  EXPECT_EQ(output_of([&] { q.print_var_state(1); }), "(x1 non-red unass xvar)  ");
  EXPECT_EQ(output_of([&] { q.print_var_state(5); }), "(y5 red unass yvar)  ");
  // A decision x2 = 0 on the left branch, then y6 = 1 implied by c3.
  q.create_node(-1, -2);
  q.create_node(3, 6);
  EXPECT_EQ(output_of([&] { q.print_var_state(2); }), "(x2 non-red depth=0 val=0 br=LEFT (true) xvar)  ");
  EXPECT_EQ(output_of([&] { q.print_var_state(6); }), "(y6 red depth=1 val=1 br=RIGHT(l-false,r-true) yvar)  ");
  EXPECT_EQ(output_of([&] { q.print_var(1, true); }), "~x2");
  EXPECT_EQ(output_of([&] { q.print_var(1, false); }), "x2");
  EXPECT_EQ(output_of([&] { q.print_assgn_vars(); }), "~x2 y6\n");
  EXPECT_EQ(output_of([&] { q.print_all_var_assgns(); }), "x1(-1) ~x2(0) x3(-1) {y4} {y5} y6(1) \n");
}

TEST_F(EngineLunsk, TreeOfFreeVariablesIsTakenDown) {
  q.create_node(-1, 4);
  q.create_node(-1, -5);
  q.Sat_cubes[1] = {2};
  q.delete_tree();
  EXPECT_EQ(q.curr_depth, -1);
  EXPECT_TRUE(q.Tree_path.empty());
  EXPECT_FALSE(q.assigned(4));
  EXPECT_FALSE(q.assigned(5));
  EXPECT_TRUE(q.Sat_cubes[1].empty());
}

TEST_F(EngineLunsk, ANodeOfAQuantifiedVariableBreaksTheLocalSearchReset) {
  q.create_node(-1, 4);
  q.create_node(-1, 1);
  EXPECT_EXIT(q.delete_tree(), ::testing::ExitedWithCode(100), "");
}

}  // namespace

// Decisions, unit-cube hand-over and propagation of the search engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/ExQuant.h"
#include "tests/engine_fixture.h"

namespace {

using engine_test::Problem;

void load(ExQuant &q, const Problem &p) {
  engine_test::fill(q, p);
  q.initialize();
}

// Gives variable v a value without a node: enough for the heuristics and
// the unit-cube scans, which only read values.
void set_value(ExQuant &q, int lit) {
  q.Var_state[abs(lit) - 1].val = lit > 0 ? 1 : 0;
  if (q.is_xvar(abs(lit)))
    ++q.num_assgn_xvars;
  else
    ++q.num_assgn_yvars;
}

std::vector<int> pair_list(int cube, int lit) { return {cube, lit}; }

// ------------------------------------------------------------ heuristics

// x1..x3 quantified, y4..y6 free; every variable in the one target clause.
const Problem kSixVars{6, {{1, 2, 3, 4, 5, 6}}, {4, 5, 6}, {0}};

using Counts = std::vector<std::pair<int, std::array<int, 2>>>;  // var -> (negative, positive)

struct HeuristicCase {
  std::string name;
  int (ExQuant::*heuristic)();
  Counts sgnl;      // Act_sgnl_cubes_cnt0/1; unlisted variables get 0
  Counts activity;  // Lit_activity0/1; unlisted variables get 0
  std::vector<int> assigned;
  int expected;
};

TEST(DecisionHeuristics, ScoresTiesAndPolarity) {
  const std::vector<HeuristicCase> cases = {
      {"signal X: tie goes to the first, the larger group is satisfied", &ExQuant::find_sgnl_xvar_assgn,
       {{2, {2, 1}}, {3, {1, 2}}}, {}, {}, 2},
      {"signal X: equal counts give -v", &ExQuant::find_sgnl_xvar_assgn, {{1, {1, 1}}}, {}, {}, -1},
      {"signal X: an assigned variable is skipped", &ExQuant::find_sgnl_xvar_assgn,
       {{1, {1, 0}}, {2, {5, 5}}, {3, {0, 2}}}, {}, {2}, -3},
      {"signal X: zero counts are never chosen, even if nothing else is free",
       &ExQuant::find_sgnl_xvar_assgn, {{1, {3, 3}}}, {}, {1}, 0},
      {"signal Y: tie goes to the first, the smaller group is satisfied", &ExQuant::find_yvar_assgn2,
       {{4, {1, 2}}, {5, {2, 1}}}, {}, {}, 4},
      {"signal Y: a zero product loses, equal counts give -v", &ExQuant::find_yvar_assgn2,
       {{4, {3, 0}}, {5, {1, 1}}}, {}, {}, -5},
      {"signal Y: all products 0 give the first free variable", &ExQuant::find_yvar_assgn2, {}, {}, {4}, -5},
      {"activity X: tie goes to the first, the more active literal wins", &ExQuant::find_xvar_assgn2, {},
       {{2, {0, 1}}, {3, {1, 0}}}, {}, 2},
      {"activity X: all activities 0 give no literal", &ExQuant::find_xvar_assgn2, {}, {}, {}, 0},
      {"activity Y (signal vars): all 0 give the first free with -v", &ExQuant::find_yvar_assgn4, {}, {}, {4}, -5},
      {"activity Y (signal vars): product, tie to the first", &ExQuant::find_yvar_assgn4, {},
       {{4, {2, 0}}, {5, {1, 3}}, {6, {3, 1}}}, {}, 5},
      {"activity Y: a one-sided activity scores 0 in the product", &ExQuant::find_yvar_assgn3, {},
       {{4, {0, 3}}, {5, {1, 1}}}, {}, -5},
      {"activity Y: counts raised by one make a one-sided activity count", &ExQuant::find_yvar_assgn5, {},
       {{4, {0, 3}}, {5, {1, 1}}}, {}, 4},
      {"trivial X: first free variable, positive", &ExQuant::triv_xvar_assgn, {}, {}, {1}, 2},
      {"trivial Y: first free variable, positive", &ExQuant::triv_yvar_assgn, {}, {}, {4, 5}, 6},
  };
  for (const HeuristicCase &c : cases) {
    SCOPED_TRACE(c.name);
    ExQuant q;
    load(q, kSixVars);
    q.Act_sgnl_cubes_cnt0.assign(6, 0);
    q.Act_sgnl_cubes_cnt1.assign(6, 0);
    for (const auto &[v, n] : c.sgnl) {
      q.Act_sgnl_cubes_cnt0[v - 1] = n[0];
      q.Act_sgnl_cubes_cnt1[v - 1] = n[1];
    }
    for (const auto &[v, n] : c.activity) {
      q.Lit_activity0[v - 1] = n[0];
      q.Lit_activity1[v - 1] = n[1];
    }
    for (int v : c.assigned) set_value(q, v);
    EXPECT_EQ((q.*c.heuristic)(), c.expected);
  }
}

TEST(DecisionHeuristics, ActiveCubeProductCountsOnlyActiveCubes) {
  // x1: one active cube per polarity; x2: two with -x2, one with x2; x3 only
  // positive occurrences.
  const Problem p{4, {{1, 4}, {-1, 4}, {2, 4}, {-2, 4}, {-2, 3}, {3, 4}}, {4}, {5}};
  ExQuant q;
  load(q, p);
  EXPECT_EQ(q.find_xvar_assgn1(), 2);  // product 2, more active cubes with -x2

  q.Cube_info[3].state = SATISFIED;  // x2 drops to product 1: tie with x1
  EXPECT_EQ(q.find_xvar_assgn1(), -1);

  // No product above 0: the signal counts decide instead.
  q.Cube_info[1].state = REDUNDANT;
  q.Cube_info[4].state = SATISFIED;
  q.Act_sgnl_cubes_cnt0.assign(4, 0);
  q.Act_sgnl_cubes_cnt1.assign(4, 0);
  q.Act_sgnl_cubes_cnt0[2] = 2;
  EXPECT_EQ(q.find_xvar_assgn1(), 3);
}

// A long run of candidates that do not beat the first one ends the scan of
// the activity heuristics; every improvement starts the count again.
TEST(DecisionHeuristics, ActivityScanBounds) {
  struct Heuristic {
    std::string name;
    int (ExQuant::*heuristic)();
    bool yvars;
    int patience;
  };
  const std::vector<Heuristic> heuristics = {
      {"X", &ExQuant::find_xvar_assgn2, false, 100},
      {"Y", &ExQuant::find_yvar_assgn5, true, 20},
  };
  for (const Heuristic &h : heuristics) {
    const int p = h.patience;
    auto run = [&](int misses) { return std::vector<int>(misses, 0); };
    struct Row {
      std::string name;
      std::vector<int> scores;  // activity of the positive literal, in list order
      bool last_wins;
    };
    std::vector<Row> rows = {
        {"gives up after patience+1 misses", {}, false},
        {"still reaches a better one after patience misses", {}, true},
        {"an improvement restarts the count", {}, true},
    };
    auto cat = [](std::vector<int> a, const std::vector<int> &b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    rows[0].scores = cat(cat({1}, run(p + 1)), {9});
    rows[1].scores = cat(cat({1}, run(p)), {9});
    rows[2].scores = cat(cat(cat(cat({1}, run(p)), {2}), run(p)), {9});
    for (const Row &r : rows) {
      SCOPED_TRACE(h.name + ": " + r.name);
      const int n = static_cast<int>(r.scores.size());
      CUBE all_vars;
      for (int v = 1; v <= n + 1; ++v) all_vars.push_back(v);
      Problem prob{n + 1, {all_vars}, {}, {0}};
      if (h.yvars)
        for (int v = 1; v <= n; ++v) prob.yvars.push_back(v);  // x(n+1) keeps the target an X-cube
      ExQuant q;
      load(q, prob);
      for (int v = 1; v <= n; ++v) q.Lit_activity1[v - 1] = r.scores[v - 1];
      EXPECT_EQ((q.*h.heuristic)(), r.last_wins ? n : 1);
    }
  }
}

TEST(DecisionHeuristics, YvarScanStartsWhereTheLastScanFoundAFreeVariable) {
  // y1 is the most active; after a propagation step the scan may skip it.
  struct Row {
    std::string name;
    AlgState prev;
    int scan_start;
    std::vector<int> assigned;
    int expected;
    int new_scan_start;
  };
  const std::vector<Row> rows = {
      {"not after propagation: from the start", DECISION_MAKING, 2, {}, -1, 0},
      {"after propagation: from the stored position", BCP, 2, {}, -3, 2},
      {"the first free position is stored", BCP, 1, {2}, -3, 2},
      {"nothing free from there: a second pass from 0", BCP, 2, {3, 4}, -1, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExQuant q;
    load(q, {5, {{1, 2, 3, 4, 5}}, {1, 2, 3, 4}, {0}});
    q.Lit_activity0[0] = q.Lit_activity1[0] = 9;
    q.Lit_activity0[2] = q.Lit_activity1[2] = 1;
    q.prev_alg_state = r.prev;
    q.yvar_scan_start = r.scan_start;
    for (int v : r.assigned) set_value(q, v);
    EXPECT_EQ(q.find_yvar_assgn3(), r.expected);
    EXPECT_EQ(q.yvar_scan_start, r.new_scan_start);
  }
}

TEST(DecisionHeuristics, RandomPicksAFreeVariableAndStopsWhenNoneIsLeft) {
  ExQuant q;
  load(q, kSixVars);
  for (int v : {1, 3, 4, 5}) set_value(q, v);
  for (long seed = 0; seed < 8; ++seed) {
    srand48(seed);
    EXPECT_EQ(abs(q.rand_xvar_assgn()), 2);
    EXPECT_EQ(abs(q.rand_yvar_assgn()), 6);
  }
  set_value(q, 2);
  set_value(q, 6);
  EXPECT_DEATH(q.rand_xvar_assgn(), "false");
  EXPECT_DEATH(q.rand_yvar_assgn(), "false");
}

// ------------------------------------------------------------ decision states

TEST(DecisionStates, LitActivityFallsBackToSignalCountsAndQueuesTheDecision) {
  struct Row {
    std::string name;
    Counts activity;
    int expected;
  };
  const std::vector<Row> rows = {
      {"all activities 0: the signal heuristic decides", {}, -2},
      {"an active literal decides", {{3, {0, 4}}}, 3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExQuant q;
    load(q, kSixVars);
    q.xvar_dec_mode = XVAR_LIT_ACTIVITY;
    q.yvar_mode = false;
    q.Act_sgnl_cubes_cnt0[1] = 3;  // x2 now has the largest signal score
    q.Act_sgnl_cubes_cnt1[1] = 3;
    for (const auto &[v, n] : r.activity) {
      q.Lit_activity0[v - 1] = n[0];
      q.Lit_activity1[v - 1] = n[1];
    }
    q.Impl_queue = {7, 7};
    q.bcp_mode = 2;
    EXPECT_EQ(q.dec_making_state_xvar(), BCP);
    EXPECT_EQ(q.Impl_queue, pair_list(-1, r.expected));
    EXPECT_EQ(q.bcp_mode, 0);
    EXPECT_EQ(q.num_xdecs, 1);
  }
}

TEST(DecisionStates, XvarSideEndsWithoutSignalVariables) {
  for (bool on_path : {false, true}) {
    SCOPED_TRACE(on_path ? "node on the path" : "empty path");
    ExQuant q;
    load(q, kSixVars);
    q.yvar_mode = false;
    q.num_sgnl_xvars = 0;
    q.num_act_sgnl_cubes = 0;
    if (on_path) {
      q.Tree_path.push_back(Node());
      q.curr_depth = 0;
    }
    EXPECT_EQ(q.dec_making_state_xvar(), on_path ? BACKTRACKING : FINISH);
    EXPECT_TRUE(q.Impl_queue.empty());
    EXPECT_EQ(q.num_xdecs, 0);
  }
}

TEST(DecisionStates, AllYvarsAssignedSwitchesToXvarMode) {
  // x1, x2, x3 quantified, y4, y5 free.
  const Problem p{5, {{1, 4}, {2, 3, 4}, {4, 5}, {1, 5}}, {4, 5}, {1}};
  ExQuant q;
  load(q, p);
  set_value(q, 4);
  set_value(q, 5);
  q.Last_cnfl_cubes = {3, 2, 0};
  EXPECT_EQ(q.dec_making_state_yvar(), DECISION_MAKING);
  EXPECT_FALSE(q.yvar_mode);
  EXPECT_TRUE(q.Impl_queue.empty());
  EXPECT_EQ(q.Unit_xcubes, (std::vector<int>{0, -1, 3, -1}));  // cube 1 still has two free literals
  EXPECT_EQ(q.Last_cnfl_cubes, std::vector<int>{2});
}

TEST(DecisionStates, UnitYcubeFromDerivedCubesIsHandedToPropagation) {
  // y1, y2, y3 free, x4 quantified; y2 is true, so cubes 0 and 1 are unit.
  const Problem p{4, {{1, 2}, {2, 3}, {1, 4}, {1, 3}}, {1, 2, 3}, {2}};
  ExQuant q;
  load(q, p);
  set_value(q, 2);
  q.Unit_ycubes = {1, -2};          // stale: y2 has a value already
  q.Last_cnfl_cubes = {1, 0, 2, 3};  // the newest entry has two free literals
  EXPECT_EQ(q.dec_making_state_yvar(), BCP);
  EXPECT_TRUE(q.Unit_ycubes.empty());
  EXPECT_EQ(q.Impl_queue, pair_list(0, -1));
  EXPECT_EQ(q.bcp_mode, 2);
  ASSERT_EQ(q.curr_depth, 0);
  EXPECT_EQ(q.Tree_path[0].var, 1);
  EXPECT_EQ(q.Tree_path[0].branch, RIGHT);
  EXPECT_EQ(q.Tree_path[0].left_ecube, 0);
  EXPECT_FALSE(q.assigned(1));  // propagation makes the assignment
  EXPECT_EQ(q.Last_cnfl_cubes, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(q.num_ydecs, 0);
}

TEST(DecisionStates, UpdateVarMode) {
  struct Row {
    std::string name;
    int act_sgnl_cubes;
    bool xvar_assigned;
    int node_var;  // 0: empty path
    AlgState state;
    bool yvar_mode_after;
  };
  const std::vector<Row> rows = {
      {"X side done: back to Y mode", 0, false, 4, BACKTRACKING, true},
      {"empty path", 1, false, 0, BACKTRACKING, false},
      {"called from BPE", 1, false, 4, BPE, false},
      {"on an X node", 1, true, 1, BACKTRACKING, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExQuant q;
    load(q, kSixVars);
    q.yvar_mode = false;
    q.num_act_sgnl_cubes = r.act_sgnl_cubes;
    if (r.xvar_assigned) q.num_assgn_xvars = 1;
    if (r.node_var != 0) q.create_node(-1, r.node_var);
    q.alg_state = r.state;
    q.update_var_mode();
    EXPECT_EQ(q.yvar_mode, r.yvar_mode_after);
  }
}

TEST(DecisionStates, UpdateVarModeStopsOnAYNodeWithUnfinishedXSide) {
  ExQuant q;
  load(q, kSixVars);
  q.create_node(-1, 4);
  q.alg_state = BACKTRACKING;
  EXPECT_EXIT(q.update_var_mode(), testing::ExitedWithCode(1), "");
}

// ------------------------------------------------------------ propagation

TEST(Propagation, MakeOneAssignment) {
  // Assigning x1: cube 0 becomes unit (forces -x2), cube 1 keeps two free
  // literals, cube 2 is satisfied; cube 4, when present, is falsified.
  struct Row {
    std::string name;
    bool with_falsified;
  };
  for (const Row &r : {Row{"no conflict", false}, Row{"conflict", true}}) {
    SCOPED_TRACE(r.name);
    Problem p{4, {{1, 2}, {1, 2, 3}, {-1, 3}, {2, 3, 4}}, {4}, {3}};
    if (r.with_falsified) p.F.push_back({1});
    ExQuant q;
    load(q, p);
    q.create_node(-1, 1);
    const int c = q.make_one_assignment(1, q.Lit_cubes1[0], q.Lit_cubes0[0]);
    EXPECT_EQ(q.Impl_queue, pair_list(0, -2));  // pushed before the falsified cube was met
    if (r.with_falsified) {
      EXPECT_EQ(c, 4);
      EXPECT_EQ(q.Cube_info[2].state, ACTIVE);
      EXPECT_TRUE(q.Bcp_check_cubes.empty());
    } else {
      EXPECT_EQ(c, -1);
      EXPECT_EQ(q.Cube_info[2].state, SATISFIED);
      EXPECT_EQ(q.State_lit[2], 1);
      EXPECT_EQ(q.Bcp_check_cubes, std::vector<int>{2});
      EXPECT_EQ(q.Sat_cubes[0], std::vector<int>{2});
    }
    EXPECT_EQ(q.Cube_info[1].state, ACTIVE);
  }
}

// The unit cubes of one kind by their definition, from a scan of all of F:
// active, not empty, exactly one free literal u; the pair is (cube, -u).
std::vector<int> units_by_scan(const ExQuant &q, bool ycubes) {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(q.F.size()); i++) {
    const CUBE &C = q.F[i];
    if (q.Cube_info[i].state != ACTIVE || C.empty()) continue;
    const bool has_x = std::any_of(C.begin(), C.end(), [&](int l) { return q.is_xvar(abs(l)); });
    if (has_x == ycubes) continue;
    std::vector<int> free;
    for (int l : C)
      if (!q.assigned(abs(l))) free.push_back(l);
    if (free.size() != 1) continue;
    out.push_back(i);
    out.push_back(-free[0]);
  }
  return out;
}

TEST(Propagation, UnitCubeQueuesHoldEveryUnitCubeOfTheirKind) {
  // x1 x2 x3 quantified, y4 y5 free; cubes with one X literal, with two, and
  // Y-cubes; two derived cubes join after initialization.
  const Problem p{5, {{1, 4}, {2, 3, 4}, {4, 5}, {1, 5}, {-2, 5}, {3, -4, 5}, {5}}, {4, 5}, {1}};
  struct Row {
    std::string name;
    std::vector<int> assigned;
    int inactive;  // a cube made redundant first, or -1
  };
  const std::vector<Row> rows = {
      {"nothing assigned", {}, -1},
      {"all free variables assigned", {4, -5}, -1},
      {"one free variable assigned", {5}, -1},
      {"an X variable assigned as well", {4, 5, 2}, -1},
      {"two X variables assigned", {-4, 5, 1, -3}, -1},
      {"a unit cube that is not active", {4, 5}, 3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExQuant q;
    load(q, p);
    q.add_cube({-3, 4}, p.num_vars + 1, true);
    q.add_cube({-4}, p.num_vars + 1, true);
    if (r.inactive >= 0) q.Cube_info[r.inactive].state = REDUNDANT;
    for (int lit : r.assigned) set_value(q, lit);
    q.form_unit_xcube_queue();
    q.form_unit_ycube_queue();
    EXPECT_EQ(q.Unit_xcubes, units_by_scan(q, false));
    EXPECT_EQ(q.Unit_ycubes, units_by_scan(q, true));
  }
}

TEST(Propagation, BcpStateAfterADecision) {
  struct PathNode {
    int var;
    int left_ecube;
  };
  struct Row {
    std::string name;
    Problem p;
    bool yvar_mode;
    int decision;
    AlgState result;
    std::vector<PathNode> path;
    int empty_cube;
    int cnfls;
  };
  const std::vector<Row> rows = {
      // Both cubes force -x2; the pair pushed last (cube 1) is assigned first
      // and satisfies cube 0, whose pair is then dropped.
      {"a waiting pair whose cube got satisfied is dropped", {4, {{1, 2}, {2, 1}, {3, 4}}, {}, {2}}, false, 1,
       DECISION_MAKING, {{1, -1}, {2, 1}}, -1, 0},
      // Cube 1 forces x2 first, which falsifies cube 0.
      {"opposite units: the other unit cube is falsified", {4, {{1, 2}, {1, -2}, {3, 4}}, {}, {2}}, false, 1,
       BCP_CNFL, {{1, -1}, {2, 1}}, 0, 1},
      {"Y mode leaves X units alone", {5, {{5, 1}, {3, 4, 1}}, {5}, {1}}, true, 5, DECISION_MAKING, {{5, -1}},
       -1, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExQuant q;
    load(q, r.p);
    q.yvar_mode = r.yvar_mode;
    q.empty_cube_index = -1;
    q.queue_decision(r.decision);
    EXPECT_EQ(q.bcp_state(), r.result);
    EXPECT_TRUE(q.Impl_queue.empty());
    ASSERT_EQ(q.Tree_path.size(), r.path.size());
    for (size_t d = 0; d < r.path.size(); ++d) {
      EXPECT_EQ(q.Tree_path[d].var, r.path[d].var);
      EXPECT_EQ(q.Tree_path[d].left_ecube, r.path[d].left_ecube);
    }
    EXPECT_EQ(q.num_assgn_xvars + q.num_assgn_yvars, static_cast<int>(r.path.size()));
    EXPECT_EQ(q.empty_cube_index, r.empty_cube);
    EXPECT_EQ(q.num_cnfls, r.cnfls);
  }
}

}  // namespace

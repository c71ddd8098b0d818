// The trace of whole lunsk+ runs: every line of verbose runs on two tiny
// problems, derived by hand, and the step window of the options G and g.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

using test_support::ChildRun;
using test_support::lines_of;
using test_support::slurp;

const char *const kRule = "----------------------";
const char *const kTimeLine = "total time is <time> sec.";

class LunskTrace : public test_support::ScratchDir {
 protected:
  struct Run {
    int status = -1;
    std::vector<std::string> lines;  // standard output, the run time masked
  };

  void fixture(const std::string &name) {
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      std::filesystem::copy_file(std::filesystem::path(FIXTURE_DIR) / (name + ext), dir / (std::string("f") + ext));
  }

  Run run(const std::vector<std::string> &options) {
    std::vector<std::string> args{"f"};
    args.insert(args.end(), options.begin(), options.end());
    const ChildRun child = test_support::run_child(LUNSK_BIN, dir, args, dir / "run.out", "/dev/null");
    Run r;
    r.status = test_support::shell_status(child);
    static const std::regex time_re("total time is [0-9]+\\.[0-9][0-9] sec\\.");
    for (const std::string &line : lines_of(slurp(dir / "run.out")))
      r.lines.push_back(std::regex_match(line, time_re) ? kTimeLine : line);
    std::filesystem::remove(dir / "run.out");
    return r;
  }
};

// The closing lines of a run without conflicts, joins or X decisions: the
// two point counts, the solver state, the statistics and the verdict.
struct Closing {
  int removable, unremovable;
  const char *blocked_share;
  int ydecs, blocked, dseqs;
};

std::vector<std::string> closing_lines(const Closing &c) {
  const std::string blocked = std::to_string(c.blocked);
  return {"#removable boundary points " + std::to_string(c.removable),
          "#unremovable boundary points " + std::to_string(c.unremovable),
          "decision making mode of X-variables: ",
          "XVAR_MAX_ACT_SGNL_CUBES",
          "decision making mode of Y-variables: ",
          "YVAR_LIT_ACTIVITY5",
          "seed_value = 0",
          "Time_limit = 1000000",
          "total number of  conflicts = 0",
          std::string("the share of blocked cubes found at level -1 is ") + c.blocked_share + "%",
          "total number of non-conflict nodes of the search tree is 0",
          "total number of hybrid nodes is 0",
          "total number of  decisions on Y-vars is " + std::to_string(c.ydecs),
          "total number of  decisions on X-vars is 0",
          "total number of resolutions of clauses = 0",
          "total number of D-sequents of forward (backward) blocked cubes = " + blocked + " (0)",
          "total number of D-sequents produced by resolving other D-sequents = 0",
          "total number of left branch S-sequents built explicitly 0",
          "total number of D-sequents = " + std::to_string(c.dseqs),
          "the sum of  blocked cube D-seqs, S-seqs, lifed D-seqs and resovlents = " + blocked,
          "total number of S-sequents = 0",
          "total number of falsified cube sequents = 0",
          "number D-sequents produced by resolving out X_variables = 0",
          "number D-sequents produced by resolving out Y-variables = 0",
          "maximum number of signal cubes = 1",
          kTimeLine,
          "successful termination"};
}

// The run initialization with one target clause, F[0], nothing blocked,
// and the heading of its proof.
std::vector<std::string> proof_start(const std::string &target) {
  return {"the number of initial ycubes is  0",
          "assign_init_prot_cubes",
          "num_act_sgnl_cubes = 1",
          "================",
          "proving redundancy of F[0]",
          target,
          "gcount = 0",
          "================"};
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Exists x1 [(x1 y2)(~x1 y2)] is y2. Both X literals are protected, so the
// target is proved. Its only boundary point has x1 = y2 = 0, and y2 = 0
// extends to no model of F: the whole-formula solver blames y2 and (y2)
// joins the result; then no boundary point is left. No local search runs.
TEST_F(LunskTrace, RemovablePointTracesOnlyTheSolutionCube) {
  test_support::write_problem(dir, "f", "p cnf 2 2\n1 2 0\n-1 2 0\n", "2\n", "0\n");
  const Run r = run({"v"});
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> point = {"adding a solution cube: y2"};
  EXPECT_EQ(r.lines, concat(concat(proof_start("x1 y2"), point), closing_lines({1, 0, "0.0", 0, 0, 0})));
  EXPECT_EQ(slurp(dir / "f.res.cnf"), "p cnf 2 1\n2 0\n");
}

// Target (~x1), with (y2 x1) (~x1 y2), free y2. Nothing is blocked at the
// start ((~x1) and (~x1 y2) are protected by (y2 x1), which is protected by
// (~x1)). The only boundary point is x1 = 1, y2 = 1, and y2 = 1 extends to
// a model (x1 = 0): a local search runs. It decides the complement of the
// point's y2, ~y2, which satisfies cubes 1 and 2; the target loses its
// protector and is blocked at ~x1 with the D-sequent (~y2) at depth 0, the
// first D-sequent of the run. No X variable is left in an active signal
// cube, so the X side finishes at once. The blocking clause is (~y2); the
// reset makes the target active again and finds nothing blocked. With (~y2)
// the proof solver has no boundary point left: H is empty.
TEST_F(LunskTrace, UnremovablePointTracesTheLocalSearchAndTheReset) {
  test_support::write_problem(dir, "f", "p cnf 2 3\n-1 0\n2 1 0\n-1 2 0\n", "2\n", "0\n");
  const Run r = run({"v"});
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> point = {
      "blocking clause",
      "calling DS-KEMVO",
      kRule,
      "State: Yvar DECISION_MAKING at depth -1",
      "gcount = 0",
      "    making  assignment ~y2",
      kRule,
      "State: BCP at depth -1",
      "gcount = 1",
      "    BCP: making assignment ~y2 at depth 0",
      "Confirming signal cubes: ",
      "number of D-sequents = 1",
      "   number of ycubes = 0",
      kRule,
      "State: Yvar DECISION_MAKING at depth 0",
      "gcount = 2",
      "Yvars.size() = 1",
      "num_assgn_yvars = 1",
      "num_assgn_xvars = 0",
      "~y2",
      "{x1} ~y2(0) ",
      kRule,
      "State: Xvar DECISION_MAKING at depth 0",
      "gcount = 3",
      "dec_making_state_xvar",
      "dec_making: here",
      "num_assgn_xvars = 0",
      kRule,
      "State: FINISH",
      "gcount = 4",
      "form_blocking_clause",
      "Prim_sgnl_cubes-> 0 ",
      "B-> ~y2",
      "cube_ind = 0",
      "cube 0: ~x1",
      " is in state red(0,~x1)",
      "    Cube_info[0].signal = 1",
      "    Cube_info[0].depth=-1",
      "(~y2) -> {0}",
      "Red_cube_depth[0] = 0",
      "Current signal cubes: ",
      "F[0]: ~x1",
      "cube 0: ~x1",
      " is in state active",
      "    Cube_info[0].signal = 1",
      "    Cube_info[0].depth=-1",
      "assign_init_prot_cubes",
      "num_act_sgnl_cubes = 1",
      "solved = 0",
  };
  // One of three cubes blocked at the last initial protection (the reset's).
  EXPECT_EQ(r.lines, concat(concat(proof_start("~x1"), point), closing_lines({0, 1, "33.3", 1, 1, 2})));
  EXPECT_EQ(slurp(dir / "f.res.cnf"), "p cnf 2 0\n");
}

// One traced step of the local search: its counter and whether it carries
// the star of the window's start.
struct Step {
  long gcount;
  bool starred;
};

std::vector<Step> traced_steps(const std::vector<std::string> &lines) {
  static const std::regex count_re("(\\*?)gcount = ([0-9]+)");
  std::vector<Step> steps;
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    std::smatch m;
    if (lines[i] != kRule || !std::regex_match(lines[i + 2], m, count_re)) continue;
    steps.push_back({std::stol(m[2]), m[1] == "*"});
  }
  return steps;
}

// The fixture's single local search runs the steps 0 to 21. lunsk+ opens
// the window of g rng steps before gcnt; 'v' keeps the trace on until then.
// The trace of the blocking clause follows the search when the window is
// still open at its end.
TEST_F(LunskTrace, OptionsGAndgOpenAWindowAroundTheStart) {
  struct Case {
    std::vector<std::string> opts;
    long first, last;  // traced steps; first > last for none
    long star;         // -1 for none
    bool blocking_traced;
  };
  const Case cases[] = {
      {{"G5"}, 5, 21, 5, true},
      {{"g", "5", "2"}, 3, 7, 5, false},
      {{"g", "1", "3"}, 0, 4, 1, false},
      {{"g", "20", "5"}, 15, 21, 20, true},
      {{"G50"}, 1, 0, -1, false},
      {{"v", "G5"}, 0, 21, 5, true},
      {{"v", "g", "10", "2"}, 0, 12, 10, false},
  };
  fixture("unremovable");
  for (const Case &c : cases) {
    const std::string label = test_support::options_label(c.opts);
    const Run r = run(c.opts);
    ASSERT_EQ(r.status, 0) << label;
    test_support::expect_window(traced_steps(r.lines), c.first, c.last, c.star, label);
    const bool blocking = std::find(r.lines.begin(), r.lines.end(), "form_blocking_clause") != r.lines.end();
    EXPECT_EQ(blocking, c.blocking_traced) << label;
  }
}

}  // namespace

// The step trace of kemvo: the state lines of whole runs, the step window of
// the options G and g, and that tracing never changes the result.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ExQuant.h"
#include "tests/random_problems.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::lines_of;
using test_support::slurp;

const char *const kRule = "----------------------";

struct Outcome {
  int status = -1;
  std::string out;
};

// One traced step of the search loop as printed: its state text and counter.
struct Step {
  std::string state;
  long gcount = -1;
  bool starred = false;
};

class Trace : public test_support::ScratchDir {
 protected:
  void problem(const std::string &root, const std::string &cnf, const std::string &yvars,
               const std::string &targets) {
    test_support::write_problem(dir, root, cnf, yvars, targets);
  }
  void fixture(const std::string &name) {
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      fs::copy_file(fs::path(FIXTURE_DIR) / "cli" / (name + ext), dir / (name + ext),
                    fs::copy_options::overwrite_existing);
  }

  Outcome run(const std::vector<std::string> &args) {
    const fs::path out = dir / "stdout.log";
    Outcome r;
    r.status = test_support::shell_status(test_support::run_child(KEMVO_BIN, dir, args, out, "/dev/null"));
    r.out = slurp(out);
    fs::remove(out);
    return r;
  }
};

// The lines between the start of the search and the closing message.
std::vector<std::string> search_lines(const std::string &out) {
  const std::vector<std::string> all = lines_of(out);
  std::vector<std::string> part;
  bool inside = false;
  for (const std::string &line : all) {
    if (line == "successful termination" || line == "not finished") break;
    if (inside) part.push_back(line);
    if (line == "STARTING DS_KEMVO") inside = true;
  }
  return part;
}

// Every traced step is a rule, a state line and a counter line; the state
// text must have one of the forms of the search states. Other lines of the
// search (progress counters) are skipped.
std::vector<Step> parse_steps(const std::vector<std::string> &lines) {
  static const std::regex state_re(
      "State: (BACKTRACKING to node n\\(~?[xy][0-9]+,(LEFT|RIGHT)\\) at depth [0-9]+"
      "|BCP at depth -?[0-9]+|BCP_CNFL at depth -?[0-9]+"
      "|BPE for variable [xy][0-9]+\\((0,1|1,0)\\) at depth [0-9]+"
      "       \\(left_ecube = -?[0-9]+, right_ecube = -?[0-9]+\\)"
      "|(Yvar|Xvar) DECISION_MAKING at depth -?[0-9]+|FINISH|RESOURCE_EXCEEDED)");
  static const std::regex count_re("(\\*?)gcount = ([0-9]+)");
  std::vector<Step> steps;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != kRule) continue;
    if (i + 2 >= lines.size()) {
      ADD_FAILURE() << "a rule without its step";
      break;
    }
    std::smatch m;
    EXPECT_TRUE(std::regex_match(lines[i + 1], state_re)) << lines[i + 1];
    EXPECT_TRUE(std::regex_match(lines[i + 2], m, count_re)) << lines[i + 2];
    if (m.empty()) continue;
    steps.push_back({lines[i + 1].substr(7), std::stol(m[2]), m[1] == "*"});
    i += 2;
  }
  return steps;
}

// Variable 2 is free, 1 quantified; the target is (x1 y2). Deciding ~y2
// satisfies both cubes, so the X side has nothing to do and the search
// backtracks to flip y2. Under y2 the decision on x1 empties (x1 y2) or
// (~x1 y2); their resolvent (y2) becomes cube 2, the right empty cube of the
// node of y2, and joining its branches finishes the search.
TEST_F(Trace, GoldenTraceOfASmallSearch) {
  problem("f", "p cnf 2 2\n1 2 0\n-1 2 0\n", "2\n", "0\n");
  const Outcome r = run({"f", "v"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> states = {
      "Yvar DECISION_MAKING at depth -1",
      "BCP at depth -1",
      "Yvar DECISION_MAKING at depth 0",
      "Xvar DECISION_MAKING at depth 0",
      "BACKTRACKING to node n(~y2,LEFT) at depth 0",
      "BCP at depth 0",
      "Yvar DECISION_MAKING at depth 0",
      "Xvar DECISION_MAKING at depth 0",
      "BCP at depth 1",
      "BCP_CNFL at depth 1",
      "BPE for variable y2(0,1) at depth 0       (left_ecube = -1, right_ecube = 2)",
      "FINISH",
  };
  std::vector<std::string> expected = {"the number of initial Y-cubes is  0"};
  for (size_t g = 0; g < states.size(); ++g) {
    expected.push_back(kRule);
    expected.push_back("State: " + states[g]);
    expected.push_back("gcount = " + std::to_string(g));
    if (g == 1) {  // the first D-sequent reports the counters
      expected.push_back("number of D-sequents = 1");
      expected.push_back("   number of Y-cubes = 0");
    }
  }
  expected.push_back("form_result");
  EXPECT_EQ(search_lines(r.out), expected);
  EXPECT_EQ(slurp(dir / "f.res.cnf"), "p cnf 2 1\n2 0\n");
}

// A longer search: every step is traced in order, from 0 up to the FINISH
// step, and the closing statistics count one step more.
TEST_F(Trace, EveryStepOfALongerSearchHasTheStateFormat) {
  fixture("search");
  const Outcome r = run({"search", "v"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Step> steps = parse_steps(search_lines(r.out));
  ASSERT_FALSE(steps.empty());
  for (size_t g = 0; g < steps.size(); ++g) {
    EXPECT_EQ(steps[g].gcount, static_cast<long>(g));
    EXPECT_FALSE(steps[g].starred);
  }
  EXPECT_EQ(steps.back().state, "FINISH");
  const std::regex backtrack_re("BACKTRACKING .*");
  const bool has_backtrack = std::any_of(steps.begin(), steps.end(), [&](const Step &s) {
    return std::regex_match(s.state, backtrack_re);
  });
  EXPECT_TRUE(has_backtrack);
  EXPECT_EQ(search_lines(r.out).back(), "form_result");
  const std::string total = "\ngcount = " + std::to_string(steps.size()) + "\n";
  EXPECT_NE(r.out.find(total), std::string::npos);
}

// The window of G and g on the search fixture (its steps run from 0 to
// 210): which steps are traced, which carries the star, and whether the
// trace is still on when the result is formed.
TEST_F(Trace, OptionsGAndgOpenAndCloseTheWindow) {
  struct Case {
    std::vector<std::string> opts;
    long first, last;  // traced steps; first > last for none
    long star;         // -1 for none
    bool form_result;
  };
  const Case cases[] = {
      {{"G100"}, 100, 210, 100, true},
      {{"g", "100", "5"}, 100, 105, 100, false},
      {{"v", "g", "3", "4"}, 0, 7, 3, false},  // v keeps it on until the window
      {{"v", "G5"}, 0, 210, 5, true},
      {{"g", "0", "2"}, 0, 2, 0, false},
      {{"G500"}, 1, 0, -1, false},  // beyond the last step
      {{"g", "205", "100"}, 205, 210, 205, true},
  };
  fixture("search");
  for (const Case &c : cases) {
    std::vector<std::string> args{"search"};
    args.insert(args.end(), c.opts.begin(), c.opts.end());
    const std::string label = test_support::options_label(c.opts);
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << label << r.out;
    const std::vector<std::string> lines = search_lines(r.out);
    test_support::expect_window(parse_steps(lines), c.first, c.last, c.star, label);
    const bool formed = !lines.empty() && lines.back() == "form_result";
    EXPECT_EQ(formed, c.form_result) << label;
  }
}

// The output with the step lines, the trace of the result formation and the
// run time taken out.
std::vector<std::string> without_trace(const std::string &out) {
  const std::vector<std::string> lines = lines_of(out);
  std::vector<std::string> rest;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kRule) {
      i += 2;
      continue;
    }
    if (lines[i] != "form_result" && lines[i].rfind("total time is ", 0) != 0) rest.push_back(lines[i]);
  }
  return rest;
}

// Tracing only prints: the result file and the exit status stay the same.
TEST_F(Trace, TracedRunWritesTheSameResult) {
  int traced_searches = 0;
  for (uint64_t seed = 1; seed <= 25; ++seed) {
    std::string error;
    ASSERT_TRUE(pqe_gen::write_problem((dir / "r").string(), pqe_gen::random_problem(seed), "", error))
        << error;
    const Outcome plain = run({"r", "S3"});
    const std::string plain_res = slurp(dir / "r.res.cnf");
    fs::remove(dir / "r.res.cnf");
    const Outcome traced = run({"r", "S3", "v"});
    EXPECT_EQ(traced.status, plain.status) << "seed " << seed;
    EXPECT_EQ(slurp(dir / "r.res.cnf"), plain_res) << "seed " << seed;
    EXPECT_EQ(without_trace(traced.out), without_trace(plain.out)) << "seed " << seed;
    EXPECT_EQ(plain.out.find(kRule), std::string::npos) << "seed " << seed;
    if (!parse_steps(search_lines(traced.out)).empty()) ++traced_searches;
  }
  EXPECT_GT(traced_searches, 0) << "no sample reached the search loop";
}

std::string printed(const std::function<void()> &f) {
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The node at the current depth in all eight forms of the backtracking line
// and both forms of the join line: the kind and value of its variable and
// its branch.
TEST(TraceStateLine, BacktrackingAndJoinFormsOfTheCurrentNode) {
  struct Case {
    bool xvar;
    int val;
    Branch branch;
    std::string backtracking, bpe;
  };
  const Case cases[] = {
      {true, 1, LEFT, "n(x3,LEFT)", "x3(1,0)"},     {true, 0, LEFT, "n(~x3,LEFT)", "x3(0,1)"},
      {true, 1, RIGHT, "n(x3,RIGHT)", "x3(0,1)"},   {true, 0, RIGHT, "n(~x3,RIGHT)", "x3(1,0)"},
      {false, 1, LEFT, "n(y3,LEFT)", "y3(1,0)"},    {false, 0, LEFT, "n(~y3,LEFT)", "y3(0,1)"},
      {false, 1, RIGHT, "n(y3,RIGHT)", "y3(0,1)"},  {false, 0, RIGHT, "n(~y3,RIGHT)", "y3(1,0)"},
  };
  for (const Case &c : cases) {
    ExQuant q;
    q.num_vars = 3;
    for (int v = 1; v <= 3; ++v) {
      VarState s{};
      s.val = 2;
      s.xvar = v == 3 ? c.xvar : 1;
      q.Var_state.push_back(s);
    }
    q.Var_state[2].val = c.val;
    // On the LEFT branch the value is the left one; on the RIGHT it is flipped.
    Node n;
    n.var = 3;
    n.lval = (c.val == 1) == (c.branch == LEFT);
    n.branch = c.branch;
    n.left_ecube = c.branch == RIGHT ? 4 : -1;
    n.right_ecube = -1;
    q.Tree_path = {Node(), n};
    q.Tree_path[0].var = 1;
    q.curr_depth = 1;
    q.alg_state = BACKTRACKING;
    EXPECT_EQ(printed([&] { q.print_alg_state(false); }),
              "State: BACKTRACKING to node " + c.backtracking + " at depth 1\n");
    q.alg_state = BPE;
    EXPECT_EQ(printed([&] { q.print_alg_state(false); }),
              "State: BPE for variable " + c.bpe + " at depth 1       (left_ecube = " +
                  std::to_string(n.left_ecube) + ", right_ecube = -1)\n");
  }
}

}  // namespace

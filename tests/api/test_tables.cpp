// Driven by the library's own lists of strategies and settings: every
// strategy's name round-trips through the command line, C and C++; each
// setting reaches what it governs; bad settings are refused with the same
// words by every door; the usage text and the man page list exactly the
// strategies and the default portfolio. Results are judged by the
// truth-table checker.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pqe/pqe.h"
#include "pqe/pqe.hpp"
#include "tests/pqe_check.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::contains;

// Simplification leaves it to the strategies, and each finishes it at once.
const std::string kSmall = EXAMPLES_DIR "/miter";
// bdd needs more than its smallest node budget for it (the smaller
// problems fit in any budget).
const std::string kMul4 = BENCH_DIR "/equiv/mul4";

struct Outcome {
  int status = -1;
  std::string out, err;
};

class StrategyTables : public test_support::ScratchDir {
 protected:
  Outcome solve_cli(const std::vector<std::string> &args) {
    const test_support::ChildRun r =
        test_support::run_child(PQE_SOLVE_BIN, dir, args, dir / "out.log", dir / "err.log", 300);
    return {test_support::shell_status(r), test_support::slurp(dir / "out.log"),
            test_support::slurp(dir / "err.log")};
  }

  void expect_correct(const std::string &root, const std::string &result, const std::string &label) {
    pqe_check::Problem p;
    std::string error;
    ASSERT_TRUE(pqe_check::read_problem(root, p, error)) << error;
    const pqe_check::Verdict v = pqe_check::check_result_file(p, result);
    EXPECT_TRUE(v.ok) << label << ": " << v.reason;
  }
};

std::string default_list() {
  std::string list;
  for (const pqe::StrategyInfo &s : pqe::list_strategies())
    if (s.in_default) list += (list.empty() ? "" : ",") + s.name;
  return list;
}

TEST_F(StrategyTables, EveryStrategyRoundTripsThroughEachDoor) {
  std::string all;
  for (const pqe::StrategyInfo &s : pqe::list_strategies()) {
    all += (all.empty() ? "" : ",") + s.name;
    pqe::Strategy back;
    ASSERT_TRUE(pqe::strategy_of_name(s.name, back)) << s.name;
    EXPECT_EQ(back, s.id) << s.name;
    EXPECT_EQ(pqe::strategy_name(s.id), s.name);

    // Command line: the strategy alone wins, and its H is right.
    const Outcome r = solve_cli({kSmall, "-s", s.name, "-o", (dir / "h.cnf").string()});
    EXPECT_EQ(r.status, 0) << s.name << r.err;
    EXPECT_TRUE(contains(r.out, "winner: " + s.name + "\n")) << r.out;
    expect_correct(kSmall, (dir / "h.cnf").string(), "command line, " + s.name);

    // C: likewise through the handle.
    pqe_solver *h = pqe_init();
    ASSERT_EQ(pqe_read_files(h, kSmall.c_str()), PQE_OK) << pqe_error(h);
    ASSERT_EQ(pqe_set_strategies(h, s.name.c_str()), PQE_OK) << pqe_error(h);
    ASSERT_EQ(pqe_solve(h, 300), PQE_FINISHED) << pqe_error(h);
    EXPECT_EQ(std::string(pqe_winner(h)), s.name);
    pqe_check::Cnf H;
    for (int i = 0; i < pqe_num_clauses(h); ++i) {
      H.emplace_back();
      for (const int *lit = pqe_clause(h, i); *lit != 0; ++lit) H.back().push_back(*lit);
    }
    pqe_release(h);
    pqe_check::Problem p;
    std::string error;
    ASSERT_TRUE(pqe_check::read_problem(kSmall, p, error)) << error;
    const pqe_check::Verdict v = pqe_check::check_result(p, H);
    EXPECT_TRUE(v.ok) << "C, " << s.name << ": " << v.reason;
  }
  EXPECT_EQ(std::string(pqe_strategies()), all);
  EXPECT_EQ(std::string(pqe_default_strategies()), default_list());
  EXPECT_EQ(pqe::parse_strategies(all).size(), pqe::list_strategies().size());
}

// A value of each setting changes what it governs, through the command line
// (the strategies' settings travel to helper processes) and the C++ API.
TEST_F(StrategyTables, EachSettingReachesWhatItGoverns) {
  const Outcome tight = solve_cli({kMul4, "-s", "bdd", "--set", "bdd.nodes=1024", "-o", (dir / "h.cnf").string()});
  EXPECT_EQ(tight.status, 1) << tight.err;
  EXPECT_TRUE(contains(tight.err, "strategy bdd failed: the diagram grew past its budget")) << tight.err;
  const Outcome ample = solve_cli({kMul4, "-s", "bdd", "--bdd-nodes", "1000000", "-o", (dir / "h.cnf").string()});
  // Too many variables for the truth tables: the test asks only whether
  // the budget reached the strategy (H of bdd is judged elsewhere).
  EXPECT_EQ(ample.status, 0) << ample.err;
  EXPECT_TRUE(contains(ample.out, "winner: bdd\n")) << ample.out;

  for (const char *method : {"sat", "diagrams"}) {
    const Outcome r = solve_cli({kSmall, "--verify", "--set", std::string("verify.method=") + method, "-o",
                             (dir / "h.cnf").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, std::string("verify: decided by ") +
                                    (method == std::string("sat") ? "SAT checks" : "decision diagrams")))
        << method << r.out;
  }

  pqe::Options o;
  o.set("time", "0.3");
  o.set("jobs", "2");
  EXPECT_EQ(o.time_limit, 0.3);
  EXPECT_EQ(o.jobs, 2);
  EXPECT_EQ(o.get("bdd.nodes"), "16000000");
  o.set("bdd.nodes", "5000");
  EXPECT_EQ(o.get("bdd.nodes"), "5000");
  pqe::VerifyOptions vo;
  vo.set("verify.method", "diagrams");
  EXPECT_EQ(vo.method, pqe::VerifyMethod::DIAGRAMS);
}

// Each door gives the library's one message for a refused setting: the
// command line after "pqe-solve: ", C through pqe_error, C++ as the
// InputError's text.
TEST_F(StrategyTables, BadSettingsAreRefusedWithTheSameWordsEverywhere) {
  struct Case {
    std::string name, value, message;
  };
  const Case cases[] = {
      {"bdd.nodes", "1023", "bad value '1023' for bdd.nodes: expected a whole number from 1024 to 1073741824"},
      {"bdd.nodes", "1073741825", "bad value '1073741825' for bdd.nodes: expected a whole number from 1024 to 1073741824"},
      {"bdd.nodes", "5k", "bad value '5k' for bdd.nodes: expected a whole number from 1024 to 1073741824"},
      {"jobs", "1025", "bad value '1025' for jobs: expected a whole number from 0 to 1024"},
      {"time", "-1", "bad value '-1' for time: expected seconds from 0 to 31536000, such as 60 or 0.5"},
      {"verify.method", "fast", "bad value 'fast' for verify.method: expected auto, diagrams or sat"},
      {"bdd.node", "5000", "unknown setting 'bdd.node': expected time, jobs, verify.method or bdd.nodes"},
      {"", "1", "unknown setting '': expected time, jobs, verify.method or bdd.nodes"},
  };
  fs::copy_file(kSmall + ".cnf", dir / "f.cnf");
  fs::copy_file(kSmall + ".txt", dir / "f.txt");
  fs::copy_file(kSmall + ".clauses", dir / "f.clauses");
  for (const Case &c : cases) {
    const Outcome r = solve_cli({"f", "--set", c.name + "=" + c.value});
    EXPECT_EQ(r.status, 3) << c.name;
    EXPECT_TRUE(contains(r.err, "pqe-solve: " + c.message + "\n")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "f.res.cnf"));

    pqe_solver *h = pqe_init();
    EXPECT_EQ(pqe_set(h, c.name.c_str(), c.value.c_str()), PQE_BAD_INPUT);
    EXPECT_EQ(std::string(pqe_error(h)), c.message);
    pqe_release(h);

    bool of_verify = false;
    for (const pqe::SettingInfo &s : pqe::list_settings()) of_verify |= s.name == c.name && s.of_verify;
    try {
      pqe::Options o;
      pqe::VerifyOptions vo;
      if (of_verify)
        vo.set(c.name, c.value);
      else
        o.set(c.name, c.value);
      ADD_FAILURE() << c.name << "=" << c.value << " was taken";
    } catch (const pqe::InputError &e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The typed fields are held to the same rules when solve() starts.
  pqe::Options o;
  o.strategy_settings["bdd.nodes"] = "5k";
  try {
    pqe::solve(pqe::Problem::read_files(kSmall), o);
    ADD_FAILURE() << "a bad node budget was taken";
  } catch (const pqe::InputError &e) {
    EXPECT_EQ(std::string(e.what()), cases[2].message);
  }
}

// The usage text and the man page name exactly the table's strategies, and
// its default portfolio.
TEST_F(StrategyTables, HelpAndManPageListTheTable) {
  const Outcome help = solve_cli({"--help"});
  std::string listed, man_listed;
  const std::vector<pqe::StrategyInfo> all = pqe::list_strategies();
  for (size_t i = 0; i < all.size(); ++i) {
    listed += (i == 0 ? "" : ", ") + all[i].name;
    man_listed += (i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + ("\\fB" + all[i].name + "\\fR");
  }
  EXPECT_TRUE(contains(help.out, "strategies, comma-separated: " + listed + "\n")) << help.out;
  EXPECT_TRUE(contains(help.out, "(default " + default_list() + ")")) << help.out;

  const std::string man = test_support::slurp(SOURCE_DIR "/man/pqe-solve.1");
  std::string flat;  // the man page's lines joined by blanks
  for (const std::string &line : test_support::lines_of(man)) flat += line + " ";
  EXPECT_TRUE(contains(flat, "comma\\-separated, among " + man_listed + ";")) << "man page";
  EXPECT_TRUE(contains(flat, "Default: \\fB" + default_list() + "\\fR")) << "man page";
  for (const pqe::StrategyInfo &s : all) EXPECT_TRUE(contains(man, ".B " + s.name + "\n")) << s.name;
}

// --list-strategies prints the table: a line per row, in its order, with
// the name first (what bench/run reads) and the help, then whether the
// default portfolio has it.
TEST_F(StrategyTables, ListStrategiesPrintsTheTable) {
  const Outcome listed = solve_cli({"--list-strategies"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> lines = test_support::lines_of(listed.out);
  const std::vector<pqe::StrategyInfo> all = pqe::list_strategies();
  ASSERT_EQ(lines.size(), 2 * all.size()) << listed.out;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(lines[2 * i], all[i].name + "  " + all[i].help);
    EXPECT_EQ(lines[2 * i + 1], all[i].in_default ? "    in the default portfolio" : "    only when -s names it");
  }
  EXPECT_TRUE(contains(solve_cli({"--help"}).out, "--list-strategies")) << "usage text";
}

}  // namespace

// What a new user does first: the commands of the README's first code
// block, copied as they stand, and `make run`'s script on the examples.
// Every result they produce is judged by the truth-table checker.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/pqe_check.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::contains;
using test_support::lines_of;
using test_support::slurp;

const int kRunTimeoutSeconds = 120;

// The folder of the built programs, build/ in a checkout.
fs::path build_dir() { return fs::path(PQE_SOLVE_BIN).parent_path(); }

std::string checker_verdict(const fs::path &root, const fs::path &result) {
  pqe_check::Problem p;
  std::string error;
  if (!pqe_check::read_problem(root.string(), p, error)) return "problem " + root.string() + ": " + error;
  const pqe_check::Verdict v = pqe_check::check_result_file(p, result.string());
  return v.ok ? "" : result.string() + ": " + v.reason;
}

// ------------------------------------------------ the README's first block

// One command of a code block ("$ " and the command) and the output shown
// after it.
struct ShownCommand {
  std::string command;
  std::vector<std::string> output;
};

// The first code block of the README (lines indented by four blanks),
// split into its commands.
std::vector<ShownCommand> first_code_block() {
  std::vector<ShownCommand> block;
  bool inside = false;
  for (const std::string &line : lines_of(slurp(fs::path(SOURCE_DIR) / "README.md"))) {
    const bool code = line.rfind("    ", 0) == 0;
    if (inside && !code) break;
    if (!code) continue;
    inside = true;
    const std::string text = line.substr(4);
    if (text.rfind("$ ", 0) == 0)
      block.push_back({text.substr(2), {}});
    else if (!block.empty())
      block.back().output.push_back(text);
  }
  return block;
}

// A line with what changes from run to run (numbers, the winner) masked.
std::string shape(const std::string &line) {
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  static const std::regex winner("^winner: .*");
  return std::regex_replace(std::regex_replace(line, winner, "winner: W"), number, "N");
}

// Every line shown has its shape among the lines printed, in the same order.
bool shown_in_order(const std::vector<std::string> &shown, const std::vector<std::string> &printed) {
  size_t next = 0;
  for (const std::string &line : shown) {
    while (next < printed.size() && shape(printed[next]) != shape(line)) ++next;
    if (next == printed.size()) return false;
    ++next;
  }
  return true;
}

class ReadmeFirstBlock : public test_support::ScratchDir {};

// Run where a user of a checkout runs them: a folder holding build/ and
// examples/ (copied, so the results stay out of the source tree).
TEST_F(ReadmeFirstBlock, CommandsWorkAsCopiedAndTheirResultsAreCorrect) {
  const std::vector<ShownCommand> block = first_code_block();
  ASSERT_FALSE(block.empty()) << "no \"$ \" command in the README's first code block";
  fs::create_directory_symlink(build_dir(), dir / "build");
  fs::copy(EXAMPLES_DIR, dir / "examples");
  for (size_t i = 0; i < block.size(); ++i) {
    const ShownCommand &c = block[i];
    const fs::path out = dir / ("out" + std::to_string(i) + ".log");
    const test_support::ChildRun r =
        test_support::run_child("/bin/sh", dir, {"-c", c.command}, out, {}, kRunTimeoutSeconds);
    EXPECT_EQ(test_support::shell_status(r), 0) << c.command << "\n" << slurp(out);
    EXPECT_TRUE(shown_in_order(c.output, lines_of(slurp(out))))
        << c.command << ": the output shown in the README is not what it prints:\n" << slurp(out);
  }
  int results = 0;
  for (const fs::directory_entry &e : fs::directory_iterator(dir / "examples")) {
    const std::string name = e.path().filename().string();
    const std::string suffix = ".res.cnf";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    ++results;
    const fs::path root = e.path().parent_path() / name.substr(0, name.size() - suffix.size());
    EXPECT_EQ(checker_verdict(root, e.path()), "");
  }
  EXPECT_GT(results, 0) << "the first code block produced no result";
}

// ------------------------------------------------------- `make run`'s script

struct ExampleRun {
  const char *example;  // as given to the script, below the source folder
  bool verbose;
};

// The result files the script shows: the lines after each "H in" heading up
// to the next blank or heading line.
std::vector<std::string> shown_results(const std::vector<std::string> &lines) {
  std::vector<std::string> results;
  bool inside = false;
  for (const std::string &line : lines) {
    if (line.empty() || line.rfind("==", 0) == 0) inside = false;
    if (inside) results.back() += line + "\n";
    if (line.rfind("== exit status 0; H in ", 0) == 0) {
      results.emplace_back();
      inside = true;
    }
  }
  return results;
}

class RunExample : public test_support::ScratchDir {
 protected:
  test_support::ChildRun run_script(const std::string &example, bool verbose, const fs::path &out) {
    return test_support::run_child("/usr/bin/env", dir,
                                   {verbose ? "VERBOSE=1" : "VERBOSE=0", "/bin/sh",
                                    std::string(SOURCE_DIR) + "/tools/run-example.sh", build_dir().string(), example},
                                   out, {}, kRunTimeoutSeconds);
  }
};

TEST_F(RunExample, SolvesWithEveryProgramAndPqeSolveChecksItsResult) {
  const ExampleRun runs[] = {{"examples/small", false}, {"examples/adder2.cnf", false}, {"examples/miter", true}};
  for (const ExampleRun &run : runs) {
    const std::string label = std::string(run.example) + (run.verbose ? " VERBOSE=1" : "");
    const fs::path out = dir / "out.log";
    const test_support::ChildRun r = run_script(std::string(SOURCE_DIR) + "/" + run.example, run.verbose, out);
    const std::string text = slurp(out);
    ASSERT_EQ(test_support::shell_status(r), 0) << label << "\n" << text;
    EXPECT_TRUE(contains(text, "\nverify: VERIFIED\n")) << label << "\n" << text;
    // kemvo's statistics, whole or cut.
    EXPECT_EQ(contains(text, "total number of D-sequents ="), run.verbose) << label << "\n" << text;
    EXPECT_EQ(contains(text, "lines of statistics left out"), !run.verbose) << label << "\n" << text;
    const std::vector<std::string> results = shown_results(lines_of(text));
    ASSERT_EQ(results.size(), 3u) << label << "\n" << text;  // pqe-solve, kemvo, lunsk+
    std::string root(run.example);
    if (root.size() > 4 && root.compare(root.size() - 4, 4, ".cnf") == 0) root.resize(root.size() - 4);
    for (const std::string &result : results) {
      const fs::path file = dir / "shown.res.cnf";
      test_support::write_file(file, result);
      EXPECT_EQ(checker_verdict(fs::path(SOURCE_DIR) / root, file), "") << label << "\n" << text;
    }
  }
}

TEST_F(RunExample, MissingExampleIsReportedWithStatus2) {
  const fs::path out = dir / "out.log";
  const test_support::ChildRun r = run_script((dir / "nonesuch.cnf").string(), false, out);
  EXPECT_EQ(test_support::shell_status(r), 2);
  EXPECT_TRUE(contains(slurp(out), "missing " + (dir / "nonesuch").string() + ".cnf")) << slurp(out);
}

}  // namespace

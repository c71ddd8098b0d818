// Bad input and interrupted writes: the programs end cleanly on every input
// that once crashed them, and a result file is never left half-written.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ExQuant.h"
#include "formula/dimacs.h"
#include "tests/test_support.h"

using namespace pqe_core;

namespace fs = std::filesystem;

namespace {

using test_support::contains;
using test_support::slurp;

class ScratchDir : public test_support::ScratchDir {
 protected:
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
};

// ------------------------------------------------------------ result files

struct Writer {
  const char *name;
  std::function<bool(const std::string &path)> write;
  const char *text;  // what write() puts in the file
};

const DNF kSmallDnf = {{1, -2}, {}, {3}};
const std::vector<Writer> kWriters = {
    {"print_dnf", [](const std::string &p) { return print_dnf(kSmallDnf, p, 4); }, "p cnf 4 3\n1 -2 0\n0\n3 0\n"},
    {"write_array_file", [](const std::string &p) { return write_array_file(p, {4, -1, 7}); }, "4 -1 7\n"},
};

using AtomicWrite = ScratchDir;

TEST_F(AtomicWrite, ReplacesTheFileWholeWithTheUsualModeAndNoLeftovers) {
  const mode_t old_mask = umask(022);
  for (const Writer &w : kWriters) {
    SCOPED_TRACE(w.name);
    const fs::path target = dir / "out";
    std::ofstream(target) << "an older and much longer content than the new one\n";
    ASSERT_TRUE(w.write(target.string()));
    EXPECT_EQ(slurp(target), w.text);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    fs::remove(target);
  }
  umask(old_mask);
}

TEST_F(AtomicWrite, FailsWithoutTraceWhereTheFileCannotBeMade) {
  for (const Writer &w : kWriters) {
    SCOPED_TRACE(w.name);
    EXPECT_FALSE(w.write((dir / "missing" / "out").string()));
    // A directory in the way of the file: the temporary file is made, the
    // rename fails, and the temporary file must go again.
    fs::create_directory(dir / "taken");
    EXPECT_FALSE(w.write((dir / "taken").string()));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
    fs::remove(dir / "taken");
  }
}

// A writer killed at a random moment: the file is the old one or the new
// one, complete. The child alternates two large results, so that most kills
// land inside a write.
TEST_F(AtomicWrite, AKilledWriterLeavesAWholeFile) {
  DNF a, b;
  for (int i = 1; i <= 60000; ++i) {
    a.push_back({i, -(i + 1), i + 2});
    b.push_back({-i});
  }
  const std::string target = (dir / "res.cnf").string();
  ASSERT_TRUE(print_dnf(a, (dir / "a").string(), 60002));
  ASSERT_TRUE(print_dnf(b, (dir / "b").string(), 60002));
  const std::string text_a = slurp(dir / "a"), text_b = slurp(dir / "b");
  ASSERT_TRUE(print_dnf(a, target, 60002));
  for (int delay_ms : {3, 7, 11, 17, 23, 31}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (bool first = true;; first = !first) print_dnf(first ? b : a, target, 60002);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(pid, SIGKILL);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    const std::string text = slurp(target);
    EXPECT_TRUE(text == text_a || text == text_b) << "killed after " << delay_ms << " ms: " << text.size()
                                                  << " bytes";
  }
}

// ---------------------------------------------------------- trace window

// 'g' and then a later 'G' can put the start of the trace window next to the
// largest step number, so that the window ends beyond it.
TEST(TraceWindow, MayEndBeyondTheLargestStep) {
  const int64_t saved = gcount;
  ExQuant Q;
  Q.init_solver_state();
  Q.start_gcount = INT64_MAX - 1;
  Q.range_gcount = 92;
  for (int64_t step : {INT64_MAX - 2, INT64_MAX - 1, INT64_MAX}) {
    gcount = step;
    Q.verbose = false;
    Q.set_verbose();
    EXPECT_EQ(Q.verbose, step >= Q.start_gcount) << "step " << step;
  }
  gcount = saved;
}

// ------------------------------------------ inputs that once broke a program

// A regression that hangs again is a finding, not a stalled suite.
constexpr int kRunTimeoutSeconds = 120;

struct Outcome {
  bool timed_out = false;
  bool exited = false;
  int status = 0;  // exit status, or the signal
  std::string out;  // standard output and error together
};

// Runs bin in dir; memory_mb > 0 limits its address space.
Outcome run_program(const char *bin, const fs::path &dir, const std::vector<std::string> &args, long memory_mb) {
  const fs::path log = dir / "run.log";
  const test_support::ChildRun child = test_support::run_child(bin, dir, args, log, {}, kRunTimeoutSeconds, memory_mb);
  Outcome r;
  r.timed_out = child.timed_out;
  r.exited = child.exited;
  r.status = child.status;
  r.out = slurp(log);
  return r;
}

struct RegressCase {
  const char *fixture;  // tests/fixtures/regress/<fixture>.cnf, .txt, .clauses
  bool lunsk;           // run lunsk+ instead of kemvo
  std::vector<std::string> options;
  int status;
  const char *message;  // part of the output that tells what happened
  long memory_mb = 0;   // limit on the address space, 0 for none
};

// The sanitizers reserve more address space than any useful limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanLimitMemory = false;
#else
constexpr bool kCanLimitMemory = true;
#endif

const std::vector<RegressCase> kRegressCases = {
    // A literal without a negation in int.
    {"int_min_literal", false, {}, 1, "literal -2147483648 of cube number 2 is out of range"},
    {"int_min_literal", true, {}, 100, "literal -2147483648 of cube number 2 is out of range"},
    // 'g' and a later 'G' that moves the trace window's start to the
    // largest step number.
    {"trace_window_end", false, {"g", "5", "92", "G9223372036854775807"}, 0, "successful termination"},
    {"trace_window_end", true, {"g", "5", "92", "G9223372036854775807"}, 0, "successful termination"},
    // A window that starts at the largest step number.
    {"trace_window_end", false, {"g", "9223372036854775807", "92"}, 0, "successful termination"},
    {"trace_window_end", true, {"g", "9223372036854775807", "92"}, 0, "successful termination"},
    // A billion variables declared: the per-variable tables exhaust memory.
    {"huge_header", false, {}, 1, "out of memory", 256},
    {"huge_header", true, {}, 100, "out of memory", 256},
};

using Regression = ScratchDir;

TEST_F(Regression, EveryOnceFatalInputEndsCleanly) {
  for (const RegressCase &c : kRegressCases) {
    const char *bin = KEMVO_BIN;
    if (c.lunsk) bin = LUNSK_BIN;
    if (c.memory_mb > 0 && !kCanLimitMemory) continue;
    SCOPED_TRACE(std::string(c.fixture) + (c.lunsk ? " with lunsk+" : " with kemvo"));
    for (const char *ext : {".cnf", ".txt", ".clauses"})
      fs::copy_file(fs::path(FIXTURE_DIR) / "regress" / (std::string(c.fixture) + ext), dir / (std::string("f") + ext),
                    fs::copy_options::overwrite_existing);
    std::vector<std::string> args{"f"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = run_program(bin, dir, args, c.memory_mb);
    ASSERT_FALSE(r.timed_out) << "no end within " << kRunTimeoutSeconds << " s\n" << r.out;
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status << "\n" << r.out;
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_FALSE(contains(r.out, "runtime error") || contains(r.out, "Sanitizer")) << r.out;
  }
}

// The last clause of F lacks its 0. Read as ended, H = (2); dropped, as
// once happened, H = {} with "successful termination". Every program stops
// on the file instead, with its reading status, and writes nothing.
TEST_F(Regression, ALastClauseWithoutItsZeroStopsEveryProgram) {
  const struct {
    const char *bin;
    std::vector<std::string> args;
    int status;
    const char *word;  // for a clause: the solvers' own is cube
  } runs[] = {
      {KEMVO_BIN, {"f"}, 1, "cube"},
      {LUNSK_BIN, {"f"}, 100, "cube"},
      {PQE_SOLVE_BIN, {"f"}, 3, "clause"},
      {PQE_VERIFY_BIN, {"f", "h.cnf"}, 3, "clause"},
  };
  test_support::write_problem(dir, "f", "p cnf 2 2\n1 0\n-1 2", "2\n", "0\n");
  test_support::write_file(dir / "h.cnf", "p cnf 2 1\n2 0\n");
  for (const auto &run : runs) {
    SCOPED_TRACE(run.bin);
    const Outcome r = run_program(run.bin, dir, run.args, 0);
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, run.status) << r.out;
    EXPECT_TRUE(contains(r.out, std::string("the last clause (") + run.word + " number 2) of f.cnf is not ended by 0"))
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "f.res.cnf"));
  }
}

}  // namespace

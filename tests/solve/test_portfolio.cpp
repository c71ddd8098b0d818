// The race of pqe-solve's strategies: results judged by pqe-verify on the
// original problem, time slices, the time limit, signals, failing
// strategies, and that no process or file outlives a run.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/random_problems.h"
#include "tests/solve/solve_runs.h"

namespace {

namespace fs = std::filesystem;
using solve_test::alive;
using solve_test::children_of;
using solve_test::exe_of;
using solve_test::Outcome;
using test_support::contains;

// The leak checker of the sanitizer build stops the world at exit through a
// tracer task of its own, which /proc shows as one more child.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLeakCheckTracers = 1;
#else
constexpr size_t kLeakCheckTracers = 0;
#endif

// The fewest descriptors a run is given: the three standard ones and the
// temporary result, and one spare. The sanitizer build's runtime needs a
// few of its own (it probes memory through a pipe, and takes a failed
// probe for a bad pointer).
#if defined(__SANITIZE_ADDRESS__)
#define FEWEST_DESCRIPTORS "10"
#else
#define FEWEST_DESCRIPTORS "5"
#endif

size_t count_of(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Race : public solve_test::SolveDir {
 protected:
  void SetUp() override {
    SolveDir::SetUp();
    // Orphans of pqe-solve become this process's children instead of
    // init's, so that a process it leaves behind cannot hide.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // SIGQUIT ends a run with a core dump where the limit allows one.
    const struct rlimit no_core = {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  }

  void TearDown() override {
    // Whatever a failing test left behind goes now.
    for (pid_t pid : children_of(getpid())) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    SolveDir::TearDown();
  }

  struct Watched {
    Outcome outcome;
    std::set<pid_t> children;  // every child of pqe-solve seen during the run
  };

  // Runs pqe-solve, watching its children; act(solver, children) is
  // called every few milliseconds until it returns true. With io, the run
  // has real pipes (and maybe a process group of its own).
  Watched run_watched(const std::vector<std::string> &args,
                      const std::function<bool(pid_t, const std::set<pid_t> &)> &act = {},
                      const solve_test::PipedIo *io = nullptr, const std::string &bin = PQE_SOLVE_BIN) {
    Watched w;
    std::atomic<bool> done{false};
    std::thread runner([&] {
      w.outcome = io != nullptr ? run_piped(args, *io, bin) : run(args, bin);
      done = true;
    });
    const std::string solver_exe = fs::canonical(bin).string();
    pid_t solver = 0;
    bool acted = !act;
    while (!done) {
      for (pid_t pid : children_of(getpid()))
        if (solver == 0 && exe_of(pid) == solver_exe) solver = pid;
      if (solver != 0) {
        const std::set<pid_t> kids = children_of(solver);
        w.children.insert(kids.begin(), kids.end());
        if (!acted) acted = act(solver, w.children);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(acted ? 10 : 1));
    }
    runner.join();
    return w;
  }

  // Runs pqe-solve with args and sends it sig once it has two children
  // and files in TMPDIR; sent says whether the run was still on by then.
  Watched signalled_once_started(const std::vector<std::string> &args, int sig, bool &sent,
                                 const std::string &bin = PQE_SOLVE_BIN) {
    sent = false;
    return run_watched(
        args,
        [&](pid_t solver, const std::set<pid_t> &kids) {
          if (kids.size() < 2 || left_in_tmp().empty()) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          sent = kill(solver, sig) == 0;
          return true;
        },
        nullptr, bin);
  }

  // Nothing of the run is left: no process, nothing in TMPDIR, no file
  // beside the given ones.
  void expect_nothing_left(const Watched &w, const std::vector<std::string> &files, const std::string &label) {
    for (pid_t pid : w.children) EXPECT_FALSE(alive(pid)) << label << ": child " << pid << " survived";
    // Descendants that ended by themselves after their parent (such as a
    // sanitizer's symbolizer) come here to be reaped; only a live one is
    // left behind.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    for (pid_t pid : children_of(getpid())) ADD_FAILURE() << label << ": " << pid << " " << exe_of(pid) << " survived";
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{}) << label;
    EXPECT_EQ(files_besides(files), std::vector<std::string>{}) << label;
  }

  void expect_verified(const std::string &root, const std::string &label, bool implied_only = false) {
    const Outcome v = verify(root, root + ".res.cnf", implied_only);
    EXPECT_EQ(v.status, 0) << label << ": " << v.out;
  }

  // Installs pqe-solve in dir/bin beside the given sibling programs (a
  // name and its text, which may be a script); returns its path.
  std::string install_with_siblings(const std::vector<std::pair<std::string, std::string>> &siblings) {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    fs::copy_file(PQE_SOLVE_BIN, bin / "pqe-solve");
    for (const auto &[name, text] : siblings) {
      if (text.empty())
        fs::copy_file(name == "kemvo" ? KEMVO_BIN : LUNSK_BIN, bin / name);
      else
        test_support::write_file(bin / name, text);
      fs::permissions(bin / name, fs::perms::owner_all);
    }
    return (bin / "pqe-solve").string();
  }
};

const std::vector<std::string> kProblemFiles = {"f.cnf", "f.txt", "f.clauses"};

std::vector<std::string> with_result(std::vector<std::string> files) {
  files.push_back("f.res.cnf");
  return files;
}

TEST_F(Race, BundledInstancesAreSolvedCorrectly) {
  const std::vector<fs::path> roots = {
      fs::path(EXAMPLES_DIR) / "small",           fs::path(EXAMPLES_DIR) / "adder2",
      fs::path(EXAMPLES_DIR) / "miter",           solve_test::bench_instance("equiv/add4"),
      solve_test::bench_instance("equiv/cmp4"),   solve_test::bench_instance("hwmcc-pg/syncarb5_k1"),
      solve_test::bench_instance("satlib/anomaly_f25"),
  };
  for (const fs::path &root : roots) {
    if (!fs::exists(root.string() + ".cnf")) {
      ADD_FAILURE() << root << " is missing";
      continue;
    }
    copy_problem(root);
    const Watched w = run_watched({"f"});
    EXPECT_EQ(w.outcome.status, 0) << root << w.outcome.out << w.outcome.err;
    EXPECT_TRUE(contains(w.outcome.out, "successful termination")) << root;
    expect_verified("f", root.string());
    expect_nothing_left(w, with_result(kProblemFiles), root.string());
    fs::remove(dir / "f.res.cnf");
  }
}

TEST_F(Race, TimeSlicesLetAFastStrategyWinBehindASlowOne) {
  // kemvo alone does not finish this one in minutes, lunsk in a second.
  copy_problem(solve_test::bench_instance("equiv/add8_half"));
  const Watched w = run_watched({"f", "-j", "1", "-s", "kemvo,lunsk", "-v"});
  EXPECT_EQ(w.outcome.status, 0) << w.outcome.out << w.outcome.err;
  EXPECT_TRUE(contains(w.outcome.out, "winner: lunsk")) << w.outcome.out;
  // kemvo went first and had to make way.
  const size_t kemvo_stopped = w.outcome.err.find("kemvo stopped");
  EXPECT_NE(kemvo_stopped, std::string::npos) << w.outcome.err;
  EXPECT_GT(w.outcome.err.find("lunsk started"), kemvo_stopped) << w.outcome.err;
  expect_verified("f", "add8_half");
  expect_nothing_left(w, with_result(kProblemFiles), "add8_half");
}

TEST_F(Race, TimeLimitWritesImpliedClausesAndLeavesNothingBehind) {
  // No strategy finishes this one in a second.
  copy_problem(solve_test::bench_instance("hwmcc-pg/brp_k5"));
  // Four strategies on two slots or one take turns: each starts once.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"f", "-t", "1.5", "-j", "2", "-v"}, {"f", "-t", "1", "-j", "1", "-v", "--verify"},
        {"f", "-t", "0.5", "-s", "bp", "-v"}}) {
    const std::string label = test_support::options_label(args);
    const Watched w = run_watched(args);
    EXPECT_EQ(w.outcome.status, 1) << label << w.outcome.out << w.outcome.err;
    for (const char *s : {"bp", "bdd", "kemvo", "lunsk"})
      EXPECT_LE(count_of(w.outcome.err, std::string(s) + " started"), 1u) << label << w.outcome.err;
    EXPECT_LE(w.children.size(), 4u + kLeakCheckTracers) << label;
    EXPECT_TRUE(contains(w.outcome.out, "winner: none (the time limit was reached)\n")) << label << w.outcome.out;
    EXPECT_TRUE(contains(w.outcome.out, "\nnot finished\n")) << label;
    if (args.back() == "--verify") {
      EXPECT_TRUE(contains(w.outcome.out, "verify: VERIFIED (every clause implied)\n")) << label << w.outcome.out;
    }
    expect_nothing_left(w, with_result(kProblemFiles), label);
    expect_verified("f", label, true);
  }
}

TEST_F(Race, SignalsEndTheRunAndLeaveNothingBehind) {
  copy_problem(solve_test::bench_instance("equiv/add16"));
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    const std::string label = strsignal(sig);
    bool sent = false;
    // Both children started and their files written.
    const Watched w = signalled_once_started({"f", "-s", "kemvo,lunsk"}, sig, sent);
    ASSERT_TRUE(sent) << label << ": the run ended before the signal: " << w.outcome.out << w.outcome.err;
    EXPECT_EQ(w.outcome.status, 128 + sig) << label << w.outcome.out << w.outcome.err;
    EXPECT_EQ(w.children.size(), 2u) << label;
    EXPECT_FALSE(contains(w.outcome.out, "winner")) << label;
    expect_nothing_left(w, kProblemFiles, label);
  }
}

// SIGKILL leaves pqe-solve no tear-down (its private directory stays), but
// its children must not run on.
TEST_F(Race, ChildrenDieWithAProgramKilledOutright) {
  copy_problem(solve_test::bench_instance("equiv/add16"));
  const Watched w = run_watched({"f", "-s", "kemvo,lunsk"}, [&](pid_t solver, const std::set<pid_t> &kids) {
    if (kids.size() < 2) return false;
    kill(solver, SIGKILL);
    return true;
  });
  EXPECT_EQ(w.outcome.status, 128 + SIGKILL);
  ASSERT_EQ(w.children.size(), 2u);
  // The orphans come to this process; each must end at once.
  for (int tries = 0; tries < 200; ++tries) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (children_of(getpid()).empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (pid_t pid : w.children) EXPECT_FALSE(alive(pid)) << "child " << pid << " runs on";
}

TEST_F(Race, FailingStrategiesDoNotEndTheRun) {
  copy_problem(fs::path(EXAMPLES_DIR) / "small");
  // lunsk+ starts late, so that kemvo surely fails first.
  const std::string bin = install_with_siblings({{"kemvo", "#!/bin/sh\necho assertion failure\nexit 1\n"},
                                                 {"lunsk+", "#!/bin/sh\nsleep 0.5\nexec " LUNSK_BIN " \"$@\"\n"}});
  const Outcome r = run({"f", "-s", "kemvo,lunsk", "-v"}, bin);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "winner: lunsk")) << r.out;
  EXPECT_TRUE(contains(r.err, "kemvo failed: exit status 1")) << r.err;
  expect_verified("f", "kemvo failing");
  EXPECT_TRUE(left_in_tmp().empty());
}

TEST_F(Race, EveryStrategyFailingLeavesAnImpliedResultAndStatus1) {
  copy_problem(fs::path(EXAMPLES_DIR) / "small");
  // lunsk+ is missing; kemvo dies by a signal.
  const std::string bin = install_with_siblings({{"kemvo", "#!/bin/sh\nkill -SEGV $$\n"}});
  const Outcome r = run({"f", "-s", "kemvo,lunsk"}, bin);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "winner: none (every strategy failed)")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nnot finished\n")) << r.out;
  EXPECT_TRUE(contains(r.err, "strategy kemvo failed: ended by signal Segmentation fault")) << r.err;
  EXPECT_TRUE(contains(r.err, "strategy lunsk failed: cannot run " + (dir / "bin" / "lunsk+").string())) << r.err;
  expect_verified("f", "every strategy failing", true);
  EXPECT_TRUE(left_in_tmp().empty());
}

TEST_F(Race, VerifyKeepsAWrongResultOut) {
  copy_problem(fs::path(EXAMPLES_DIR) / "small");
  // A "kemvo" that finishes with a clause over the free variables that F
  // does not imply (a clause over a quantified variable fails the strategy
  // before any verification).
  const std::string bin =
      install_with_siblings({{"kemvo", "#!/bin/sh\nprintf 'p cnf 6 1\\n-4 0\\n' > p.res.cnf\nexit 0\n"}});
  test_support::write_file(dir / "f.res.cnf", "p cnf 0 0\n");
  const Outcome r = run({"f", "-s", "kemvo", "--verify"}, bin);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "verify: WRONG: ")) << r.out;
  EXPECT_TRUE(contains(r.out, "result not written")) << r.out;
  EXPECT_EQ(test_support::slurp(dir / "f.res.cnf"), "p cnf 0 0\n");
  EXPECT_TRUE(left_in_tmp().empty());
}

// Outside the race a signal acts at once and still removes the temporary
// result file, made before the problem is read. The stop point: an input
// that never ends keeps the program reading.
TEST_F(Race, SignalWhileTheProblemIsReadRemovesTheTemporaryResult) {
  solve_test::PipedIo io;
  io.input = "p cnf 2 1\n";
  io.input_stays_open = true;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    const std::string label = strsignal(sig);
    bool sent = false;
    const Watched w = run_watched(
        {"-", "-o", "h.cnf"},
        [&](pid_t solver, const std::set<pid_t> &) {
          if (files_besides({}).empty()) return false;  // h.cnf.XXXXXX not made yet
          sent = kill(solver, sig) == 0;
          return true;
        },
        &io);
    ASSERT_TRUE(sent) << label << w.outcome.out << w.outcome.err;
    EXPECT_EQ(w.outcome.status, 128 + sig) << label << w.outcome.out << w.outcome.err;
    expect_nothing_left(w, {}, label);
  }
}

bool wait_for_state(pid_t pid, char state) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (solve_test::state_of(pid) == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The stop point: a build of pqe-solve that stops itself (SIGSTOP) while
// the first file of a helper's problem is open and filled but not closed.
// The ending signal sent then arrives, with SIGCONT, in the middle of the
// writing. The file writer once took the signals over while it wrote, and
// the signal ended the program without its clean-up.
TEST_F(Race, SignalWhileASiblingsProblemIsWrittenLeavesNothingBehind) {
  copy_problem(solve_test::bench_instance("equiv/add16"));
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    const std::string label = strsignal(sig);
    bool caught = false;
    const Watched w = run_watched(
        {"f", "-s", "kemvo,lunsk", "-o", "h.cnf"},
        [&](pid_t solver, const std::set<pid_t> &) {
          if (solve_test::state_of(solver) != 'T') return false;
          caught = true;
          kill(solver, sig);
          kill(solver, SIGCONT);
          return true;
        },
        nullptr, PQE_SOLVE_STOP_BIN);
    ASSERT_TRUE(caught) << label << ": the stop point was not reached: " << w.outcome.out << w.outcome.err;
    EXPECT_EQ(w.outcome.status, 128 + sig) << label << w.outcome.out << w.outcome.err;
    expect_nothing_left(w, kProblemFiles, label);
  }
}

// Ctrl-Z and fg: the helpers stop with the program, and once it goes on the
// time slices hold again: at most one of the three runs at a time.
TEST_F(Race, JobControlStopsEveryHelperAndKeepsTheTimeSlices) {
  copy_problem(solve_test::bench_instance("hwmcc-pg/brp_k5"));
  solve_test::PipedIo io;
  io.own_group = true;
  std::string trouble;
  const Watched w = run_watched(
      {"f", "-j", "1"},
      [&](pid_t solver, const std::set<pid_t> &seen) {
        const std::set<pid_t> kids = children_of(solver);
        if (seen.size() < 3 || kids.size() < 3) return false;  // each strategy has had its first slice
        kill(solver, SIGTSTP);
        if (!wait_for_state(solver, 'T')) trouble += "pqe-solve did not stop; ";
        for (pid_t pid : kids)
          if (!wait_for_state(pid, 'T')) trouble += "helper " + std::to_string(pid) + " runs on; ";
        kill(solver, SIGCONT);
        // The library re-stops the helpers that wait their turn within a few
        // milliseconds; then a second of samples. A sample may catch a turn
        // passing from one helper to the next, more often on a loaded
        // machine; without the re-stopping every sample shows all three.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int crowded = 0;
        for (int sample = 0; sample < 20; ++sample) {
          size_t running = 0;
          for (pid_t pid : kids) running += alive(pid) && solve_test::state_of(pid) != 'T';
          crowded += running > 1;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (crowded > 4) trouble += std::to_string(crowded) + " of 20 samples show helpers running at once; ";
        kill(solver, SIGTERM);
        return true;
      },
      &io);
  EXPECT_EQ(trouble, "");
  EXPECT_EQ(w.outcome.status, 128 + SIGTERM) << w.outcome.out << w.outcome.err;
  expect_nothing_left(w, kProblemFiles, "job control");
}

// The default portfolio on two slots: bp keeps one for good (in a thread),
// bdd and kemvo take turns in the other. Strategies named with -s take
// equal turns, bp among them. Turns are CPU time: the limit leaves room for
// a busy machine.
TEST_F(Race, TheDefaultPortfolioKeepsASlotForBp) {
  copy_problem(solve_test::bench_instance("hwmcc-pg/brp_k5"));
  const Watched kept = run_watched({"f", "-t", "4", "-j", "2", "-v"});
  EXPECT_EQ(kept.outcome.status, 1) << kept.outcome.err;
  EXPECT_TRUE(contains(kept.outcome.err, "bp started (in a thread)")) << kept.outcome.err;
  EXPECT_EQ(count_of(kept.outcome.err, "bp stopped"), 0u) << kept.outcome.err;
  EXPECT_GT(count_of(kept.outcome.err, "bdd stopped"), 0u) << kept.outcome.err;
  EXPECT_GT(count_of(kept.outcome.err, "kemvo stopped"), 0u) << kept.outcome.err;
  EXPECT_EQ(count_of(kept.outcome.err, "lunsk"), 0u) << kept.outcome.err;
  const Watched named = run_watched({"f", "-t", "4", "-j", "2", "-v", "-s", "bp,bdd,kemvo"});
  EXPECT_GT(count_of(named.outcome.err, "bp stopped"), 0u) << named.outcome.err;
}

// A random problem too large to read, renumber or simplify within a
// second: 3-literal clauses over nvars variables, the first five free, the
// first four clauses targets.
void write_large_problem(const fs::path &root, int nvars, int nclauses) {
  std::string cnf = "p cnf " + std::to_string(nvars) + " " + std::to_string(nclauses) + "\n";
  uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  for (int i = 0; i < nclauses; ++i) {
    for (int k = 0; k < 3; ++k) {
      const long v = static_cast<long>(next() % static_cast<uint64_t>(nvars)) + 1;
      cnf += std::to_string(next() % 2 ? v : -v) + " ";
    }
    cnf += "0\n";
  }
  test_support::write_file(root.string() + ".cnf", cnf);
  test_support::write_file(root.string() + ".txt", "1 2 3 4 5\n");
  test_support::write_file(root.string() + ".clauses", "0 1 2 3\n");
}

// The time limit acts while the problem is read, renumbered, loaded into the
// simplifier and simplified, and while a helper's files are written: it
// once waited for each, 23 s with -t 2 on 800,000 clauses. The bound below
// is generous (a busy machine), no timing claim: those runs took many times
// longer.
TEST_F(Race, TimeLimitEndsEveryStepOfALargeProblem) {
  write_large_problem(dir / "f", 200000, 800000);
  for (const char *limit : {"1", "3"}) {
    const auto start = std::chrono::steady_clock::now();
    const Watched w = run_watched({"f", "-t", limit});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(w.outcome.status, 1) << limit << w.outcome.out << w.outcome.err;
    EXPECT_TRUE(contains(w.outcome.out, "\nnot finished\n")) << w.outcome.out;
    EXPECT_LT(seconds, std::stod(limit) + 5) << limit;
    expect_nothing_left(w, with_result(kProblemFiles), std::string("-t ") + limit);
    // Random 3-literal clauses at 4 per variable, below the threshold of
    // 4.27, are satisfiable (all but surely at this size) whatever the 5
    // free variables are: Exists X [F] is true, so every correct H, whole
    // or cut short, is empty.
    const std::string h = test_support::slurp(dir / "f.res.cnf");
    EXPECT_EQ(h.rfind("p cnf ", 0), 0u) << h;
    EXPECT_EQ(h.find('\n'), h.size() - 1) << h;
    EXPECT_EQ(h.substr(h.size() - 3), " 0\n") << h;
  }
}

// The temporary directory goes however few descriptors are left: it once
// stayed behind under ulimit -n 5. A clean-up that fails is reported, as a
// warning that costs neither H nor the status: here a helper leaves a tree
// deeper than a path can name.
TEST_F(Race, CleanUpNeedsNoSpareDescriptorAndAFailedOneIsReported) {
  copy_problem(solve_test::bench_instance("equiv/add2"));
  const Outcome few = run({"-c", "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; ulimit -n " FEWEST_DESCRIPTORS
                                  " && exec " PQE_SOLVE_BIN " f"},
                           "/bin/sh");
  EXPECT_EQ(few.status, 0) << few.out << few.err;
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
  const std::string deep = "d0123456789012345678901234567890123456789";
  // lunsk+ waits for the tree: a winner ends kemvo.
  const std::string bin = install_with_siblings(
      {{"kemvo", "#!/bin/sh\n(for i in $(seq 150); do mkdir " + deep + " && cd " + deep + "; done)\ntouch done\nexit 1\n"},
       {"lunsk+", "#!/bin/sh\nwhile [ ! -e ../kemvo/done ]; do sleep 0.05; done\nexec " LUNSK_BIN " \"$@\"\n"}});
  const Outcome r = run({"f", "-s", "kemvo,lunsk"}, bin);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "pqe-solve: warning: the temporary directory " + tmp.string() + "/pqe-solve-")) << r.err;
  EXPECT_TRUE(contains(r.err, " is left: File name too long\n")) << r.err;
  expect_verified("f", "a failed clean-up");
  EXPECT_EQ(left_in_tmp().size(), 1u);
  EXPECT_EQ(system(("rm -rf " + tmp.string() + "/*").c_str()), 0);
}

}  // namespace

// A split run has several races at once: a signal ends them all, and the
// time limit leaves the clauses found so far, each implied by F.
TEST_F(Race, SplitRunsEndBySignalOrTimeLimitAndLeaveNothingBehind) {
  // Its lookahead splits it, and the cubes shrink; kemvo here never ends,
  // so neither the whole nor a cube finishes.
  copy_problem(solve_test::bench_instance("hwmcc-pg/srg5_k2"));
  const std::string bin = install_with_siblings({{"kemvo", "#!/bin/sh\nexec sleep 600\n"}});
  const std::vector<std::string> files = {"f.cnf", "f.txt", "f.clauses", "bin"};
  for (int sig : {SIGTERM, SIGINT}) {
    const std::string label = strsignal(sig);
    bool sent = false;
    const Watched w = signalled_once_started({"f", "--split", "2", "-j", "2", "-s", "kemvo"}, sig, sent, bin);
    ASSERT_TRUE(sent) << label << ": the run ended before the signal: " << w.outcome.out << w.outcome.err;
    EXPECT_EQ(w.outcome.status, 128 + sig) << label << w.outcome.out << w.outcome.err;
    expect_nothing_left(w, files, label);
  }
  // The limit leaves the lookahead time enough in a sanitizer build too.
  const Watched w = run_watched({"f", "--split", "2", "-j", "2", "-s", "kemvo", "-t", "6", "-v"}, {}, nullptr, bin);
  EXPECT_EQ(w.outcome.status, 1) << w.outcome.out << w.outcome.err;
  EXPECT_TRUE(contains(w.outcome.out, "\nnot finished\n")) << w.outcome.out;
  EXPECT_TRUE(contains(w.outcome.err, "split: cube ")) << w.outcome.err;
  expect_nothing_left(w, {"f.cnf", "f.txt", "f.clauses", "bin", "f.res.cnf"}, "time limit");
  expect_verified("f", "time limit", true);
}

// A cube stopped past its allowance ends its race before its own cubes
// start: no process of it outlives the run, and the joined H is right.
TEST_F(Race, CubesSplitAgainLeaveNothingBehind) {
  copy_problem(solve_test::bench_instance("hwmcc-pg/srg5_k2"));
  const Watched w = run_watched({"f", "--split", "1", "--refine", "0.1", "--refine-depth", "3", "-j", "1", "-v"});
  ASSERT_EQ(w.outcome.status, 0) << w.outcome.out << w.outcome.err;
  EXPECT_TRUE(contains(w.outcome.err, ": split again into cube ")) << w.outcome.err;
  expect_nothing_left(w, with_result(kProblemFiles), "split again");
  expect_verified("f", "split again");
}

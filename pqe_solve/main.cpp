// pqe-solve: solves a problem with the library (simplification, then the
// strategies' race) and writes the first H found.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "formula/console.h"
#include "formula/dimacs.h"
#include "formula/program.h"
#include "pqe/pqe.hpp"
#include "pqe_solve/options.h"
#include "pqe_solve/report.h"

namespace {

typedef std::chrono::steady_clock Clock;

enum ExitStatus { kFinished = 0, kNotFinished = 1, kRejected = 2, kBadInput = 3 };

const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t pending_signal = 0;
// Set while the library solves: a signal then asks it to stop and clean up;
// at any other time it ends the program at once.
volatile std::sig_atomic_t solving = 0;

extern "C" void on_end_signal(int sig) {
  pending_signal = sig;
  if (solving) return;
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_signal_handlers() {
  struct sigaction sa = {};
  sa.sa_handler = on_end_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);
}

[[noreturn]] void die_by_signal(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);  // only if the signal was blocked
}

// Blocks or unblocks SIGINT, SIGTERM and SIGHUP.
void hold_end_signals(int how) {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kEndSignals) sigaddset(&held, sig);
  sigprocmask(how, &held, nullptr);
}

pqe::Strategy library_strategy(StrategyKind k) {
  if (k == StrategyKind::BP) return pqe::Strategy::BP;
  return k == StrategyKind::KEMVO ? pqe::Strategy::KEMVO : pqe::Strategy::LUNSK;
}

pqe::Problem library_problem(const PqeProblem &p) {
  pqe::Problem q;
  q.set_num_vars(p.num_vars);
  for (const CUBE &C : p.F) q.add_clause(C);
  for (int v : p.free_vars) q.add_free(v);
  for (int t : p.targets) q.add_target(t);
  return q;
}

// The time limit counts from the program's start.
pqe::Options library_options(const SolveOptions &o, Clock::time_point start) {
  pqe::Options lo;
  if (o.time_limit > 0)
    lo.time_limit = std::max(1e-3, o.time_limit - std::chrono::duration<double>(Clock::now() - start).count());
  lo.jobs = o.jobs;
  for (StrategyKind k : o.strategies) lo.strategies.push_back(library_strategy(k));
  lo.terminate = [] { return pending_signal != 0; };
  if (o.verbose) lo.log = [](const std::string &line) { fprintf(stderr, "pqe-solve: %s\n", line.c_str()); };
  return lo;
}

SimplifyStats simplify_stats(const pqe::SimplifyFigures &f) {
  SimplifyStats s;
  s.units = f.units;
  s.subsumed = f.subsumed;
  s.eliminated = f.eliminated;
  s.blocked = f.blocked;
  s.clauses_before = f.clauses_before;
  s.clauses_after = f.clauses_after;
  s.vars_before = f.vars_before;
  s.vars_after = f.vars_after;
  return s;
}

// The readers end the program with status 3 on bad files.
PqeProblem read_problem_or_exit(const std::string &root) {
  PqeProblem p;
  ReadError err;
  if (!read_problem(root, p, err, print_warning)) exit_on(err);
  return p;
}

double cpu_seconds_with_children() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage ru = {};
    getrusage(who, &ru);
    total += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
             static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// An unfinished H only has to be over the free variables and implied by F.
pqe::Verification verify(const pqe::Problem &p, const std::vector<pqe::Clause> &H, bool finished, bool verbose) {
  pqe::VerifyOptions vo;
  vo.implied_only = !finished;
  if (verbose) vo.log = [](const std::string &line) { fprintf(stderr, "pqe-solve: verify: %s\n", line.c_str()); };
  return pqe::verify(p, H, vo);
}

// Prints the verdict; false when it rejects H.
bool accept(const pqe::Verification &v, bool finished) {
  switch (v.verdict) {
    case pqe::Verdict::VERIFIED:
      printf("verify: VERIFIED%s\n", finished ? "" : " (every clause implied)");
      return true;
    case pqe::Verdict::WRONG:
      printf("verify: WRONG: %s\n", v.reason.c_str());
      return false;
    case pqe::Verdict::UNKNOWN:
      break;
  }
  printf("verify: UNKNOWN: %s\n", v.reason.c_str());
  return true;
}

void write_result(const DNF &H, const std::string &path, int num_vars) {
  hold_end_signals(SIG_BLOCK);  // a signal waits until the file is whole
  const bool written = print_dnf(H, path, num_vars);
  hold_end_signals(SIG_UNBLOCK);
  if (!written) {
    fprintf(stderr, "pqe-solve: cannot write file %s\n", path.c_str());
    exit(kBadInput);
  }
  printf("result: %s\n", path.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  program_setting = Program::SOLVE;
  const Clock::time_point start = Clock::now();
  // Each line reaches the output at once: a signal can end the run.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  exit_when_out_of_memory();
  const SolveOptions o = parse_options(argc, argv);
  install_signal_handlers();
  const PqeProblem p = read_problem_or_exit(o.root);

  solving = 1;
  const pqe::Problem problem = library_problem(p);
  const pqe::Result race = pqe::solve(problem, library_options(o, start));
  solving = 0;
  if (pending_signal != 0) die_by_signal(pending_signal);
  print_simplification(simplify_stats(race.stats.simplification),
                       static_cast<size_t>(race.stats.simplification.clauses_of_h));
  const bool finished = race.status == pqe::Status::FINISHED;
  if (!finished)
    for (const std::string &failure : race.failures) fprintf(stderr, "pqe-solve: %s\n", failure.c_str());
  const DNF H(race.clauses.begin(), race.clauses.end());

  RunFigures f;
  f.finished = finished;
  f.winner = race.stats.winner;
  f.why_not = race.status == pqe::Status::FAILED && !race.failures.empty() ? "every strategy failed" : race.reason;
  f.wall = std::chrono::duration<double>(Clock::now() - start).count();
  f.cpu = cpu_seconds_with_children();
  f.clauses = H.size();
  print_figures(f);
  if (o.verify && !accept(verify(problem, race.clauses, finished, o.verbose), finished)) {
    printf("result not written\n");
    return kRejected;
  }
  write_result(H, o.out, p.num_vars);
  printf(finished ? "successful termination\n" : "not finished\n");
  return finished ? kFinished : kNotFinished;
}

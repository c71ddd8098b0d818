// pqe-solve: reads a problem, solves it with libpqe and writes H. The
// library does the work; the program owns the command line, the signals,
// the result file and the report.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <new>
#include <string>

#include "app/problem_input.h"
#include "app/result_file.h"
#include "app/signals.h"
#include "formula/console.h"
#include "pqe/pqe.hpp"
#include "pqe_solve/options.h"
#include "pqe_solve/report.h"
#include "pqe_solve/split_files.h"
#include "pqe_solve/split_run.h"

using pqe_core::open_standard_descriptors;

namespace {

typedef std::chrono::steady_clock Clock;

enum ExitStatus { kFinished = 0, kNotFinished = 1, kRejected = 2, kBadInput = 3 };

int complain(const std::string &message) {
  fprintf(stderr, "pqe-solve: %s\n", message.c_str());
  return kBadInput;
}

bool stop_requested() { return app::ending_signal() != 0; }

void say(const std::string &line) { fprintf(stderr, "pqe-solve: %s\n", line.c_str()); }

// The time limit counts from the program's start: reading is part of the run.
pqe::Options library_options(const SolveOptions &o, Clock::time_point start) {
  pqe::Options lo = o.solve;
  if (lo.time_limit > 0)
    lo.time_limit = std::max(1e-3, lo.time_limit - std::chrono::duration<double>(Clock::now() - start).count());
  lo.terminate = stop_requested;
  lo.on_process = [](int pid, bool started) {
    if (started)
      app::helper_started(pid);
    else
      app::helper_ended(pid);
  };
  if (o.verbose) lo.log = say;
  return lo;
}

// The time limit, from the program's start, for the reading: the library
// has its own from then on.
std::function<bool()> limit_passed(const SolveOptions &o, Clock::time_point start) {
  const double limit = o.solve.time_limit;
  return [limit, start] { return limit > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= limit; };
}

// The run of a problem that the time limit cut short while it was read:
// nothing is known of H yet.
pqe::Result unread(Clock::time_point start) {
  pqe::Result r;
  r.status = pqe::Status::LIMIT;
  r.reason = "the time limit was reached";
  r.stats.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.stats.cpu_seconds = static_cast<double>(clock()) / CLOCKS_PER_SEC;
  return r;
}

// An unfinished H only has to be over the free variables and implied by F.
pqe::Verification check(const pqe::Problem &p, const pqe::Result &r, const pqe::VerifyOptions &given, bool verbose) {
  pqe::VerifyOptions vo = given;
  vo.implied_only = r.status != pqe::Status::FINISHED;
  vo.terminate = stop_requested;
  if (verbose) vo.log = [](const std::string &line) { say("verify: " + line); };
  try {
    return pqe::verify(p, r.clauses, vo);
  } catch (const std::bad_alloc &) {
    return pqe::Verification{pqe::Verdict::UNKNOWN, "out of memory", ""};
  }
}

// The run's problem: the one named, or with --join the split's own.
app::ProblemSource source_of(const SolveOptions &o) {
  if (o.join.empty()) return app::classify_problem(o.problem);
  return app::ProblemSource{app::ProblemSource::ROOT, split_problem_root(o.join)};
}

pqe::Result solve(const SolveOptions &o, const pqe::Problem &p, const pqe::Options &lo) {
  if (!o.join.empty()) return join_split(o.join, p, lo);
  return o.split > 0 ? solve_split(p, lo, o.split, Refinement{o.refine, o.refine_depth}) : pqe::solve(p, lo);
}

// --emit writes a folder and no result; a stop leaves nothing of it.
int emit(const SolveOptions &o, Clock::time_point start) {
  pqe::Problem p;
  const bool read = app::read_problem(app::classify_problem(o.problem), o.targets, p, limit_passed(o, start));
  app::defer_ending_signals(true);
  const bool written = read && emit_split(p, library_options(o, start), o.split, o.emit, stdout);
  app::defer_ending_signals(false);
  if (!written) fputs("not finished (nothing written)\n", stdout);
  return written ? kFinished : kNotFinished;
}

int run(const SolveOptions &o, Clock::time_point start) {
  if (!o.emit.empty()) return emit(o, start);
  const app::ProblemSource source = source_of(o);
  const std::string target = o.out.empty() ? (o.join.empty() ? app::default_result_name(source) : o.join + ".res.cnf") : o.out;
  app::ResultFile result;
  std::string why;
  if (!result.open(target, why)) return complain("cannot write file " + target + ": " + why);
  FILE *report = result.to_standard_output() ? stderr : stdout;
  const std::string shown = result.to_standard_output() ? "to standard output" : "file " + target;
  pqe::Problem p;
  const bool read = app::read_problem(source, o.targets, p, limit_passed(o, start));
  const std::string warning = read ? app::quantifier_warning(source, p) : "";
  if (!warning.empty()) say("warning: " + warning);

  app::defer_ending_signals(true);
  const pqe::Options lo = library_options(o, start);
  const pqe::Result r = read ? solve(o, p, lo) : unread(start);
  const bool finished = r.status == pqe::Status::FINISHED;
  pqe::Verification verdict{pqe::Verdict::VERIFIED, "", ""};
  if (o.verify && read) verdict = check(p, r, o.check, o.verbose);
  app::defer_ending_signals(false);  // a signal received meanwhile ends the program here

  // The result first: a report that cannot be printed costs nothing.
  const bool accepted = verdict.verdict != pqe::Verdict::WRONG;
  const bool written = accepted && result.commit(r.clauses, p.num_vars(), why, o.stamp ? result_stamp(p, finished) : "");
  print_figures(report, r, o.join.empty() && read);
  for (const std::string &warning : r.warnings) say("warning: " + warning);
  if (!finished)
    for (const std::string &failure : r.failures) say(failure);
  if (o.verify && read) print_verdict(report, verdict, finished);
  if (!accepted) {
    fputs("result not written\n", report);
    return kRejected;
  }
  if (!written) return complain("cannot write " + shown + ": " + why);
  fprintf(report, "result: %s\n", result.to_standard_output() ? "standard output" : target.c_str());
  fputs(finished ? "successful termination\n" : "not finished\n", report);
  return finished ? kFinished : kNotFinished;
}

}  // namespace

int main(int argc, char **argv) {
  const Clock::time_point start = Clock::now();
  open_standard_descriptors();
  // Each line reaches the output at once: a signal can end the run.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const SolveOptions o = parse_options(argc, argv);
  app::install_signal_handlers();
  try {
    return run(o, start);
  } catch (const pqe::InputError &e) {
    return complain(e.what());
  } catch (const std::bad_alloc &) {
    return complain("out of memory");
  } catch (const std::exception &e) {
    // No reading error may end the program by an abort (and leave files).
    return complain(e.what());
  }
}

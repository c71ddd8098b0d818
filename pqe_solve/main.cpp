// pqe-solve: simplifies a problem, races the strategies in child processes
// and writes the first H found.
#include <sys/resource.h>

#include <cstdio>
#include <new>
#include <string>

#include <minisat/mtl/XAlloc.h>

#include "formula/console.h"
#include "formula/dimacs.h"
#include "formula/program.h"
#include "pqe_solve/options.h"
#include "pqe_solve/portfolio.h"
#include "pqe_solve/report.h"
#include "pqe_solve/simplify.h"
#include "verify/verifier.h"

namespace {

enum ExitStatus { kFinished = 0, kNotFinished = 1, kRejected = 2, kBadInput = 3 };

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

// An unfinished H only has to be over the free variables and implied by F:
// without targets that is all a result has to be.
Verdict verify(PqeProblem p, const DNF &H, bool finished, bool verbose) {
  if (!finished) p.targets.clear();
  try {
    Verifier v(p, H);
    return v.run([&](const std::string &line) {
      if (verbose) fprintf(stderr, "pqe-solve: verify: %s\n", line.c_str());
    });
  } catch (const Minisat::OutOfMemoryException &) {
  } catch (const std::bad_alloc &) {
  }
  return Verdict{Outcome::UNKNOWN, "out of memory"};
}

// Prints the verdict; false when it rejects H.
bool accept(const Verdict &v, bool finished) {
  switch (v.outcome) {
    case Outcome::VERIFIED:
      printf("verify: VERIFIED%s\n", finished ? "" : " (every clause implied)");
      return true;
    case Outcome::WRONG:
      printf("verify: WRONG: %s\n", v.reason.c_str());
      return false;
    case Outcome::UNKNOWN:
      break;
  }
  printf("verify: UNKNOWN: %s\n", v.reason.c_str());
  return true;
}

void write_result(const DNF &H, const std::string &path, int num_vars) {
  bool written;
  {
    SignalsHeld held;  // a signal waits until the file is whole
    written = print_dnf(H, path, num_vars);
  }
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
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.time_limit));
  const PqeProblem p = read_problem_or_exit(o.root);

  Simplified s = simplify(p);
  print_simplification(s.stats, s.H0.size());
  RaceResult race;
  if (s.settled) {
    race.finished = true;
    race.winner = "simplification";
  } else {
    race = run_race(s.prob, o, deadline);
  }
  DNF H = s.H0;
  H.insert(H.end(), race.clauses.begin(), race.clauses.end());

  RunFigures f;
  f.finished = race.finished;
  f.winner = race.winner;
  f.why_not = race.why_not;
  f.wall = std::chrono::duration<double>(Clock::now() - start).count();
  f.cpu = cpu_seconds_with_children();
  f.clauses = H.size();
  print_figures(f);
  if (o.verify && !accept(verify(p, H, race.finished, o.verbose), race.finished)) {
    printf("result not written\n");
    return kRejected;
  }
  write_result(H, o.out, p.num_vars);
  printf(race.finished ? "successful termination\n" : "not finished\n");
  return race.finished ? kFinished : kNotFinished;
}

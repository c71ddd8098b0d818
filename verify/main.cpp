// pqe-verify: judges a result file of the solvers against its problem.
#include <sys/time.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <minisat/mtl/XAlloc.h>

#include "formula/console.h"
#include "formula/dimacs.h"
#include "formula/program.h"
#include "verify/verifier.h"

namespace {

enum ExitStatus { kVerified = 0, kWrong = 1, kUnknown = 2, kBadInput = 3 };

const char kUsage[] =
    "usage: pqe-verify root result.cnf [t<seconds>]\n"
    "Checks that result.cnf, a formula H over the free variables, solves the\n"
    "partial quantifier elimination problem of root.cnf (the formula F),\n"
    "root.txt (the free variables Y; all others are quantified) and\n"
    "root.clauses (0-based indices of the target clauses G in F):\n"
    "  every clause of H has free variables only,\n"
    "  F implies every clause of H,\n"
    "  H and Exists X [F without G] together imply Exists X [F].\n"
    "t<seconds>  stop with UNKNOWN after this much CPU time (t600 or t1,000)\n"
    "The last line printed is VERIFIED, WRONG: <why> or UNKNOWN: <why>.\n"
    "Exit status: 0 verified, 1 wrong, 2 unknown (time limit or memory ran out),\n"
    "  3 bad input: a file that cannot be read or is malformed, a free variable\n"
    "  or a target index out of range, or a bad command line.\n";

// The time limit's signal handler reaches the running verifier through it.
Verifier *volatile active_verifier = nullptr;

extern "C" void on_time_limit(int) {
  if (active_verifier != nullptr) active_verifier->interrupt();
}

// Interrupts v once the process has used the given CPU seconds; the limit
// is lifted when the guard goes, before v does.
class TimeLimit {
 public:
  TimeLimit(Verifier &v, long long seconds) {
    if (seconds == 0) return;
    active_verifier = &v;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_time_limit;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
    set_timer(seconds);
  }
  ~TimeLimit() {
    set_timer(0);
    active_verifier = nullptr;
  }

 private:
  static void set_timer(long long seconds) {
    struct itimerval tv;
    memset(&tv, 0, sizeof tv);
    tv.it_value.tv_sec = static_cast<time_t>(seconds);
    setitimer(ITIMER_PROF, &tv, nullptr);
  }
};

[[noreturn]] void bad_command_line(const std::string &message) {
  fprintf(stderr, "pqe-verify: %s\n\n%s", message.c_str(), kUsage);
  exit(kBadInput);
}

// A year of CPU time is more than any run needs and fits every time_t.
const long long kMaxSeconds = 365LL * 24 * 3600;

long long parse_time_limit(const char *arg) {
  bool ok = false;
  const long long seconds = arg[0] == 't' ? read_int_num(arg + 1, ok) : 0;
  if (!ok || seconds < 1 || seconds > kMaxSeconds)
    bad_command_line(std::string("bad time limit '") + arg + "': expected t<seconds>, from t1 to t" +
                     std::to_string(kMaxSeconds));
  return seconds;
}

// The readers end the program with status 3 on bad files. result_vars is
// the variable count of the result's header.
void read_inputs(const std::string &root, const std::string &result, PqeProblem &p, DNF &H,
                 int &result_vars) {
  ReadError err;
  if (!read_problem(root, p, err, print_warning)) exit_on(err);
  read_dimacs_file(result, H, result_vars);
}

double cpu_seconds() {
  double user = 0, sys = 0;
  get_runtime(user, sys);
  return user + sys;
}

int finish(const Verdict &v) {
  printf("time: %.2f s\n", cpu_seconds());
  switch (v.outcome) {
    case Outcome::VERIFIED:
      printf("VERIFIED\n");
      return kVerified;
    case Outcome::WRONG:
      printf("WRONG: %s\n", v.reason.c_str());
      return kWrong;
    case Outcome::UNKNOWN:
      break;
  }
  printf("UNKNOWN: %s\n", v.reason.c_str());
  return kUnknown;
}

Verdict verify(const PqeProblem &p, const DNF &H, long long seconds) {
  Verifier v(p, H);
  TimeLimit limit(v, seconds);
  Verdict verdict = v.run([](const std::string &line) { printf("%s\n", line.c_str()); });
  if (verdict.outcome == Outcome::UNKNOWN)
    verdict.reason = "time limit of " + std::to_string(seconds) + " s reached, " + verdict.reason;
  return verdict;
}

}  // namespace

int main(int argc, char **argv) {
  program_setting = Program::VERIFY;
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return kVerified;
  }
  if (argc != 3 && argc != 4) bad_command_line("expected a root, a result file and an optional time limit");
  const long long seconds = argc == 4 ? parse_time_limit(argv[3]) : 0;
  PqeProblem p;
  DNF H;
  int result_vars = 0;
  read_inputs(argv[1], argv[2], p, H, result_vars);
  printf("problem: %s (%d variables, %zu clauses, %zu free variables, %zu targets)\n", argv[1],
         p.num_vars, p.F.size(), p.free_vars.size(), p.targets.size());
  printf("result: %s (%zu clauses)\n", argv[2], H.size());
  // The solvers copy F's count; another one hints at a file from elsewhere.
  if (result_vars != p.num_vars)
    printf("note: the result's header declares %d variables, F has %d\n", result_vars, p.num_vars);
  fflush(stdout);
  Verdict verdict;
  try {
    verdict = verify(p, H, seconds);
  } catch (const Minisat::OutOfMemoryException &) {
    verdict = Verdict{Outcome::UNKNOWN, "out of memory"};
  } catch (const std::bad_alloc &) {
    verdict = Verdict{Outcome::UNKNOWN, "out of memory"};
  }
  const int status = finish(verdict);
  fflush(stdout);
  return status;
}

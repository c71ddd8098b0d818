// pqe-verify: judges a result file of the solvers against its problem,
// with libpqe's verifier.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/problem_input.h"
#include "formula/console.h"
#include "formula/dimacs.h"
#include "pqe/pqe.hpp"

using pqe_core::open_standard_descriptors;
using pqe_core::read_int_num;

namespace {

// These values are the exit statuses that kUsage promises, so a change here needs the same change
// in that text.
enum ExitStatus { kVerified = 0, kWrong = 1, kUnknown = 2, kBadInput = 3 };

const char kUsage[] =
    "usage: pqe-verify root result.cnf [t<seconds>] [--targets FILE] [--method M]\n"
    "Checks that result.cnf, a formula H over the free variables, solves the\n"
    "partial quantifier elimination problem of root.cnf (the formula F),\n"
    "root.txt (the free variables Y; all others are quantified) and\n"
    "root.clauses (0-based indices of the target clauses G in F):\n"
    "  every clause of H has free variables only,\n"
    "  F implies every clause of H,\n"
    "  H and Exists X [F without G] together imply Exists X [F].\n"
    "The problem may also be root.cnf, a QDIMACS file (a name ending in\n"
    ".qdimacs, or an existing file with no root.cnf beside it) or - for\n"
    "standard input: its e variables are X, all others are free, and every\n"
    "clause is a target unless --targets names them.\n"
    "t<seconds>      stop with UNKNOWN once the checks have run this long\n"
    "                (wall-clock seconds, t600 or t1,000)\n"
    "--targets FILE  0-based indices of the target clauses, in place of\n"
    "                root.clauses\n"
    "--method M      how to decide: auto (the SAT checks and, with targets,\n"
    "                decision diagrams at once; the first answer wins),\n"
    "                diagrams or sat (default auto)\n"
    "The last line printed is VERIFIED, WRONG: <why> or UNKNOWN: <why>.\n"
    "Exit status: 0 verified, 1 wrong, 2 unknown (time limit or memory ran out),\n"
    "  3 bad input: a file that cannot be read or is malformed, a free variable\n"
    "  or a target index out of range, or a bad command line.\n";

struct VerifyArgs {
  std::string problem, result, targets;
  long long seconds = 0;  // 0: no limit
  pqe::VerifyMethod method = pqe::VerifyMethod::AUTO;
};

// Ends the program itself, so callers need no error path after it. complain, by contrast, only
// returns the status for main to pass on and leaves out the usage text, as the command line was
// fine by then.
[[noreturn]] void bad_command_line(const std::string &message) {
  fprintf(stderr, "pqe-verify: %s\n\n%s", message.c_str(), kUsage);
  exit(kBadInput);
}

int complain(const std::string &message) {
  fprintf(stderr, "pqe-verify: %s\n", message.c_str());
  return kBadInput;
}

// A year is more than any run needs.
const long long kMaxSeconds = 365LL * 24 * 3600;

long long parse_time_limit(const char *arg) {
  bool ok = false;
  // ok starts false, so an argument without the leading t fails the same test below as an
  // unreadable number. t600 gives 600; t0 is refused, which keeps 0 free to mean that no limit was
  // given.
  const long long seconds = arg[0] == 't' ? read_int_num(arg + 1, ok) : 0;
  if (!ok || seconds < 1 || seconds > kMaxSeconds)
    bad_command_line(std::string("bad time limit '") + arg + "': expected t<seconds>, from t1 to t" +
                     std::to_string(kMaxSeconds));
  return seconds;
}

// The library's setting verify.method: its check and its words.
pqe::VerifyMethod parse_method(const char *arg) {
  // A scratch object that only parses the name. As bad_command_line does not return, vo.method is
  // read only after set has accepted the value.
  pqe::VerifyOptions vo;
  try {
    vo.set("verify.method", arg);
  } catch (const pqe::InputError &e) {
    bad_command_line(e.what());
  }
  return vo.method;
}

// Options may stand before, between or after the positional arguments, and a repeated option
// overrides the earlier one. Arguments are handled from left to right, so --help takes effect only
// if nothing before it was refused.
VerifyArgs parse_args(int argc, char **argv) {
  VerifyArgs a;
  std::vector<const char *> positional;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(kUsage, stdout);
      exit(kVerified);
    }
    if (strcmp(argv[i], "--method") == 0) {
      if (i + 1 == argc) bad_command_line("option --method needs auto, diagrams or sat");
      // The increment consumes the option's value, so the loop does not take it for a positional
      // argument.
      a.method = parse_method(argv[++i]);
    } else if (strcmp(argv[i], "--targets") != 0) {
      // A lone - also lands here, which lets standard input be named as the problem.
      positional.push_back(argv[i]);
    } else if (i + 1 == argc || argv[i + 1][0] == '\0') {
      // An empty name is refused because an empty a.targets is what a missing --targets leaves
      // behind.
      bad_command_line("option --targets needs a file");
    } else {
      a.targets = argv[++i];
    }
  }
  if (positional.size() != 2 && positional.size() != 3)
    bad_command_line("expected a problem, a result file and an optional time limit");
  a.problem = positional[0];
  a.result = positional[1];
  if (positional.size() == 3) a.seconds = parse_time_limit(positional[2]);
  return a;
}

// Wall-clock seconds since the start, the measure of the time limit.
double wall_seconds() {
  // A static local is set on the first call, so that call fixes the start and later ones measure
  // from it. The steady clock does not jump when the system time is changed.
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Prints the closing lines and turns the verdict into the exit status. The verdict has to stay the
// last line printed, as kUsage promises to whoever reads the output.
int finish(const pqe::Verification &v) {
  if (!v.decided_by.empty()) printf("decided by: %s\n", v.decided_by.c_str());
  printf("wall time: %.2f s\n", wall_seconds());
  if (v.verdict == pqe::Verdict::VERIFIED)
    printf("VERIFIED\n");
  else
    printf("%s: %s\n", pqe::verdict_name(v.verdict), v.reason.c_str());
  fflush(stdout);
  // Only VERIFIED can give status 0; a value that matches no case falls through to kUnknown
  // instead of passing for success.
  switch (v.verdict) {
    case pqe::Verdict::VERIFIED:
      return kVerified;
    case pqe::Verdict::WRONG:
      return kWrong;
    case pqe::Verdict::UNKNOWN:
      break;
  }
  return kUnknown;
}

pqe::Verification verify(const pqe::Problem &p, const std::vector<pqe::Clause> &H, const VerifyArgs &a) {
  pqe::VerifyOptions vo;
  vo.time_limit = static_cast<double>(a.seconds);
  vo.method = a.method;
  // Progress lines share standard output with the verdict, and finish runs only after the checks
  // have returned, so they come before it.
  vo.log = [](const std::string &line) { printf("%s\n", line.c_str()); };
  return pqe::verify(p, H, vo);
}

// Reads both inputs, reports their sizes, then runs the checks. Errors while reading leave as
// exceptions for main to turn into kBadInput.
int run(const VerifyArgs &a) {
  pqe::Problem p;
  app::read_problem(app::classify_problem(a.problem), a.targets, p);
  // The reader's notes on cleaned clauses go to standard error.
  const pqe::Formula H =
      pqe::read_dimacs(a.result, [](const std::string &note) { fprintf(stderr, "%s\n", note.c_str()); });
  printf("problem: %s (%d variables, %d clauses, %zu free variables, %zu targets)\n", a.problem.c_str(),
         p.num_vars(), p.num_clauses(), p.free_vars().size(), p.targets().size());
  printf("result: %s (%zu clauses)\n", a.result.c_str(), H.clauses.size());
  // The solvers copy F's count; another one hints at a file from elsewhere.
  if (H.num_vars != p.num_vars())
    printf("note: the result's header declares %d variables, F has %d\n", H.num_vars, p.num_vars());
  // The checks may run for long, and output to a pipe or file is buffered: without the flush the
  // lines above would show up late, or not at all if the process is killed.
  fflush(stdout);
  try {
    return finish(verify(p, H.clauses, a));
  } catch (const std::bad_alloc &) {
    // Running out of memory during the checks says nothing about the result, so it ends as UNKNOWN
    // with status 2. The same exception while reading gets past this handler and ends in main with
    // status 3.
    return finish(pqe::Verification{pqe::Verdict::UNKNOWN, "out of memory", ""});
  }
}

}  // namespace

int main(int argc, char **argv) {
  open_standard_descriptors();
  wall_seconds();  // the clock starts here
  // Stands outside the try block because its errors end the program through bad_command_line.
  const VerifyArgs a = parse_args(argc, argv);
  try {
    return run(a);
  } catch (const pqe::InputError &e) {
    // The handlers are tried in order, so the one for std::exception has to stay last:
    // std::bad_alloc derives from it and would otherwise never reach its own message.
    return complain(e.what());
  } catch (const std::bad_alloc &) {
    return complain("out of memory");
  } catch (const std::exception &e) {
    // No reading error may end the program by an abort (and leave files).
    return complain(e.what());
  }
}

/*
 * Turns one strategy's run into records on standard output and an exit status: run_worker checks
 * the arguments and reads the problem, then stream_result gives the strategy the callbacks that
 * write each clause and log line as it comes.
 */
#include "pqe_solve/worker.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include "pqe_solve/records.h"

namespace {

enum ExitStatus { kDone = 0, kCannotGoOn = 2, kBadInput = 3, kGaveUp = 4 };

int stream_result(const PqeProblem &p, const std::string &arg, const char *name, const WorkerStrategy &strategy) {
  // After the first record that cannot be written, both callbacks go quiet; the strategy still
  // runs to its end, but the status is then kCannotGoOn whatever it returns.
  bool sent = true;
  std::string why;
  try {
    why = strategy(
        p, arg, [&](const CUBE &C) { sent = sent && send_clause(STDOUT_FILENO, C); },
        [&](const std::string &line) { sent = sent && send_line(STDOUT_FILENO, line); });
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "%s: out of memory\n", name);
    return kCannotGoOn;
  }
  if (!why.empty()) return send_failure(STDOUT_FILENO, why) && sent ? kGaveUp : kCannotGoOn;
  return sent && send_end_of_clauses(STDOUT_FILENO) ? kDone : kCannotGoOn;
}

}  // namespace

int run_worker(int argc, char **argv, const char *name, const WorkerStrategy &strategy) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: %s DIR [ARG]\n", name);
    return kBadInput;
  }
  PqeProblem p;
  ReadError err;
  if (!read_problem(std::string(argv[1]) + "/" + kHelperRoot, p, err, ReadWarning())) {
    fprintf(stderr, "%s: %s\n", name, err.message().c_str());
    return kBadInput;
  }
  return stream_result(p, argc == 3 ? argv[2] : "", name, strategy);
}

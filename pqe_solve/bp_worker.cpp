// pqe-bp-worker: strategy bp as a helper process, for races whose
// strategies take turns (a process can be stopped and continued, a thread
// cannot). Usage:
//   pqe-bp-worker DIR
// Reads DIR/p.cnf, DIR/p.txt and DIR/p.clauses, streams each clause of H to
// standard output as the race's records as it is found, then the closing
// record. Exit status: 0 done, 2 out of memory or output closed, 3 bad
// command line or bad input (the message on standard error).
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "formula/problem.h"
#include "pqe_solve/bp.h"
#include "pqe_solve/records.h"

namespace {

enum ExitStatus { kDone = 0, kCannotGoOn = 2, kBadInput = 3 };

int stream_result(const PqeProblem &p) {
  bool sent = true;
  try {
    solve_bp(p, BpOptions(), [&](const CUBE &C) { sent = sent && send_clause(STDOUT_FILENO, C); });
  } catch (const std::bad_alloc &) {
    fputs("pqe-bp-worker: out of memory\n", stderr);
    return kCannotGoOn;
  }
  return sent && send_end_of_clauses(STDOUT_FILENO) ? kDone : kCannotGoOn;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: pqe-bp-worker DIR\n", stderr);
    return kBadInput;
  }
  PqeProblem p;
  ReadError err;
  if (!read_problem(std::string(argv[1]) + "/" + kHelperRoot, p, err, ReadWarning())) {
    fprintf(stderr, "pqe-bp-worker: %s\n", err.message().c_str());
    return kBadInput;
  }
  return stream_result(p);
}

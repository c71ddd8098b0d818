// What the helper programs of the streaming strategies share: the command
// line, reading the problem from their directory, the record stream on
// standard output and the exit statuses. Usage:
//   <program> DIR [ARG]
// Reads DIR/p.cnf, DIR/p.txt and DIR/p.clauses, streams each clause of H
// as the race's records, then the closing record. Exit status: 0 done,
// 2 out of memory or output closed, 3 bad command line or bad input (the
// message on standard error), 4 gave up (the reason sent as a record).
#pragma once
#include <functional>
#include <string>

#include "formula/problem.h"
#include "pqe_solve/bp.h"

// What a worker's strategy gets: the problem, its extra argument ("" when
// none), where each clause and each log line goes. It returns "" when done,
// else why it gave up.
typedef std::function<std::string(const PqeProblem &, const std::string &arg, const ClauseSink &,
                                  const std::function<void(const std::string &)> &log)>
    WorkerStrategy;

int run_worker(int argc, char **argv, const char *name, const WorkerStrategy &strategy);

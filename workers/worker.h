// What the helper programs of the streaming strategies share: the command
// line, reading the problem from their directory, running their strategy's
// code from its row of the strategy table, the record stream on standard
// output and the exit statuses. Usage:
//   <program> DIR [NAME=VALUE]...
// Reads DIR/p.cnf, DIR/p.txt and DIR/p.clauses, streams each clause of H
// as the race's records, then the closing record; each NAME=VALUE is a
// setting of the strategy ("bdd.nodes=5000"). Exit status: 0 done, 2 out
// of memory or output closed, 3 bad command line or bad input (the message
// on standard error), 4 gave up (the reason sent as a record).
#pragma once
#include "pqe/pqe.hpp"

int run_worker(int argc, char **argv, pqe::Strategy strategy);

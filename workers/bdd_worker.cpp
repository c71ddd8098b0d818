// pqe-bdd-worker: strategy bdd, always as a helper process: the diagram
// package keeps its tables in globals, and a process can be killed in the
// middle of a diagram operation where a thread cannot. Usage:
//   pqe-bdd-worker DIR [bdd.nodes=N] (see worker.h).
#include "workers/worker.h"

int main(int argc, char **argv) { return run_worker(argc, argv, pqe::Strategy::BDD); }

// pqe-bp-worker: strategy bp as a helper process, for races whose
// strategies take turns (a process can be stopped and continued, a thread
// cannot). Usage: pqe-bp-worker DIR (see worker.h).
#include "workers/worker.h"

int main(int argc, char **argv) { return run_worker(argc, argv, pqe::Strategy::BP); }

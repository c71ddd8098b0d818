// Whole pqe-solve runs on fuzzed problems; its sibling programs are the
// executables kemvo and lunsk+ built beside this harness.
#include "fuzz/whole_run.h"

int pqe_solve_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::fuzz_one_run(fuzz::Prog::SOLVE, pqe_solve_main, data, size);
}

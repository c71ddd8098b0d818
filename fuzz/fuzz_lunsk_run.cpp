// Whole lunsk+ runs on fuzzed problems.
#include "fuzz/whole_run.h"

int lunsk_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::fuzz_one_run(fuzz::Prog::LUNSK, lunsk_main, data, size);
}

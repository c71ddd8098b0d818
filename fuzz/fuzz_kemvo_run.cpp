// Whole kemvo runs on fuzzed problems.
#include "fuzz/whole_run.h"

int kemvo_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::fuzz_one_run(fuzz::Prog::KEMVO, kemvo_main, data, size);
}

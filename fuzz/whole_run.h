// Whole runs of a program on a fuzzed problem, judged by how they end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {

enum class Prog { KEMVO, LUNSK, SOLVE };
typedef int (*MainFn)(int argc, char **argv);

// Runs the program's main in a child on the problem and options that the
// bytes give (see split_run_input) and abort()s when the run crashes, hangs,
// reports an internal failure, ends with a status the program does not use,
// or writes a result that the truth tables find wrong: a finished run must
// solve the problem, an unfinished one may only hold clauses over the free
// variables that the formula implies.
int fuzz_one_run(Prog prog, MainFn main_fn, const uint8_t *data, size_t size);

}  // namespace fuzz

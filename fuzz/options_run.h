// The option parsers on fuzzed words, in-process.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tests/program_texts.h"

namespace fuzz {

// The option parser of one program.
typedef void (*OptionParser)(ExQuant &Q, int argc, char **argv);

// Parses the bytes with parser as the option words of "kemvo f" or
// "lunsk+ f" with a fresh engine. A parser that returns must leave settings that check accepts
// (it abort()s otherwise); one that stops must do so with the program's
// error status.
void parse_options(Program program, OptionParser parser, const uint8_t *data, size_t size,
                   void (*check)(const ExQuant &));

}  // namespace fuzz

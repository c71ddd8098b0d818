// The engine's tests speak as kemvo unless a test hands over other texts.
#include "tests/program_texts.h"

namespace {
const bool kKemvoTexts = (speak_as(Program::KEMVO), true);
}  // namespace

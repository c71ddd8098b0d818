/*
 * Holds the process-wide pointer to the search texts; use_program_texts must run before
 * engine_texts.
 */
#include "engine/texts.h"

#include <cassert>

namespace {
const EngineTexts *current = nullptr;
}  // namespace

void use_program_texts(const ProgramTexts &t) {
  use_report_form(*t.report);
  current = t.search;
}

const EngineTexts &engine_texts() {
  assert(current != nullptr);
  return *current;
}

// Tests take on one program's texts (its words, report lines and statuses)
// as its front end hands them over, and, for an engine, its search mode.
#pragma once
#include "dseq_program/texts.h"
#include "engine/ExQuant.h"
#include "sat_program/texts.h"

// SOLVE: the readers as pqe-solve's fuzz harness runs them, in the shared
// words with status 3.
enum class Program { KEMVO, LUNSK, SOLVE };

inline const ProgramTexts &texts_of(Program p) {
  static const ReportForm solve_form = [] {
    ReportForm f = kSharedReportForm;
    f.error_status = 3;
    return f;
  }();
  static const ProgramTexts solve = {&solve_form, kemvo::texts().search};
  switch (p) {
    case Program::KEMVO:
      return kemvo::texts();
    case Program::LUNSK:
      return lunsk::texts();
    case Program::SOLVE:
      break;
  }
  return solve;
}

inline void speak_as(Program p) { use_program_texts(texts_of(p)); }

// The program's texts, and its search on q.
inline void run_as(Program p, ExQuant &q) {
  speak_as(p);
  q.search_mode = p == Program::LUNSK ? SearchMode::LOCAL : SearchMode::WHOLE;
}

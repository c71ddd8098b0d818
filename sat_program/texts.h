// lunsk+'s words and report lines: full failure reports with status 100,
// reading errors reported as failures of the reader, and the search's texts
// in its wording. Header only, so that tests of the engine can speak as
// lunsk+ without its front end and its SAT solver.
#pragma once
#include "engine/texts.h"

namespace lunsk {

inline const ProgramTexts &texts() {
  static const ReportForm report = {
      100, true, "r1ead_dimacs", {27, 41, 56, 63, 88, 94, 107, 121, 150, 162, 121, 56, 121, 94, 27},
      "variable number",
      false,
      "cube",
  };
  static const EngineTexts search = {
      {230, 240, 80, 160, 40, 160, 56, 195, 57, 37, 67, 90, 110, 85, 275, 170, 141, 205, 122},
      "d2ec_making",
      "r4es_seqs",
      "s2gnl_cubes",
      "ycubes",
      "decision making mode of Y-variables: ",
      "failed to find literal %d in D-sequent of cube  number %d: ",
      "no left sequent for cube %d contains variable %d\n",
      "Here are all left sequents for cube %d: \n",
      "total number of  decisions on Y-vars is %m\ntotal number of  decisions on X-vars is %m\n",
      "total number of left branch S-sequents built explicitly %m\n",
      "the sum of  blocked cube D-seqs, S-seqs, lifed D-seqs and resovlents = %m\n",
      "total number of S-sequents = %m\n",
      "number D-sequents produced by resolving out X_variables = %m\n",
      true,
      true,
      true,
  };
  static const ProgramTexts t = {&report, &search};
  return t;
}

}  // namespace lunsk

// kemvo's words and report lines: the readers' shared report form (calling
// a clause a cube) and the search's texts in its wording. Header only, so
// that tests of the engine can speak as kemvo without its front end.
#pragma once
#include "engine/texts.h"

namespace kemvo {

inline const ProgramTexts &texts() {
  static const EngineTexts search = {
      {217, 233, 71, 153, 37, 154, 48, 172, 72, 33, 59, 85, 106, 79, 269, 162, 109, 192, 109},
      "d3ec_making",
      "r1es_cubes",
      "s4gnl_cubes",
      "Y-cubes",
      "decision making mode for Y-variables: ",
      "can't find lit. %d in D-sequent for cube F[%d]: ",
      "no left sequent for F[%d] contains var. %d\n",
      "The left sequents for F[%d]: \n",
      "total number of  decisions on variables of Y (respect. X) is %m (respect. %m)\n",
      "num. of left branch D-seqs (for sat. cubes) built explicitly %m\n",
      "the sum of blocked cube D-seqs, left D-seqs (for sat cubes) and resolved dseqs = %m\n",
      "total number of D-sequents for sat cubes = %m\n",
      "number D-sequents produced by resolving out X-variables = %m\n",
      false,
      false,
      false,
  };
  static const ReportForm report = [] {
    ReportForm f = kSharedReportForm;
    f.clause_word = "cube";
    return f;
  }();
  static const ProgramTexts t = {&report, &search};
  return t;
}

}  // namespace kemvo

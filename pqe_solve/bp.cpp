#include "pqe_solve/bp.h"

#include <cassert>

// Placeholder until the engine lands.
BpStats solve_bp(const PqeProblem &, const BpOptions &, const ClauseSink &) {
  assert(false && "bp strategy not built yet");
  return {};
}

// Problems of varied shape for the soak: random formulas and the corner
// cases of the input (unsatisfiable formulas, empty and unit clauses, free
// variables that occur nowhere, targets satisfied or blocked from the start,
// no quantified or no free variable, problems beyond the truth tables).
#pragma once
#include <cstdint>
#include <string>

#include "tests/pqe_check.h"

namespace soak {

struct SoakProblem {
  std::string shape;
  pqe_check::Problem problem;
  // Some target has no quantified variable (kemvo rejects such a target
  // unless told to move it to the result with option r).
  bool free_only_target = false;
};

// The index-th problem of a soak started with seed; the shapes take turns.
SoakProblem make_problem(uint64_t seed, int index);

}  // namespace soak

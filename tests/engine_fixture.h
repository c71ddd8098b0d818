// The engine set-up shared by the engine tests: a problem given inline and
// the state the readers and the option defaults leave before initialize.
#pragma once

#include <vector>

#include "engine/ExQuant.h"

namespace engine_test {

struct Problem {
  int num_vars;
  DNF F;
  std::vector<int> yvars;
  std::vector<int> targets;
};

// Fills q as the readers do and sets the option defaults; initialize is
// left to the caller.
inline void fill(ExQuant &q, const Problem &p) {
  q.F = p.F;
  q.num_vars = p.num_vars;
  q.init_solver_state();
  q.Yvars = p.yvars;
  q.Init_sgnl_cubes = p.targets;
}

}  // namespace engine_test

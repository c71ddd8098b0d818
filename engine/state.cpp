// Option defaults, path accessors and the clash count of two cubes.
#include <cassert>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "engine/clash_base.h"

void ExQuant::init_solver_state() {
  // Assigning a fresh base part puts every option back to its default, so options set before this
  // call are lost.
  static_cast<EngineOptions &>(*this) = EngineOptions();
  bcp_solved = false;
  init_prot_phase = true;
  yvar_scan_start = 0;
}

CubeType ExQuant::cube_type(const CUBE &C) const {
  if (C.empty()) return NONE;
  for (int lit : C)
    if (is_xvar(abs(lit))) return X_CUBE;
  return Y_CUBE;
}

Node &ExQuant::curr_node() {
  assert(curr_depth >= 0);
  return Tree_path[curr_depth];
}

Node &ExQuant::var_node(int var_ind) {
  // The value 2 means unassigned; Assgn_depth may then still hold an old depth, and the lookup
  // would reach a wrong node.
  assert(Var_state[var_ind].val < 2);
  return Tree_path[Assgn_depth[var_ind]];
}

int ExQuant::distance(const CUBE &C1, const CUBE &C2) { return ClashBase(C1, num_vars).distance(C2); }

// Option defaults, path accessors and the clash count of two cubes.
#include <cassert>
#include <cstdlib>

#include "engine/ExQuant.h"

void ExQuant::init_solver_state() {
  static_cast<EngineOptions &>(*this) = EngineOptions();
  if (in_lunsk()) out_root = "res";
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
  assert(Var_state[var_ind].val < 2);
  return Tree_path[Assgn_depth[var_ind]];
}

// Index of a literal in a marker table over literals: -v at v-1, v at nvars+v-1.
static int lit_table_index(int lit, int nvars) { return lit < 0 ? -lit - 1 : nvars + lit - 1; }

int ExQuant::distance(const CUBE &C1, const CUBE &C2) {
  hash_table_aux.change_marker();
  hash_table_aux.started_using();
  for (int lit : C1) {
    assert(abs(lit) <= num_vars);
    hash_table_aux.mark(lit_table_index(lit, num_vars));
  }
  int clashes = 0;
  for (int lit : C2) {
    assert(abs(lit) <= num_vars);
    if (hash_table_aux.marked(lit_table_index(-lit, num_vars)) && ++clashes == 2) break;
  }
  hash_table_aux.done_using();
  return clashes;
}

// Run initialization of lunsk+: the split of the variables, the solver over
// the whole formula, the queue of target clauses and the engine's starting
// state with its initial protection.
#include "engine/ExQuant.h"
#include "sat/minisat_adapter.h"

using namespace pqe_core;

// The engine holds the solver as an opaque handle; this file knows its type.
static void delete_solver(Msolver *Slvr) { delete Slvr; }

bool ExQuant::init() {
  Is_xvar.assign(num_vars, 1);
  for (int v : Yvars) Is_xvar[v - 1] = 0;
  Lit_cubes0.assign(num_vars, {});
  Lit_cubes1.assign(num_vars, {});
  initialize_cube_vects(F, Lit_cubes0, Lit_cubes1);
  Fslvr = SolverPtr(init_sat_solver(num_vars), SolverDeleter{delete_solver});
  accept_new_clauses(Fslvr.get(), F);
  // The queue is worked from the back: the last target clause comes first.
  for (int t : Target_cubes) {
    Init_sgnl_cubes.push_back(t);
    Prim_sgnl_cubes.push_back(t);
  }
  initialize();
  return assgn_init_prot_cubes();
}

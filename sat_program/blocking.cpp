// Blocking clauses by local search: the D-sequent search runs with one target
// clause as its only signal cube and the free variables decided from an
// unremovable boundary point; the D-sequent of the clause (or the literal
// that satisfies it) excludes the subspace where it is redundant.
#include <cassert>
#include <cstdio>

#include "engine/ExQuant.h"
#include "sat/minisat_adapter.h"

using namespace pqe_core;

namespace {

const char *const kSrc = "b2locking_clause";
const int kActiveTargetLine = 158;
const int kXvarNodeLine = 198;

void print_prim_sgnl_cubes(const ExQuant &Q) {
  printf("Prim_sgnl_cubes-> ");
  for (int c : Q.Prim_sgnl_cubes) printf("%d ", c);
  printf("\n");
}

// Recounts the signal scores from the signal flags of the cubes.
void recount_sgnl_vars(ExQuant &Q) {
  Q.Sgnl_xvars.clear();
  Q.Sgnl_yvars.clear();
  for (VarState &vs : Q.Var_state) vs.in_sgnl_array = 0;
  Q.set_init_counts();
  Q.num_sgnl_xvars = static_cast<int>(Q.Sgnl_xvars.size());
  Q.num_sgnl_yvars = static_cast<int>(Q.Sgnl_yvars.size());
}

// A negative depth marks redundancy for the whole problem, as mark_glob_red sets with -1; a
// redundant cube at depth 0 or more does not count as such.
bool glob_red(const ExQuant &Q, int cube_ind) {
  return Q.Cube_info[cube_ind].state == REDUNDANT && Q.Red_cube_depth[cube_ind] < 0;
}

// Every cube but those redundant for the whole problem becomes active again,
// without D-sequents.
void reset_cube_states(ExQuant &Q) {
  const int m = static_cast<int>(Q.F.size());
  Q.num_ycubes = 0;
  for (int i = 0; i < m; ++i) {
    if (!glob_red(Q, i)) {
      Q.Cube_info[i].state = ACTIVE;
      Q.Red_cube_depth[i] = Q.num_vars + 1;
    }
    // Cubes left redundant are counted too, since the test is on the type alone.
    if (Q.Cube_info[i].type == Y_CUBE) Q.num_ycubes++;
    Q.Left_dseqs[i].clear();
    Q.Sat_vars[i].clear();
    Q.Act_dseqs[i].clear();
  }
  Q.init_ycubes = Q.num_req_ycubes = Q.num_ycubes;
  Q.State_lit.assign(m, 0);
}

}  // namespace

// Fslvr must have just answered satisfiable, since its model supplies the point. False means
// ds_kemvo returned nonzero: B is not filled and the engine is not reset, and prove_red and
// lunsk_plus then give up in turn.
bool ExQuant::blocking_clause(CLAUSE &B, int cube_ind) {
  if (verbose) printf("blocking clause\n");
  fill_yas(Fslvr.get());
  init_sgnl_cubes(cube_ind);
  if (ds_kemvo() != 0) return false;
  // B must be formed before loc_init, which clears the D-sequents and state literals it is built
  // from.
  form_blocking_clause(B, cube_ind);
  loc_init(B, cube_ind);
  return true;
}

// Appends to Yas, which loc_init empties after the search. With Yvars 2 and 5, the first true and
// the second false in the model, it adds 2 and -5.
void ExQuant::fill_yas(Msolver *Slvr) {
  for (int v : Yvars) Yas.push_back(model_true(Slvr, v) ? v : -v);
}

// The cube must be active or redundant for the whole problem; a satisfied one is not accepted, so
// loc_init resets the cube states before calling this.
void ExQuant::init_sgnl_cubes(int cube_ind) {
  for (CubeInfo &info : Cube_info) info.signal = 0;
  CubeInfo &El = Cube_info[cube_ind];
  if (El.state == ACTIVE) {
    El.signal = 1;
    El.depth = -1;
    num_act_sgnl_cubes = 1;
  } else {
    assert(El.state == REDUNDANT);
    assert(Red_cube_depth[cube_ind] < 0);
    El.depth = num_vars + 1;
    num_act_sgnl_cubes = 0;
  }
  recount_sgnl_vars(*this);
  num_sgnl_cubes = num_act_sgnl_cubes;
}

void ExQuant::form_blocking_clause(CLAUSE &B, int cube_ind) {
  if (verbose) {
    printf("form_blocking_clause\n");
    print_prim_sgnl_cubes(*this);
  }
  const CubeInfo &El = Cube_info[cube_ind];
  switch (El.state) {
    case ACTIVE:
      // A finished search must have settled the target. The report does not return, so control
      // cannot run on into the next case.
      failure_report(kSrc, kActiveTargetLine, [&] { print_cube_state(cube_ind, true); });
    case REDUNDANT:
      B = Act_dseqs[cube_ind];
      break;
    default:
      assert(El.state == SATISFIED);
      add_cause_lit(B, cube_ind);
  }
  if (verbose) {
    printf("B-> ");
    print_cube1(B, true);
    printf("cube_ind = %d\n", cube_ind);
    print_cube_state(cube_ind, true);
    printf("Red_cube_depth[%d] = %d\n", cube_ind, Red_cube_depth[cube_ind]);
  }
}

void ExQuant::add_cause_lit(CLAUSE &B, int cube_ind) { B.push_back(State_lit[cube_ind]); }

// Clears what the search left behind, so that the next boundary point starts without decisions; B
// changes only if the initial protection already settles the target.
void ExQuant::loc_init(CLAUSE &B, int cube_ind) {
  const int n = num_vars;
  Yas.clear();
  alg_state = DECISION_MAKING;
  bcp_mode = 0;
  delete_tree();
  for (int v : Yvars) {
    Seqs_to_check0[v - 1].clear();
    Seqs_to_check1[v - 1].clear();
  }
  Lit_activity0.assign(n, 0);
  Lit_activity1.assign(n, 0);
  Assgn_depth.assign(n, -1);
  reset_cube_states(*this);
  num_assgn_xvars = num_assgn_yvars = 0;
  form_unit_ycube_queue();
  // Recounts the signal scores for c as the only signal cube.
  init_sgnl_cubes(cube_ind);
  if (verbose) print_sgnl_cubes(false);
  for (size_t i = 0; i < F.size(); ++i) {
    Ping[i].assign(F[i].size(), -1);
    Ped[i].clear();
  }
  const bool solved = assgn_init_prot_cubes();
  if (solved) {
    if (verbose) {
      printf("**num_act_sgnl_cubes = %d\n", num_act_sgnl_cubes);
      print_sgnl_cubes(false);
      printf("solved = %d\n", 1);
    }
    printf("solved = %d\n", 1);
    assert(Cube_info[cube_ind].state == REDUNDANT);
    // The target is redundant before any decision, so this D-sequent replaces the clause from the
    // search; an empty one lets prove_red end the proof.
    B = Act_dseqs[cube_ind];
  } else if (verbose) {
    printf("solved = %d\n", 0);
  }
  Formula_size.assign(n, -1);
}

// Unwinds the decision path from its deepest node, with curr_depth kept as the index of the last
// node: three nodes are cleared at depths 2, 1 and 0, ending at -1.
void ExQuant::delete_tree() {
  assert(curr_depth == (int) Tree_path.size()-1);
  while (!Tree_path.empty()) {
    const int var = Tree_path.back().var;
    VarState &Var = Var_state[var - 1];
    // Only free variables may have nodes on the path here; a quantified one stops the program.
    if (Var.xvar)
      failure_report(kSrc, kXvarNodeLine, [&] {
        print_var_state(var);
        printf("\n");
        printf("Var.xvar = %d\n", static_cast<int>(Var.xvar));
      });
    Var.val = 2;
    Sat_cubes[curr_depth].clear();
    Sgnl_cubes_at_depth[curr_depth].clear();
    Left_red_cubes[curr_depth].clear();
    curr_depth--;
    Tree_path.pop_back();
  }
  curr_depth = -1;
}

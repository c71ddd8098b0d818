// Redundancy proofs by boundary points: a target clause C is redundant once
// the formula without it, the clauses found so far and the blocking clauses
// leave no point that falsifies C.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/ExQuant.h"
#include "sat/minisat_adapter.h"

using namespace pqe_core;

namespace {

const int kPointNotExcludedLine = 61;

bool lit_false_in_model(Msolver *Slvr, int lit) { return model_true(Slvr, abs(lit)) == (lit < 0); }

// A blocking clause must exclude the point it was built for, or the proof
// would meet that point again and again.
void check_point_excluded(ExQuant &Q, Msolver *Prf, const CLAUSE &B, const CUBE &y) {
  for (int lit : B) {
    if (lit_false_in_model(Prf, lit)) continue;
    failure_report("p1rove_red", kPointNotExcludedLine, [&] {
      printf("blocking clause does not exclude the boundary point\n");
      printf("B-> ");
      Q.print_cube1(B, true);
      printf("free values of the point-> ");
      Q.print_cube1(y, true);
    });
  }
}

}  // namespace

bool ExQuant::prove_red(int cube_ind) {
  const CUBE C = F[cube_ind];
  std::unique_ptr<Msolver> Prf(init_sat_solver(num_vars));
  build_form(Prf.get(), cube_ind);
  for (;;) {
    if (!check_time()) return false;
    MlitVec point_assumps;
    add_negated_assumps(point_assumps, C);
    if (!solve_with_assumps(Prf.get(), point_assumps)) return true;
    CUBE y;
    form_assumps1(y, Prf.get());
    MlitVec y_assumps;
    add_assumps(y_assumps, y);
    CLAUSE B;
    if (solve_with_assumps(Fslvr.get(), y_assumps)) {
      num_unrem_bpoints++;
      if (!blocking_clause(B, cube_ind)) return false;
      if (max_gcount > 0 && gcount > max_gcount) return false;
      if (B.empty()) return true;
      check_point_excluded(*this, Prf.get(), B, y);
      accept_new_clause(Prf.get(), B);
      continue;
    }
    num_rem_bpoints++;
    gen_impl_cls(B, y_assumps);
    accept_new_clause(Fslvr.get(), B);
    accept_new_clause(Prf.get(), B);
    Sol_cubes.push_back(B);
    if (verbose) {
      printf("adding a solution cube: ");
      print_cube1(B, true);
    }
    num_gen_ycubes++;
    if (max_gen_ycubes > 0 && num_gen_ycubes >= max_gen_ycubes) return false;
    // An empty clause: F itself is unsatisfiable.
    if (B.empty()) return true;
  }
}

void ExQuant::build_form(Msolver *Slvr, int cube_ind) {
  for (int i = 0; i < static_cast<int>(F.size()); ++i) {
    if (i == cube_ind) continue;
    if (Cube_info[i].state == REDUNDANT) {
      // Only cubes redundant for the whole problem are left out.
      assert(Red_cube_depth[i] < 0);
      continue;
    }
    accept_new_clause(Slvr, F[i]);
  }
}

void ExQuant::form_assumps1(CUBE &y, Msolver *Slvr) {
  for (int v = 1; v <= num_vars; ++v)
    if (!Is_xvar[v - 1]) y.push_back(model_true(Slvr, v) ? v : -v);
}

void ExQuant::gen_impl_cls(CLAUSE &B, const MlitVec &assumps) { read_final_conflict(B, Fslvr.get(), assumps); }

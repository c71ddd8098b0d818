// Thin layer between the program's clauses (DIMACS literals) and the SAT
// solver library. Program variable v is library variable v-1.
#pragma once
#include <cstdint>
#include <minisat/core/Solver.h>

#include "formula/types.h"

namespace pqe_core {

typedef Minisat::Solver Msolver;
typedef Minisat::Lit Mlit;
typedef Minisat::vec<Mlit> MlitVec;

// The library's "true"; any other model value counts as false.
extern const Minisat::lbool Mtrue;

Msolver *init_sat_solver(int n);
void conv_to_mclause(MlitVec &out, const CLAUSE &C);
void accept_new_clause(Msolver *Slvr, const CLAUSE &C);
void accept_new_clauses(Msolver *Slvr, const DNF &clauses);
// Assumptions that make every literal of C true.
void add_assumps(MlitVec &out, const CUBE &C);
// Assumptions that make C false.
void add_negated_assumps(MlitVec &out, const CLAUSE &C);
int mlit_to_lit(Msolver *Slvr, Mlit L);

// Solves with every budget off; true exactly when the answer is l_True.
bool solve_with_assumps(Msolver *Slvr, const MlitVec &assumps);
// Model value of program variable v after a satisfiable answer.
bool model_true(Msolver *Slvr, int v);
// After an unsatisfiable answer: appends the negations of the assumptions the
// solver blamed, in assumption order (empty: unsatisfiable without them).
void read_final_conflict(CLAUSE &out, Msolver *Slvr, const MlitVec &assumps);

}  // namespace pqe_core

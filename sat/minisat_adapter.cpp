/*
 * Converts between DIMACS literals and the library's, and wraps solving so that callers get plain
 * answers. A solver is built, given clauses, then solved under assumptions. The model and the
 * final conflict belong to the latest solve, so they must be read before the next one.
 */
#include "sat/minisat_adapter.h"

#include <cassert>
#include <cstdlib>
#include <vector>

namespace pqe_core {

using Minisat::lbool;
using Minisat::mkLit;
using Minisat::sign;
using Minisat::var;

const Minisat::lbool Mtrue = l_True;

// Literal -3 becomes variable 2 with the sign set; 0 has no counterpart and must not come in.
static Mlit to_mlit(int lit) { return mkLit(std::abs(lit) - 1, lit < 0); }

// The caller owns the solver; clauses and assumptions may then use variables 1..n.
Msolver *init_sat_solver(int n) {
  Msolver *Slvr = new Msolver();
  for (int i = 0; i < n; i++) Slvr->newVar(l_Undef, true);
  return Slvr;
}

void conv_to_mclause(MlitVec &out, const CLAUSE &C) {
  for (int lit : C) out.push(to_mlit(lit));
}

void accept_new_clause(Msolver *Slvr, const CLAUSE &C) {
  MlitVec ps;
  conv_to_mclause(ps, C);
  Slvr->addClause(ps);
}

void accept_new_clauses(Msolver *Slvr, const DNF &clauses) {
  for (const CLAUSE &C : clauses) accept_new_clause(Slvr, C);
}

void add_assumps(MlitVec &out, const CUBE &C) { conv_to_mclause(out, C); }

void add_negated_assumps(MlitVec &out, const CLAUSE &C) {
  for (int lit : C) out.push(to_mlit(-lit));
}

int mlit_to_lit(Msolver *Slvr, Mlit L) {
  assert(var(L) < Slvr->nVars());
  return sign(L) ? -(var(L) + 1) : var(L) + 1;
}

bool solve_with_assumps(Msolver *Slvr, const MlitVec &assumps) {
  Slvr->budgetOff();
  return Slvr->solveLimited(assumps) == Mtrue;
}

bool model_true(Msolver *Slvr, int v) { return Slvr->model[v - 1] == Mtrue; }

// The library's conflict holds negated assumptions: with 3 and -5 assumed and only 3 blamed, out
// gains -3, and the literals added form a clause the formula implies.
void read_final_conflict(CLAUSE &out, Msolver *Slvr, const MlitVec &assumps) {
  // The final conflict is a plain literal vector here: index it once so the
  // walk stays linear in the sizes of both vectors.
  std::vector<char> in_conflict(2 * static_cast<size_t>(Slvr->nVars()), 0);
  for (int i = 0; i < Slvr->conflict.size(); i++) in_conflict[Minisat::toInt(Slvr->conflict[i])] = 1;
  for (int i = 0; i < assumps.size(); i++) {
    Mlit neg = ~assumps[i];
    if (in_conflict[Minisat::toInt(neg)]) out.push_back(mlit_to_lit(Slvr, neg));
  }
}

}  // namespace pqe_core

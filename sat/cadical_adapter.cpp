#include "sat/cadical_adapter.h"

#include <cadical.hpp>

namespace pqe_core {

// Quiet: the solver would print notes on standard output, which the
// programs keep for their own report. No profiling: it reads the process
// time on every call, a large share of many short incremental calls.
CadicalSolver::CadicalSolver() : slvr_(new CaDiCaL::Solver) {
  slvr_->set("quiet", 1);
  slvr_->set("profile", 0);
}
CadicalSolver::~CadicalSolver() = default;

void CadicalSolver::add_clause(const CLAUSE &C) {
  for (int lit : C) slvr_->add(lit);
  slvr_->add(0);
}

bool CadicalSolver::solve(const CUBE &assumps) {
  for (int lit : assumps) slvr_->assume(lit);
  return slvr_->solve() == 10;
}

int CadicalSolver::solve_limited(const CUBE &assumps, int conflicts) {
  for (int lit : assumps) slvr_->assume(lit);
  slvr_->limit("conflicts", conflicts);
  const int res = slvr_->solve();
  return res == 10 ? 1 : res == 20 ? 0 : -1;
}

bool CadicalSolver::model_true(int lit) { return slvr_->val(lit) > 0; }

bool CadicalSolver::failed(int lit) { return slvr_->failed(lit); }

void CadicalSolver::reserve(int max_var) { slvr_->reserve(max_var); }

void CadicalSolver::freeze(int v) { slvr_->freeze(v); }

void CadicalSolver::phase(int lit) { slvr_->phase(lit); }

}  // namespace pqe_core

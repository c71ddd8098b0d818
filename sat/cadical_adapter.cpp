#include "sat/cadical_adapter.h"

#include <cadical.hpp>

CadicalSolver::CadicalSolver() : slvr_(new CaDiCaL::Solver) {}
CadicalSolver::~CadicalSolver() = default;

void CadicalSolver::add_clause(const CLAUSE &C) {
  for (int lit : C) slvr_->add(lit);
  slvr_->add(0);
}

bool CadicalSolver::solve(const CUBE &assumps) {
  for (int lit : assumps) slvr_->assume(lit);
  return slvr_->solve() == 10;
}

bool CadicalSolver::model_true(int lit) { return slvr_->val(lit) > 0; }

bool CadicalSolver::failed(int lit) { return slvr_->failed(lit); }

// A checker's problem as the solvers take it, for the tests that hand the
// same problem to a solver and to the truth-table checker.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "formula/problem.h"
#include "tests/pqe_check.h"

using namespace pqe_core;

// Validated; a problem that does not fit fails the test.
inline PqeProblem to_pqe(const pqe_check::Problem &p) {
  PqeProblem q;
  q.F = p.clauses;
  q.num_vars = p.num_vars;
  q.free_vars = p.free_vars;
  q.targets = p.targets;
  std::string error;
  EXPECT_TRUE(validate_problem(q, error)) << error;
  return q;
}

// Joining the results of the cubes of a split (split.h) into one result of
// the whole problem, made small: sibling results merged over their common
// cube, then clauses implied by the rest removed within a budget.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formula/problem.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::PqeProblem;

struct SolvedCube {
  CUBE lits;  // the cube, in the order of its branches
  DNF H;      // a result of F & lits (or, unfinished, clauses each implied by it)
};

// H = AND over the cubes of (-c | H_c), sibling clauses merged. The cubes
// must be the leaves of a tree that branches on one variable per node, in
// any order; false with why when they are not (a gap, an overlap, a
// variable twice in a cube).
bool join_cubes(const std::vector<SolvedCube> &cubes, DNF &H, std::string &why);

struct DropBudget {
  double seconds = 5;               // wall-clock time in all
  int per_clause = 2000;            // conflicts for one clause
  std::function<bool()> terminate;  // true ends the removal early
};

// Removes clauses of H implied by the others together with F \ G of p
// (validated, the same variable numbers); returns how many went.
int64_t drop_implied(DNF &H, const PqeProblem &p, const DropBudget &b);

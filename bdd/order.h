// A static variable order from the clause structure: variables that share
// clauses are placed close together, so that each clause's diagram and each
// partial conjunction stay narrow.
#pragma once
#include <vector>

#include "formula/types.h"

namespace pqe_core {

// The diagram variables: the problem variables that occur, numbered by their
// placed level. The package keeps diagram variable k at level k (it never
// reorders here), so the placed order holds from the start without a call to move
// variables (whose cost grows faster than quadratically in their count), and
// variables that occur nowhere cost nothing.
struct VarMap {
  std::vector<int> diagram;  // per problem variable 0..num_vars: its diagram variable, or -1
  std::vector<int> problem;  // per diagram variable: its problem variable

  int size() const { return static_cast<int>(problem.size()); }
  // Gives v the next diagram variable unless it has one.
  void add(int v);
  // The diagram literal of a problem literal that has a diagram variable,
  // as a cube literal (diagram variable k is k + 1) and back.
  int to_diagram(int lit) const;
  int to_problem(int lit) const;
};

// Placement by centres of gravity, repeated while the summed span of the
// clauses shrinks; only the variables of the clauses get a diagram
// variable.
VarMap place_variables(const DNF &clauses, int num_vars);

}  // namespace pqe_core

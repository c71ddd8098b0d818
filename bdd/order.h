// A static variable order from the clause structure: variables that share
// clauses are placed close together, so that each clause's diagram and each
// partial conjunction stay narrow. Sifting improves it later.
#pragma once
#include <vector>

#include "formula/types.h"

// The variables 1..num_vars by position: order[k] is the variable at level
// k. Placement by centres of gravity, repeated while the summed span of the
// clauses shrinks; variables in no clause come last.
std::vector<int> place_variables(const DNF &clauses, int num_vars);

// Clause representations shared by every part of the solvers.
#pragma once
#include <vector>

namespace pqe_core {

// A clause as a vector of DIMACS literals; the engine calls every clause a cube.
typedef std::vector<int> CUBE;
// Clauses built for the SAT solver use the same representation.
typedef std::vector<int> CLAUSE;
// A list of cubes: formulas, results and per-cube or per-variable lists.
typedef std::vector<CUBE> DNF;

}  // namespace pqe_core

// The CaDiCaL solver for the programs of our own that gain from a stronger
// solver. Program variable v is solver variable v: CaDiCaL takes DIMACS
// literals as they are.
#pragma once
#include <memory>

#include "formula/types.h"

namespace CaDiCaL {
class Solver;
}

namespace pqe_core {

class CadicalSolver {
 public:
  CadicalSolver();
  ~CadicalSolver();
  CadicalSolver(const CadicalSolver &) = delete;
  CadicalSolver &operator=(const CadicalSolver &) = delete;

  void add_clause(const CLAUSE &C);
  // True when satisfiable under the assumptions (each literal made true).
  bool solve(const CUBE &assumps);
  // The same, giving up after the given number of conflicts: 1 satisfiable,
  // 0 unsatisfiable, -1 undecided.
  int solve_limited(const CUBE &assumps, int conflicts);
  // Model value of literal lit after a satisfiable answer.
  bool model_true(int lit);
  // After an unsatisfiable answer: whether assumption lit was used.
  bool failed(int lit);
  // Declares the variables 1..max_var.
  void reserve(int max_var);
  // Keeps variable v out of the solver's eliminations: it is assumed or
  // added in later clauses, so eliminating it would only be undone.
  void freeze(int v);
  // The value the next decision on lit's variable tries first: lit true.
  void phase(int lit);

  CaDiCaL::Solver &raw() { return *slvr_; }

 private:
  std::unique_ptr<CaDiCaL::Solver> slvr_;
};

}  // namespace pqe_core

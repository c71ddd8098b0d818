// Ownership of a SAT solver by code that does not know the solver's type:
// the adapter that makes a solver tells how to dispose of it.
#pragma once
#include <memory>

namespace Minisat {
class Solver;
}  // namespace Minisat
typedef Minisat::Solver Msolver;

struct SolverDeleter {
  void (*dispose)(Msolver *) = nullptr;
  void operator()(Msolver *s) const { dispose(s); }
};
typedef std::unique_ptr<Msolver, SolverDeleter> SolverPtr;

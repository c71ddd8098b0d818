// The SAT solver that lunsk+ keeps over the whole formula, as the engine sees
// it: an opaque handle. The engine stores and passes it but never looks
// inside, so it needs only this forward declaration; whoever makes the
// solver says how to dispose of it.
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

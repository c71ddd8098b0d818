#include "pqe_solve/simplify.h"

// Placeholder until the simplification lands: the problem unchanged.
Simplified simplify(const PqeProblem &p) {
  Simplified s;
  s.prob = p;
  s.stats.clauses_before = s.stats.clauses_after = static_cast<int64_t>(p.F.size());
  return s;
}

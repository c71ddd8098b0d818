// Strategy bdd: decision diagrams. B = Exists X [F] and C = Exists X
// [F \ G] are built by conjunction with early quantification; H is read
// off an irredundant cover of the interval [!B & C, !B], so it uses the
// freedom the targets leave instead of restating all of B.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "bdd/session.h"
#include "formula/problem.h"
#include "solver/bp.h"

namespace pqe_core {

struct BddOptions {
  DiagramLimits limits;
  // False: C is not built and H is all of Exists X [F] (still correct).
  // C is left out too when it takes more CPU time than B allows, or when
  // it or the cover with it passes the budget.
  bool use_care_set = true;
  // The diagram statistics, a line each; none when empty.
  std::function<void(const std::string &)> log;
};

struct BddStats {
  DiagramStats diagram;
  bool care_set_dropped = false;  // C not used (too dear, or not asked for): H is B's
  int64_t nodes_B = 0, nodes_C = 0;
  int64_t clauses = 0;  // of H
};

// Solves p (validated); every clause of H goes to sink, all at the end.
// Throws DiagramGaveUp when B, or the cover without C, passes the budget.
BddStats solve_bdd(const PqeProblem &p, const BddOptions &opts, const ClauseSink &sink);

}  // namespace pqe_core

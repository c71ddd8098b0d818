// Strategy bp: boundary points with SAT-model blocking, over an incremental
// CDCL solver with assumptions. The targets are proved redundant one at a
// time; clauses over the free variables found on the way form H.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "formula/problem.h"

namespace pqe_core {

// The order in which the targets are taken.
enum class TargetOrder { GIVEN, REVERSE, SHORT_FIRST };

// How far a clause of H found from a failed solve is shrunk.
enum class CoreShrink {
  NONE,      // the failed assumptions as they are
  TRIM,      // solved again under the failed ones until they stop shrinking
  MINIMIZE,  // then each literal left out in turn where F still implies the rest
};

// The defaults did best on the bundled instances: minimized cores give
// short clauses of H, each excluding many points; order and phases changed
// little.
struct BpOptions {
  // Progress lines; none when empty.
  std::function<void(const std::string &)> log;
  // Set from another thread, makes solve_bp return soon (H then holds the
  // clauses sent so far); nullptr: never.
  const std::atomic<bool> *stop = nullptr;
  TargetOrder order = TargetOrder::GIVEN;
  CoreShrink shrink = CoreShrink::MINIMIZE;
  // The solver that extends a point starts from the point's own values of
  // the quantified variables.
  bool point_phases = false;
};

struct BpStats {
  int64_t targets_dropped = 0;
  int64_t points = 0;       // boundary points met
  int64_t clauses = 0;      // clauses of H found
  int64_t blocks = 0;       // regions blocked
  int64_t aux_vars = 0;     // auxiliary variables of the blocking clauses
  bool stopped = false;     // opts.stop ended the run before H was complete
};

// Each clause of H as it is found; every one is implied by Exists X [F].
typedef std::function<void(const CUBE &)> ClauseSink;

// Solves p (validated) to its end or until opts.stop is set; every clause of
// H goes to sink as found.
BpStats solve_bp(const PqeProblem &p, const BpOptions &opts, const ClauseSink &sink);

}  // namespace pqe_core

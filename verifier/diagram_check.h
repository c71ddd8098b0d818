// The result checks by decision diagrams, for problems whose diagrams fit
// a node budget: B = Exists X [F] and C = Exists X [F \ G] are built, and
// B => H and H & C => B are decided exactly, each clause's failure with a
// free assignment that shows it. Otherwise, or when stopped, the answer is
// left to the SAT checks.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "verifier/verifier.h"

namespace pqe_core {

struct DiagramCheckLimits {
  int64_t max_nodes = 8000000;
};

struct DiagramAnswer {
  bool decided = false;
  Verdict verdict;    // when decided: VERIFIED or WRONG
  std::string why;    // when not: why the diagrams could not decide
};

// p validated; names as for Verifier; stop set from another thread ends
// the checks soon, undecided. report gets a line per passed stage.
DiagramAnswer check_by_diagrams(const PqeProblem &p, const DNF &H, const std::vector<int> &names,
                                const DiagramCheckLimits &limits, const std::atomic<bool> &stop,
                                const ReportLine &report);

}  // namespace pqe_core

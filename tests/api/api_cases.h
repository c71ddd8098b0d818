// The table of problems that every front door of libpqe (C++, C, Python) is
// tested on: random problems small enough for the truth-table checker, the
// same for the same seed everywhere. Python reads them from the program
// api_cases, which prints this table and checks results with the checker.
#pragma once
#include <string>
#include <vector>

#include "tests/pqe_check.h"

namespace api_cases {

struct Case {
  std::string name;
  // With all_targets, every clause of problem is a target (its targets
  // list says so too) and a front door is asked for full elimination.
  pqe_check::Problem problem;
  bool all_targets = false;
};

std::vector<Case> cases();

// The problem each clause index 0..n-1 a target of.
pqe_check::Problem with_all_targets(pqe_check::Problem p);

}  // namespace api_cases

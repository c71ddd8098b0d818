#include "tests/api/api_cases.h"

#include "tests/random_problems.h"

namespace api_cases {

pqe_check::Problem with_all_targets(pqe_check::Problem p) {
  p.targets.clear();
  for (size_t i = 0; i < p.clauses.size(); i++) p.targets.push_back(static_cast<int>(i));
  return p;
}

std::vector<Case> cases() {
  // Every fourth seed asks for full elimination, the way a caller without
  // targets does; the rest keep the generator's 1 to 3 targets.
  constexpr int kSeeds = 24;
  std::vector<Case> out;
  for (int seed = 1; seed <= kSeeds; seed++) {
    Case c;
    c.all_targets = seed % 4 == 0;
    c.name = "random-" + std::to_string(seed) + (c.all_targets ? "-all" : "");
    c.problem = pqe_gen::random_problem(seed);
    if (c.all_targets) c.problem = with_all_targets(c.problem);
    out.push_back(c);
  }
  // No variable at all, and variables but no clause: the decision
  // diagrams once failed on both.
  Case none;
  none.name = "no-variables";
  none.problem.clauses = {{}};
  none.all_targets = true;
  none.problem = with_all_targets(none.problem);
  out.push_back(none);
  Case no_clauses;
  no_clauses.name = "no-clauses";
  no_clauses.problem.num_vars = 3;
  no_clauses.problem.free_vars = {1, 3};
  out.push_back(no_clauses);
  return out;
}

}  // namespace api_cases

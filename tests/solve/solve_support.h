// Shared steps of the tests of pqe-solve's parts: problems in both forms,
// reference results of small problems by truth tables, and problems shaped
// to meet the corner cases of the simplification and of bp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "tests/pqe_check.h"
#include "tests/pqe_problem.h"

using namespace pqe_core;

namespace solve_test {

// Two correct results of a small problem (at most pqe_check::kMaxVars
// variables), computed by truth tables: the weakest excludes just the free
// assignments where F \ G is satisfiable and F is not; the strongest
// excludes every free assignment where F is unsatisfiable (one clause per
// assignment over all free variables). They serve as the results of a
// simplified problem, never as the judge.
DNF weakest_result(const PqeProblem &p);
DNF strongest_result(const PqeProblem &p);

// A random problem of pqe_gen::random_problem, often changed to hold one of
// the shapes a simplification has to get right: a unit target over X or Y,
// a target over Y only, a target repeated or subsumed by a non-target, a
// target subsuming a non-target, the empty target, a unit that satisfies a
// target, an unsatisfiable F.
pqe_check::Problem shaped_problem(uint64_t seed);

// Small problems that meet the corners of any strategy: F or F \ G
// unsatisfiable, no targets, nothing free or nothing quantified, unit and
// empty targets, targets over Y.
struct SmallCase {
  const char *name;
  pqe_check::Problem problem;
};
std::vector<SmallCase> small_cases();

// H0 of the simplification, then the strategy's result on the simplified
// problem (unless the simplification settled it).
DNF simplify_then(const PqeProblem &p, const std::function<DNF(const PqeProblem &)> &strategy);

// "" when h is a correct result of p, else the checker's reason.
std::string check(const pqe_check::Problem &p, const DNF &h);

}  // namespace solve_test

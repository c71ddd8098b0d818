// The two projections a partial quantifier elimination is judged by:
// B = Exists X [F] and C = Exists X [F \ G], over the free variables.
#pragma once
#include <bdd.h>

#include <cstdint>
#include <vector>

#include "bdd/order.h"
#include "bdd/schedule.h"
#include "formula/problem.h"

namespace pqe_core {

// Literals in the clauses: what a diagram session's first table is sized by.
int64_t literal_count(const DNF &clauses);

// Exists X [the clauses of p.F], X the variables that free (per problem
// variable 0..num_vars) does not mark; with_targets false leaves the
// targets out (C), true takes all of F (B). map holds every variable of F.
bdd project(const PqeProblem &p, const VarMap &map, const std::vector<char> &free, bool with_targets,
            const StepCheck &check);

// H as a diagram: the conjunction of its clauses, whose variables map holds.
bdd conjunction(const DNF &H, const VarMap &map, const StepCheck &check);

}  // namespace pqe_core

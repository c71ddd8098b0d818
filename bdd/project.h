// The two projections a partial quantifier elimination is judged by:
// B = Exists X [F] and C = Exists X [F \ G], over the free variables.
#pragma once
#include <bdd.h>

#include <vector>

#include "bdd/schedule.h"
#include "bdd/session.h"
#include "formula/problem.h"

// Sets the order of session's variables from the clause structure.
void place_order(const PqeProblem &p, DiagramSession &session);

// Exists X [the clauses of p.F], X the variables that free (per variable
// 0..num_vars) does not mark; with_targets false leaves the targets out
// (C), true takes all of F (B).
bdd project(const PqeProblem &p, const std::vector<char> &free, bool with_targets, const StepCheck &check);

// H as a diagram: the conjunction of its clauses.
bdd conjunction(const DNF &H, const StepCheck &check);

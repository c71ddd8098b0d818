// An irredundant sum of products of some function in an interval
// [lower, upper] (lower implies upper): the recursion of Minato and
// Morreale. Every cube of it implies upper; together they cover lower;
// no cube can be dropped and no literal of a cube left out without
// breaking one of the two.
#pragma once
#include <bdd.h>

#include "bdd/order.h"
#include "bdd/schedule.h"
#include "bdd/session.h"
#include "formula/types.h"

namespace pqe_core {

// The cubes, each a list of problem literals (diagram variables through
// map). What the cover holds on its way, and the cubes before they are
// spelled out, count against session's budget: past it, DiagramGaveUp.
DNF interval_cover(const bdd &lower, const bdd &upper, const VarMap &map, DiagramSession &session,
                   const StepCheck &check);

}  // namespace pqe_core

// An irredundant sum of products of some function in an interval
// [lower, upper] (lower implies upper): the recursion of Minato and
// Morreale. Every cube of it implies upper; together they cover lower;
// no cube can be dropped and no literal of a cube left out without
// breaking one of the two.
#pragma once
#include <bdd.h>

#include <cstddef>

#include "bdd/schedule.h"
#include "formula/types.h"

// The cubes, each a list of problem literals (variable v is diagram
// variable v - 1). Throws DiagramGaveUp once more than max_cubes cubes are
// held.
DNF interval_cover(const bdd &lower, const bdd &upper, size_t max_cubes, const StepCheck &check);

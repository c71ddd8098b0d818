// Conjunction with early quantification. The clauses start as parts, one
// diagram each; a quantified variable is eliminated by conjoining the
// parts that hold it and quantifying it out of the last conjunction
// (and-exists), so no partial product carries a variable once nothing
// else refers to it. The variable whose parts together hold the fewest
// variables goes first, which follows a circuit from its inputs and keeps
// the products narrow.
//
// Problem variables become diagram variables through a VarMap.
#pragma once
#include <bdd.h>

#include <functional>
#include <vector>

#include "bdd/order.h"
#include "formula/types.h"

namespace pqe_core {

// Called between steps; may throw to give up.
typedef std::function<void()> StepCheck;

// C holds only variables that map has.
bdd clause_diagram(const CUBE &C, const VarMap &map);

// parts: diagrams whose conjunction is some function P. Replaces them by
// diagrams whose conjunction is Exists {v : quantified[v]} [P], none of
// which holds a quantified variable. quantified is indexed by diagram
// variable.
void eliminate(std::vector<bdd> &parts, const std::vector<char> &quantified, const VarMap &map,
               const StepCheck &check);

// The conjunction of the parts, smallest first.
bdd conjoin(std::vector<bdd> parts, const StepCheck &check);

}  // namespace pqe_core

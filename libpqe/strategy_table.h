// The strategies, a row each. Everything that names, lists, starts or
// judges a strategy reads its row: the names the doors take, the default
// portfolio and its policy, the helper programs and their arguments, and
// each strategy's settings. A new strategy is a row here, its own files and
// its helper's build line.
#pragma once
#include <vector>

#include "pqe/pqe.hpp"
#include "solver/strategy_row.h"

namespace pqe_core {

struct StrategyEntry : StrategyRow {
  pqe::Strategy id;
};

const std::vector<StrategyEntry> &strategy_table();
const StrategyEntry &strategy_row(pqe::Strategy s);

}  // namespace pqe_core

// The strategies, a row each. Everything that names, lists, starts or
// judges a strategy reads its row: the names the doors take, the default
// portfolio and its policy, the helper programs and their arguments, and
// each strategy's settings. A new strategy is a row here, its own files and
// its helper's build line.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "pqe/pqe.hpp"

namespace pqe_core {

// Settings by full name ("bdd.nodes") and their checked values as text.
typedef std::map<std::string, std::string> SettingValues;

// Where a strategy runs. A thread cannot be stopped alone: a strategy that
// may run in one does so only when it never waits its turn, else it runs
// as its helper program like the others.
enum class Where { THREAD_OR_HELPER, HELPER };

// How its clauses come back: streamed as records while it runs (worker.h),
// or as the sibling program's result file once it has finished.
enum class Returns { RECORDS, RESULT_FILE };

// What a strategy's code gets, in a thread or in its helper program.
struct StrategyRun {
  const PqeProblem &prob;
  const SettingValues &settings;  // every setting of the strategy
  const std::atomic<bool> *stop;  // set from another thread; nullptr: never
  const std::function<void(const CUBE &)> &sink;
  const std::function<void(const std::string &)> &log;  // empty: no lines
};

// "" when done, else why the strategy gave up.
typedef std::string (*RunStrategy)(const StrategyRun &);

// A setting of one strategy, a count; its full name is "<strategy>.<name>".
struct StrategySetting {
  const char *name;
  const char *help;
  double low, high, def;
};

struct StrategyRow {
  pqe::Strategy id;
  const char *name;
  const char *help;  // one line
  Where where;
  const char *helper;  // the program that runs it
  Returns returns;
  // In the default portfolio, in the table's order; the first of it keeps
  // a slot of its own when there are two or more.
  bool in_default;
  std::vector<StrategySetting> settings;
  RunStrategy run;  // nullptr for the sibling programs
};

const std::vector<StrategyRow> &strategy_table();
const StrategyRow &strategy_row(pqe::Strategy s);

}  // namespace pqe_core

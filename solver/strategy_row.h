// What the race needs to know of a strategy: its name, where it runs, how
// its clauses come back, its settings and its code. The rows themselves
// are libpqe's strategy table (libpqe/strategy_table.h).
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formula/problem.h"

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

}  // namespace pqe_core

// The race of the strategies, all of its state in one call: at most `jobs`
// strategies run at once, the others wait their turn, turns measured in
// the CPU time each gets (but for the first strategy, when it keeps its
// slot). The first to finish wins; the others are ended. No process, file or
// directory of the race outlives the call, whichever way it ends (a winner,
// the time limit, a stop request, an exception from a callback). It installs
// no signal handler and reaps only its own processes, so several threads
// may race at once.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "solver/strategy_row.h"

namespace pqe_core {

typedef std::chrono::steady_clock Clock;

struct RaceOptions {
  std::vector<const pqe_core::StrategyRow *> strategies;  // in turn order, no repeats
  size_t jobs = 1;                        // strategies running at once, at least 1
  bool has_deadline = false;
  Clock::time_point deadline;
  std::function<bool()> terminate;  // polled every tick; true ends the race
  // Every clause of H the race finds, on the calling thread: what the
  // streaming strategies send as they go, and the winner's result when a
  // sibling program wins. Each is implied by Exists X [F]; a clause found
  // by a strategy that does not win is valid but not needed (the result's
  // H is the winner's alone).
  std::function<void(const CUBE &)> on_clause;
  std::function<void(const std::string &)> log;
  std::function<void(int pid, bool started)> on_process;
  // The path of a helper program, or "" with why it cannot be run.
  std::function<std::string(const char *program, std::string &why)> locate;
  // Per variable of the problem, its number in messages.
  std::vector<int> names;
  pqe_core::SettingValues settings;  // every setting of every strategy, as text
  // With two slots or more, the first strategy keeps one for good, and the
  // others take turns in the rest.
  bool keep_first = false;
};

enum class RaceEnd { FINISHED, LIMIT, STOPPED, FAILED };

struct StrategyFailure {
  std::string strategy, why;
};

struct RaceResult {
  RaceEnd end = RaceEnd::FAILED;
  std::string winner;                     // finished: the strategy
  DNF winner_clauses;                     // finished: the winner's whole H
  std::vector<StrategyFailure> failures;  // in turn order
  std::vector<std::string> warnings;      // what went wrong at no cost to H
};

// Races the strategies on prob (validated).
RaceResult run_race(const PqeProblem &prob, const RaceOptions &o);

}  // namespace pqe_core

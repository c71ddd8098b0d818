// The race of the strategies: each in its own child process, at most -j of
// them running at once, the others waiting their turn in time slices. The
// first to finish wins; the others are killed, and no process, file or
// directory of the race outlives it, also when a signal or the time limit
// ends it.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "pqe_solve/options.h"

typedef std::chrono::steady_clock Clock;

struct RaceResult {
  bool finished = false;
  std::string winner;  // the strategy that finished
  // The winner's H; unfinished: the clauses streamed so far, each implied
  // by Exists X [F].
  DNF clauses;
  std::string why_not;  // unfinished: why
};

// Must run before the program starts any work that a signal should not cut
// short without cleaning up: SIGINT, SIGTERM and SIGHUP end the program
// with the signal, after the race (if one is on) has been torn down.
void install_signal_handlers();

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime, so that a file
// being written is finished before the signal ends the program.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;
};

// Runs the strategies of o on prob until one finishes or the deadline
// passes (no deadline when o.time_limit is 0).
RaceResult run_race(const PqeProblem &prob, const SolveOptions &o, Clock::time_point deadline);

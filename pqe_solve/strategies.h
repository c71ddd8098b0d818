// The strategies as child processes: bp is a fork that streams the clauses
// of H through a pipe as it finds them; kemvo and lunsk run the sibling
// programs on the problem written to a private directory and their result
// file is read back once they finish.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

#include "formula/problem.h"
#include "pqe_solve/options.h"

// KILLED: ended by the race, once another strategy won or the race ended.
enum class ChildState { WAITING, RUNNING, STOPPED, FINISHED, FAILED, KILLED };

struct Child {
  StrategyKind kind = StrategyKind::BP;
  ChildState state = ChildState::WAITING;
  pid_t pid = -1;             // while the process exists (until reaped)
  int fd = -1;                // bp: read end of the clause pipe
  std::string pending;        // bp: bytes of a record not complete yet
  bool ended = false;         // bp: the closing record has arrived
  DNF clauses;                // bp: the clauses streamed; kemvo, lunsk: the result
  std::string failure;        // why the strategy failed
};

struct StrategySetup {
  const PqeProblem *prob = nullptr;
  std::string work_dir;     // private directory for the sibling programs' files
  std::string program_dir;  // where the sibling programs are
  bool verbose = false;
  // Runs first in every child: leaves the parent's signal handling.
  std::function<void()> in_child;
};

// The directory of this process's executable, "" when it cannot be told.
std::string own_program_dir();

// Starts c's process; false, with c.failure set, when it could not start.
bool start_child(Child &c, const StrategySetup &s);

// Reads what the bp child has written so far; at the end of the stream the
// pipe is closed. A malformed record fails the strategy.
void read_clauses(Child &c, int num_vars);

// Judges c once its process has ended with the wait status: finished with
// its clauses, or failed with the reason.
void collect_child(Child &c, int wstatus, const StrategySetup &s);

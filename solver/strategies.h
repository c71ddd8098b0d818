// The strategies of a race, each as its row of the strategy table says. A
// strategy that may run in a thread does so when it never has to wait its
// turn, else it runs as its helper program; the helpers either stream the
// clauses of H as they find them, or are sibling programs run on the
// problem written to a private directory, whose result file is read back
// once they finish. Processes start by fork and
// exec with only async-signal-safe calls in between, so any thread of any
// program may start them.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "solver/records.h"
#include "solver/strategy_row.h"

namespace pqe_core {

// KILLED: ended by the race, once another strategy won or the race ended.
enum class ChildState { WAITING, RUNNING, STOPPED, FINISHED, FAILED, KILLED };

struct StrategySetup {
  const PqeProblem *prob = nullptr;
  std::vector<char> free;  // free mask of prob
  // Per variable of prob, its number in the caller's problem: messages
  // name clauses as the caller knows them.
  std::vector<int> names;
  std::string work_dir;  // private directory for the helper programs' files
  // The path of a helper program, or "" with why it cannot be run.
  std::function<std::string(const char *program, std::string &why)> locate;
  bool log = false;  // collect the progress lines of a strategy in a thread
  pqe_core::SettingValues settings;  // every setting of every strategy
  // The race's stop request or time limit: a helper's problem files, large
  // ones too, are not written past it.
  std::function<bool()> stop;
};

class StrategyThread;

struct Child {
  Child();
  ~Child();
  Child(Child &&) noexcept;

  const pqe_core::StrategyRow *row = nullptr;
  bool in_thread = false;  // a thread of this process, not a helper
  ChildState state = ChildState::WAITING;
  pid_t pid = -1;          // the helper process, once started
  bool process_live = false;  // started and not reaped yet
  int pidfd = -1;          // readable once the process has ended; -1 if unsupported
  int fd = -1;             // a streaming helper's read end of the record pipe
  std::unique_ptr<RecordReader> records;
  std::unique_ptr<StrategyThread> thread;
  DNF clauses;             // streamed so far, or a sibling's result
  size_t delivered = 0;    // of clauses, passed on to the caller
  std::vector<std::string> lines;  // lines not passed on yet
  std::string failure;     // why the strategy failed
};

bool is_live(const Child &c);

// Starts c; false, with c failed, when it could not start.
bool start_child(Child &c, const StrategySetup &s);

// What update_child saw.
enum class ChildEvent { NONE, CONTINUED, ENDED };

// Takes in what c sent and whether it ended (then c is FINISHED or FAILED).
// CONTINUED: the process was continued from outside while the race held it
// stopped, and has been stopped again.
ChildEvent update_child(Child &c, const StrategySetup &s);

// At the time limit: whether a streaming helper has sent its
// closing record, so that its result is whole although its process has not
// ended yet.
bool result_complete(Child &c, const StrategySetup &s);

// Time slices: only helper processes take turns.
void stop_child(Child &c);
void continue_child(Child &c);

// Kills and reaps c's process, or stops and joins its thread; true when a
// process was reaped.
bool end_child(Child &c);

// Descriptors that become readable when c has news.
void add_poll_fds(const Child &c, std::vector<int> &fds);

// CPU seconds c has used so far; 0 if unknown.
double child_cpu_seconds(const Child &c);

}  // namespace pqe_core

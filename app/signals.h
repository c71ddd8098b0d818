// pqe-solve's signals, owned by the program alone (the library installs no
// handler). SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU and SIGXFSZ end the
// program by that signal after it has cleaned up (one that arrives ignored,
// as under nohup, stays ignored): at once outside a solve, or, while one
// runs, once the library has seen the flag through Options::terminate and
// torn its helpers and files down. SIGPIPE is ignored: a closed standard
// output or error costs neither the result nor the clean-up. SIGTSTP stops
// the helpers before the program, and SIGCONT of the program resumes them.
#pragma once
#include <csignal>

namespace app {

void install_signal_handlers();

// The ending signal received so far, 0 for none: what Options::terminate
// returns true for.
int ending_signal();

// true: ending signals only set the flag (the solve tears down). false: a
// signal received meanwhile ends the program here, and any later one at
// once.
void defer_ending_signals(bool defer);

// A file that an ending signal removes before the program ends (nullptr:
// none). The text must stay valid while it is set.
void remove_on_signal(const char *path);

// Removes the file set by remove_on_signal and ends the program by sig.
[[noreturn]] void end_by_signal(int sig);

// Blocks the ending signals for its lifetime: a step such as the rename of
// the result is done whole before a signal acts.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld &) = delete;
  EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

 private:
  sigset_t saved_;
};

// The library's helper processes, for job control (Options::on_process).
void helper_started(int pid);
void helper_ended(int pid);

}  // namespace app

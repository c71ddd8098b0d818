#include "app/signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace app {
namespace {

// With the limits on CPU time and file size: their default action would
// end the program without its clean-up.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGXFSZ};

volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t deferring = 0;
const char *volatile file_to_remove = nullptr;

// One slot per helper alive: a run has one helper per strategy, a split
// run that many per cube solved at once (up to 1024 slots). Lock-free
// atomics can be read in a signal handler.
const int kHelperSlots = 4096;
std::atomic<int> helpers[kHelperSlots];
static_assert(std::atomic<int>::is_always_lock_free, "helper pids are read in a signal handler");

// A signal that arrives ignored stays ignored: nohup, or a shell's
// background job, asked for that.
void set_handler(int sig, void (*handler)(int)) {
  struct sigaction old = {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

extern "C" void on_ending_signal(int sig) {
  pending_signal = sig;
  if (!deferring) end_by_signal(sig);
}

// Stops the live helpers (a SIGTSTP sent to the program alone would leave
// them running), then the program; once resumed, continues the helpers it
// stopped. The library re-stops those that wait their turn.
extern "C" void on_terminal_stop(int) {
  const int saved_errno = errno;
  int stopped[kHelperSlots];
  int count = 0;
  for (std::atomic<int> &slot : helpers) {
    const int pid = slot.load();
    if (pid > 0 && kill(pid, SIGSTOP) == 0) stopped[count++] = pid;
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // the program stops here until SIGCONT
  set_handler(SIGTSTP, on_terminal_stop);
  for (int i = 0; i < count; ++i) kill(stopped[i], SIGCONT);
  errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
  signal(SIGPIPE, SIG_IGN);
  for (int sig : kEndingSignals) set_handler(sig, on_ending_signal);
  set_handler(SIGTSTP, on_terminal_stop);
}

int ending_signal() { return pending_signal; }

void defer_ending_signals(bool defer) {
  deferring = defer;
  if (!defer && pending_signal != 0) end_by_signal(pending_signal);
}

void remove_on_signal(const char *path) { file_to_remove = path; }

void end_by_signal(int sig) {
  // Only async-signal-safe calls: this runs in the handler too.
  const char *path = file_to_remove;
  if (path != nullptr) unlink(path);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // not reached: the default action ends the program
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

// Restores the mask as it was, so that holds may nest.
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void helper_started(int pid) {
  for (std::atomic<int> &slot : helpers) {
    int empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void helper_ended(int pid) {
  for (std::atomic<int> &slot : helpers) {
    int known = pid;
    if (slot.compare_exchange_strong(known, 0)) return;
  }
}

}  // namespace app

/*
 * Polls the child without blocking, at growing intervals, until it ends or a steady-clock deadline
 * passes.
 */
#include "tests/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

int wait_with_deadline(pid_t pid, int seconds, bool &timed_out) {
  timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Short runs are the rule: poll often at first, then back off.
  auto nap = std::chrono::microseconds(50);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so no zombie stays and wstatus reports how it ended.
      waitpid(pid, &wstatus, 0);
      timed_out = true;
      break;
    }
    std::this_thread::sleep_for(nap);
    // Doubles from 50 to 12800 microseconds, then stays at 20000.
    nap = std::min(nap * 2, std::chrono::microseconds(20000));
  }
  return wstatus;
}

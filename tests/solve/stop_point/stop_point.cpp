// pqe-solve with a stop point, for the tests: the first file the library
// writes for a helper program freezes the whole program (SIGSTOP) while the
// file is open and filled but not closed. A test then sends a signal and
// SIGCONT, and the signal arrives in the middle of the writing, every time.
#include <csignal>

extern "C" void pqe_writing_stop_point() {
  static bool stopped = false;
  if (stopped) return;
  stopped = true;
  raise(SIGSTOP);
}

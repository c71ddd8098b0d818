// How the harnesses survive the programs' exit() calls.
//
// Every error path of the programs ends with exit(). The executables link
// with -Wl,--wrap=exit (and wrap fopen, fmemopen and fclose), so that an
// exit() of the code under test comes back to the harness in one of two
// ways:
// - catch_exit runs code in-process: exit() throws, the stack unwinds and
//   the files the code left open are closed. Fast; for the readers and the
//   option parsers, which keep no global state.
// - run_in_child runs code in a forked child: whole program runs keep
//   global state (the step counter, the marker tables, the random
//   generator, SAT solvers they never free) that must not reach the fuzzer
//   process. The child's coverage counters are copied back, so the fuzzer
//   still learns from what the child executed.
#pragma once
#include <functional>
#include <initializer_list>

namespace fuzz {

// Runs body in-process and returns its value, or the status of the exit()
// that ended it.
int catch_exit(const std::function<int()> &body);

// Runs in the child after the code under test has ended with status
// (exit() or the body's return value); it may abort() to report a wrong
// outcome as a crash.
using ExitCheck = std::function<void(int status)>;

// Runs body in a child with a CPU-time limit and returns the status it
// ended with. A child that dies by a signal, a sanitizer report or the CPU
// limit stops the fuzzer with abort(), which saves the input as a crash.
int run_in_child(const std::function<int()> &body, unsigned cpu_seconds,
                 const ExitCheck &at_exit = {});

// Prints a finding on the fuzzer's own error stream (the harnesses run with
// the programs' standard output and error closed).
void report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// abort()s unless status is one of allowed.
void require_status(int status, std::initializer_list<int> allowed);

}  // namespace fuzz

// Console output, process time and failure reports.
#pragma once
#include <cstdint>
#include <functional>

namespace pqe_core {

// Prints v >= 0 in decimal with a comma between groups of three digits.
void print_num_with_commas(int64_t v);

// Prints fmt on standard output; "%m" takes the next value and prints it
// with print_num_with_commas. Any other conversion is a programming error.
void my_printf_values(const char *fmt, const int64_t *vals, int nvals);

template <class... Args>
void my_printf(const char *fmt, Args... args) {
  const int64_t vals[] = {0, static_cast<int64_t>(args)...};
  my_printf_values(fmt, vals + 1, static_cast<int>(sizeof...(Args)));
}

// User and system CPU time of the process so far, in seconds.
void get_runtime(double &user, double &sys);
// Whether the process's user CPU time is above limit seconds, as get_runtime
// reads it; cheap while the limit is far off.
bool user_time_above(double limit);
// Hard limit on the process's CPU time (user + system), in seconds: the
// operating system ends a run that goes beyond it.
void limit_cpu_time(int64_t seconds);

// Step counter of the search loop, printed by every failure report.
extern int64_t gcount;

// Stops the program on a failed internal check: "<src>, line <line>, ",
// "assertion failure", "gcount = ..." then the site's own lines (details),
// and exits with the error status of the report form.
[[noreturn]] void failure_report(const char *src, int line,
                                 const std::function<void()> &details = {});

// A check that only the full report form reports with a header: there the
// failure report at (src, line); in the plain form plain_first (when given)
// and the details alone. Both exit with the form's error status.
[[noreturn]] void report_in_form(const char *src, int line, const char *plain_first,
                                 const std::function<void()> &details);

// The failed check's own words, with which a report opens in the plain form
// (the full form names the check by its source and line alone).
void check_words(const char *text);

// Makes a failed allocation end the program with "out of memory" and its
// error status rather than an abort: a formula header can declare more
// variables than the memory holds.
void exit_when_out_of_memory();

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, before
// any file is made: a file that took one of them would receive what the
// program prints there.
void open_standard_descriptors();

// The first three lines of a failure report, for the few sites that go on
// (or print more) after them.
void failure_report_header(const char *src, int line);

}  // namespace pqe_core

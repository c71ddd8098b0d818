/*
 * Wraps the shared readers for programs that stop at the first bad input: each wrapper keeps a
 * local ReadError and passes it to exit_on, which does not return, so callers see only successful
 * results. The printing helpers write to standard output.
 */
#include "formula/program_io.h"

#include <cstdlib>

#include "formula/console.h"
#include "formula/report_form.h"

namespace pqe_core {

void exit_on(const ReadError &e) {
  // Built as a callable so that failure_report can print the text after its own header.
  const auto message = [&] {
    fputs(e.text.c_str(), e.on_stderr ? stderr : stdout);
    fputc('\n', e.on_stderr ? stderr : stdout);
  };
  const ReportForm &form = report_form();
  if (form.full_reports) failure_report(form.read_src, form.read_lines[e.fault], message);
  message();
  fflush(stdout);
  exit(error_status());
}

void print_warning(const std::string &text) { fprintf(stderr, "%s\n", text.c_str()); }

int read_dimacs1(FILE *fp, DNF &F, int &nvars, const std::string &name) {
  bool clean = true;
  ReadError err;
  if (!parse_dimacs(fp, name, F, nvars, clean, err, print_warning, ClauseCount::AT_MOST)) exit_on(err);
  return clean ? 0 : 1;
}

int read_dimacs_file(const std::string &path, DNF &F, int &nvars) {
  bool clean = true;
  ReadError err;
  if (!parse_dimacs_file(path, F, nvars, clean, err, print_warning, ClauseCount::AT_MOST)) exit_on(err);
  return clean ? 0 : 1;
}

void read_numbers(const std::string &path, std::vector<int> &nums) {
  ReadError err;
  if (!parse_numbers_file(path, nums, err)) exit_on(err);
}

int read_number(FILE *fp, int &num, const std::string &path) {
  ReadError err;
  const int res = parse_number(fp, num, path, err);
  // Only a negative result is an error; 0 to 3 go back to the caller, who must still handle end of
  // file and empty tokens.
  if (res < 0) exit_on(err);
  return res;
}

void print_dnf(const DNF &F) { write_dnf(stdout, F, find_max_var(F)); }

void print_int_list(const std::vector<int> &v, bool blank_after_each) {
  // For 4 and 7 this prints "4 7", or "4 7 " with blank_after_each.
  for (size_t i = 0; i < v.size(); ++i) printf(blank_after_each ? "%d " : i == 0 ? "%d" : " %d", v[i]);
}

}  // namespace pqe_core

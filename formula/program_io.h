// The programs' forms of the readers and writers: warnings go to standard
// error, a reading error ends the program with its message and error
// status, and lists and formulas are printed on standard output. Linked into
// the programs only (target formula_programs): the library reports to its
// caller instead.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "formula/dimacs.h"
#include "formula/types.h"

namespace pqe_core {

// Ends the program on bad input: in the full report form the message comes
// after a failure report's header, in the plain form alone.
[[noreturn]] void exit_on(const ReadError &e);
// Prints a reader's warning on standard error.
void print_warning(const std::string &text);

// The readers of dimacs.h, a formula holding at most as many clauses as
// declared. read_dimacs1 returns 0 if every clause was clean, else 1.
int read_dimacs1(FILE *fp, DNF &F, int &nvars, const std::string &name = "the formula");
int read_dimacs_file(const std::string &path, DNF &F, int &nvars);
void read_numbers(const std::string &path, std::vector<int> &nums);
// One token of a number list, as parse_number returns it.
int read_number(FILE *fp, int &num, const std::string &path);

// Writes F in DIMACS CNF to standard output, the header counting find_max_var(F).
void print_dnf(const DNF &F);
// The list written with printf (for output that mixes with my_printf),
// elements separated by single blanks; with blank_after_each every element
// is followed by one blank instead.
void print_int_list(const std::vector<int> &v, bool blank_after_each = false);

}  // namespace pqe_core

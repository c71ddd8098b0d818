// DIMACS CNF files, number-list files and array files.
#pragma once
#include <cstdio>
#include <deque>
#include <ostream>
#include <string>
#include "formula/types.h"

// Reads a DIMACS formula: appends the kept clauses to F and sets nvars.
// Returns 0 if every clause was clean, 1 if a clause had a repeated or a
// complementary literal. Closes fp. Reading errors end the program.
int read_dimacs1(FILE *fp, DNF &F, int &nvars);
// Opens path (reporting a file that cannot be opened) and calls read_dimacs1.
int read_dimacs_file(const std::string &path, DNF &F, int &nvars);

// Appends every number of a number-list file to nums.
void read_numbers(const std::string &path, std::vector<int> &nums);
// Reads one token: 0 = end of file before any character, 1 = a number and a
// separator follows, 2 = an empty token, 3 = a number and the file ended.
int read_number(FILE *fp, int &num, const std::string &path);
// Converts an option number (digits and commas) to a non-negative value,
// 0 when there are no digits; ok is false on any other text and on overflow.
long long read_int_num(const char *text, bool &ok);

// Writes a result file; returns false if it could not be written completely.
bool print_dnf(const DNF &F, const std::string &path, int nvars);
// Writes the same text to standard output, the header counting find_max_var(F).
void print_dnf(const DNF &F);
int find_max_var(const DNF &F);
// Writes the integers blank-separated and a newline; false if not written completely.
bool write_array_file(const std::string &path, const std::vector<int> &A);

// Elements separated by single blanks, no trailing blank or newline.
std::ostream &operator<<(std::ostream &os, const std::vector<int> &v);
// Each element followed by one blank.
std::ostream &operator<<(std::ostream &os, const std::deque<int> &q);
// The same list written with printf (for output that mixes with my_printf);
// with blank_after_each every element is followed by one blank instead.
void print_int_list(const std::vector<int> &v, bool blank_after_each = false);

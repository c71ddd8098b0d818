// DIMACS CNF files, number-list files and array files.
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include "formula/report_form.h"
#include "formula/types.h"

namespace pqe_core {

// A bad input file: the message in the words of the report form, whether
// it goes to standard error, and the fault (a full report names its line).
struct ReadError {
  // The text without the newlines it may end with, for a caller's message,
  // after the file's name unless the text names it.
  std::string message() const;

  std::string text;
  bool on_stderr = false;
  ReadFault fault = kOpenFault;
  std::string file;         // the file read
  bool names_file = false;  // text names it already
};
// How many clauses a formula must hold against its header's count.
enum class ClauseCount {
  EXACT,    // as many as declared
  AT_MOST,  // fewer are accepted (the solvers' original readers)
};
// A note on a clause the reader cleaned (a repeated or complementary literal).
typedef std::function<void(const std::string &)> ReadWarning;

// Reads a DIMACS formula: appends the kept clauses to F and sets nvars;
// clean is false when a clause had a repeated or a complementary literal.
// false with err on bad input; name is the file's name in messages. Closes fp.
// Every reader refuses a NUL byte (no text) and takes CR, CRLF and LF line
// ends alike.
bool parse_dimacs(FILE *fp, const std::string &name, DNF &F, int &nvars, bool &clean, ReadError &err,
                  const ReadWarning &warn, ClauseCount count = ClauseCount::EXACT);
bool parse_dimacs_file(const std::string &path, DNF &F, int &nvars, bool &clean, ReadError &err,
                       const ReadWarning &warn, ClauseCount count = ClauseCount::EXACT);
// Reads a QDIMACS problem: the header, the quantifier prefix ("e" lines
// list the quantified variables, "a" lines universal ones; an outer a block
// is read as free) and the clauses, as parse_dimacs reads them. free_vars
// gets every variable of F or of the a block that no e line lists, sorted.
// A prefix with more alternations is bad input. Closes fp.
bool parse_qdimacs(FILE *fp, const std::string &name, DNF &F, int &nvars, std::vector<int> &free_vars,
                   ReadError &err, const ReadWarning &warn);
// Appends every number of a number-list file to nums; false with err on bad
// input. Closes fp.
bool parse_numbers(FILE *fp, const std::string &path, std::vector<int> &nums, ReadError &err);
bool parse_numbers_file(const std::string &path, std::vector<int> &nums, ReadError &err);

// A FILE that reads in, for the readers above: the text streams through
// and is never held whole. A failed read of in (a folder) is a read error
// of the FILE. nullptr when the C library cannot make one.
FILE *open_stream(std::istream &in);

// The message for a path that names a folder where a file is read, or ""
// when it does not: a folder opens, but reads as an error.
std::string folder_text(const std::string &path);

// Reads one token of a number list: 0 = end of file before any character,
// 1 = a number and a separator follows, 2 = an empty token, 3 = a number and
// the file ended; -1 with err on a bad token.
int parse_number(FILE *fp, int &num, const std::string &path, ReadError &err);
// Converts an option number (digits and commas) to a non-negative value,
// 0 when there are no digits; ok is false on any other text and on overflow.
long long read_int_num(const char *text, bool &ok);

// Writes F in DIMACS CNF to fp, the header counting nvars variables.
void write_dnf(FILE *fp, const DNF &F, int nvars);
// Makes a new file path.XXXXXX (its name in tmp) with the mode of the
// regular file path, or else the mode a new file gets, open for writing;
// nullptr with errno set when it cannot.
FILE *make_temp_beside(const std::string &path, std::string &tmp);
// The file a path names once its symbolic links are followed (the path
// itself when it is none): a file written in its place replaces the file the
// link points to, not the link.
std::string follow_links(const std::string &path);
// Writes a result file; returns false if it could not be written completely.
bool print_dnf(const DNF &F, const std::string &path, int nvars);
int find_max_var(const DNF &F);
// Writes the integers blank-separated and a newline; false if not written completely.
bool write_array_file(const std::string &path, const std::vector<int> &A);
// The same two files written in place, for a private directory that no one
// reads before they are complete: no temporary file and no signal handling,
// so any thread of a library may write them.
// stop, when given, is asked every few thousand clauses: once it says true
// the writing ends and the call returns false.
bool write_private_dnf(const std::string &path, const DNF &F, int nvars, const std::function<bool()> &stop = {});
bool write_private_array(const std::string &path, const std::vector<int> &A);

// Elements separated by single blanks, no trailing blank or newline.
std::ostream &operator<<(std::ostream &os, const std::vector<int> &v);
// Each element followed by one blank.
std::ostream &operator<<(std::ostream &os, const std::deque<int> &q);

}  // namespace pqe_core

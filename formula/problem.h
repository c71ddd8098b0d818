// A whole problem as the readers give it: F, its free variables and targets,
// and the one place where a problem's three files are read and checked.
#pragma once
#include <string>
#include <vector>

#include "formula/dimacs.h"
#include "formula/types.h"

namespace pqe_core {

// Clause indices count the clauses the reader kept.
struct PqeProblem {
  DNF F;
  int num_vars = 0;
  std::vector<int> free_vars;  // 1-based variable numbers
  std::vector<int> targets;    // 0-based indices into F
};

// The first entry of v outside lo..hi, or nullptr when every entry fits.
const int *first_outside(const std::vector<int> &v, int lo, int hi);
// Drops every repeated entry, keeping the first one in place.
void drop_repeats(std::vector<int> &v);

// What a program checks of a list of the problem after the reads.
enum class ListCheck {
  NONE,             // nothing
  IN_RANGE,         // every entry fits the formula
  IN_RANGE_ONCE,    // ... and a repeated entry is dropped (the first stays)
  IN_RANGE_SORTED,  // ... and the list is sorted without repeats
};

// The checks after the reads, in their order: the free variables (1 to
// num_vars), whether a target is listed at all, the targets (0 to |F| - 1).
struct ProblemChecks {
  ListCheck free_vars;
  bool need_target;
  ListCheck targets;
  ClauseCount clause_count;  // of root.cnf against its header
};

// The problem as data, for the result checker, pqe-solve and the library.
extern const ProblemChecks kDataChecks;

// Why a problem could not be read: a file (cnf, txt or clauses, in the
// order they are read) and the reader's error, or a failed check with the
// entry out of range.
struct ProblemError {
  enum Kind { READ, FREE_VAR, NO_TARGET, TARGET };
  enum File { CNF, TXT, CLAUSES };
  Kind kind = READ;
  File file = CNF;
  ReadError read;
  int value = 0;
};

// Checks p's lists in the order of c; false with e at the first failure.
bool check_problem(PqeProblem &p, const ProblemChecks &c, ProblemError &e);

// Reads root.cnf, root.txt and root.clauses, in that order, with the shared
// readers (warn gets their warnings), then checks them as c says; false with
// e at the first failure. Every program reads its problem here and words e
// in its own texts.
bool read_problem_files(const std::string &root, const ProblemChecks &c, PqeProblem &p, ProblemError &e,
                        const ReadWarning &warn);

// The data checks; false with a message when the lists do not fit.
bool validate_problem(PqeProblem &p, std::string &error);

// read_problem_files with the data checks; a failed check's message starts
// with the root.
bool read_problem(const std::string &root, PqeProblem &p, ReadError &err, const ReadWarning &warn);

// Per variable 0..num_vars: nonzero for a free variable.
std::vector<char> free_mask(const PqeProblem &p);

}  // namespace pqe_core

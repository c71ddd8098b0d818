// How pqe-solve and pqe-verify name a problem on their command line: a root
// of three files, that root's .cnf file, a QDIMACS file, or "-" for a
// QDIMACS text on standard input.
#pragma once
#include <functional>
#include <string>

#include "pqe/pqe.hpp"

namespace app {

struct ProblemSource {
  enum Kind { ROOT, QDIMACS_FILE, STANDARD_INPUT };
  Kind kind = ROOT;
  std::string path;  // ROOT: the root; QDIMACS_FILE: the file; else ""
};

// What arg names, by the first rule that applies:
//   "-"                                   standard input (QDIMACS);
//   a name ending in .qdimacs             a QDIMACS file;
//   a name with name.cnf beside it        a root (as always);
//   a name ending in .cnf                 root.cnf: the root is the rest;
//   any other existing file               a QDIMACS file;
//   anything else                         a root (its reader names the
//                                         missing file).
ProblemSource classify_problem(const std::string &arg);

// Reads the problem into p. targets_file ("" for none) is a number list of
// target indices: for a root it takes the place of root.clauses; without it
// a QDIMACS problem has every clause as a target (full quantifier
// elimination). Throws pqe::InputError with the reader's message. stop,
// when given, is asked at each block of input read (a few thousand
// clauses): once it says true the reading ends, and false says so.
bool read_problem(const ProblemSource &s, const std::string &targets_file, pqe::Problem &p,
                  const std::function<bool()> &stop = {});

// A warning for a QDIMACS problem whose clauses hold no quantified
// variable (a plain DIMACS text: H is then F itself), else "".
std::string quantifier_warning(const ProblemSource &s, const pqe::Problem &p);

// Where H goes by default: root.res.cnf; for a QDIMACS file its name
// without .qdimacs, then .res.cnf; "-" (standard output) for standard input.
std::string default_result_name(const ProblemSource &s);

}  // namespace app

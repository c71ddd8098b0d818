// The command line of pqe-solve.
#pragma once
#include <string>

#include "pqe/pqe.hpp"

struct SolveOptions {
  std::string problem;   // a root, root.cnf, a QDIMACS file or "-"
  std::string out;       // the result file, "-" for standard output; "" for the default
  std::string targets;   // --targets: a number list of target indices; "" for none
  pqe::Options solve;    // the settings and strategies given; the program adds its callbacks
  pqe::VerifyOptions check;  // likewise, for --verify
  bool verify = false;
  bool verbose = false;
  int split = 0;          // --split: the depth of the split; 0: none
  double refine = 10;     // --refine: a cube's allowance before it is split again; 0: never
  bool refine_given = false;
  int refine_depth = 0;   // --refine-depth: no cube deeper; 0: the split depth + 4, at most 16
  std::string emit;       // --emit: the folder the cubes go to, "" for none
  std::string join;       // --join: the folder of a split to join, "" for none
  bool stamp = false;     // --stamp: the result names its problem and status
};

// Parses the arguments after the program name. -h/--help, --list-settings
// and --version print and end the program with status 0; a bad command
// line ends it with a message, the usage text and status 3.
SolveOptions parse_options(int argc, char **argv);

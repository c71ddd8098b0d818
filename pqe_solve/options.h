// The command line of pqe-solve.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pqe/pqe.hpp"

struct SolveOptions {
  std::string problem;   // a root, root.cnf, a QDIMACS file or "-"
  std::string out;       // the result file, "-" for standard output; "" for the default
  std::string targets;   // --targets: a number list of target indices; "" for none
  double time_limit = 0;  // wall-clock seconds; 0: none
  int jobs = 0;           // strategies running at once; 0: the cores
  std::vector<pqe::Strategy> strategies;  // in the order given, no repeats; empty: the default
  int64_t bdd_nodes = 0;  // strategy bdd's node budget; 0: its default
  bool verify = false;
  bool verbose = false;
  int split = 0;          // --split: the depth of the split; 0: none
  std::string emit;       // --emit: the folder the cubes go to, "" for none
  std::string join;       // --join: the folder of a split to join, "" for none
  bool stamp = false;     // --stamp: the result names its problem and status
};

// Parses the arguments after the program name. -h/--help and --version
// print and end the program with status 0; a bad command line ends it with
// a message, the usage text and status 3.
SolveOptions parse_options(int argc, char **argv);

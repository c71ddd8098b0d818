// The command line of pqe-solve.
#pragma once
#include <string>
#include <vector>

// The strategies a run can race against each other.
enum class StrategyKind { BP, KEMVO, LUNSK };

struct SolveOptions {
  std::string root;
  std::string out;  // the result file; root.res.cnf unless -o
  double time_limit = 0;  // wall-clock seconds; 0: none
  int jobs = 1;           // children running at once
  std::vector<StrategyKind> strategies;  // in the order given, no repeats
  bool verify = false;
  bool verbose = false;
};

// The name of a strategy on the command line and in the report.
const char *strategy_name(StrategyKind k);

// Parses the arguments after the program name. -h/--help and --version
// print and end the program with status 0; a bad command line ends it with
// a message, the usage text and status 3.
SolveOptions parse_options(int argc, char **argv);

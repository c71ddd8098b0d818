#include "pqe_solve/options.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The version is set once, in the project() line of CMakeLists.txt.
const char kVersion[] = "pqe-solve " PQE_VERSION "\n";

const char kUsage[] =
    "usage: pqe-solve root [options]\n"
    "Solves the partial quantifier elimination problem of root.cnf (the\n"
    "formula F), root.txt (the free variables Y; all others are quantified)\n"
    "and root.clauses (0-based indices of the target clauses G in F): writes\n"
    "a formula H over Y such that H and Exists X [F without G] together are\n"
    "equivalent to Exists X [F]. The problem is simplified, then strategies\n"
    "race in child processes; the first to finish gives H.\n"
    "  -o FILE     write H to FILE (default root.res.cnf)\n"
    "  -t SECONDS  wall-clock limit (default none); when it is reached, the\n"
    "              clauses found so far are written, each implied by F\n"
    "  -j N        strategies running at once (default the number of cores);\n"
    "              with fewer than the strategies, they take turns\n"
    "  -s LIST     strategies, comma-separated: bp, kemvo, lunsk (default all)\n"
    "  --verify    check H before writing it and print the verdict\n"
    "  -v          progress on standard error\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "Exit status: 0 finished, 1 not finished (the time limit was reached or\n"
    "  every strategy failed), 2 --verify rejected H (nothing is written),\n"
    "  3 bad input or a bad command line.\n";

// A year is more than any run needs.
const double kMaxSeconds = 365.0 * 24 * 3600;
const long kMaxJobs = 1024;

const StrategyKind kAllStrategies[] = {StrategyKind::BP, StrategyKind::KEMVO, StrategyKind::LUNSK};

[[noreturn]] void bad_command_line(const std::string &message) {
  fprintf(stderr, "pqe-solve: %s\n\n%s", message.c_str(), kUsage);
  exit(3);
}

bool all_digits(const std::string &s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Seconds as digits with an optional fraction, "60" or "0.5".
double parse_seconds(const std::string &text) {
  const size_t dot = text.find('.');
  const bool ok = all_digits(text.substr(0, dot)) && (dot == std::string::npos || all_digits(text.substr(dot + 1)));
  const double seconds = ok ? strtod(text.c_str(), nullptr) : 0;
  if (!ok || seconds <= 0 || seconds > kMaxSeconds)
    bad_command_line("bad time limit '" + text + "': expected seconds above 0, at most " +
                     std::to_string(static_cast<long>(kMaxSeconds)) + ", such as 60 or 0.5");
  return seconds;
}

int parse_jobs(const std::string &text) {
  const long jobs = all_digits(text) && text.size() < 6 ? strtol(text.c_str(), nullptr, 10) : 0;
  if (jobs < 1 || jobs > kMaxJobs)
    bad_command_line("bad number of jobs '" + text + "': expected 1 to " + std::to_string(kMaxJobs));
  return static_cast<int>(jobs);
}

std::vector<StrategyKind> parse_strategies(const std::string &list) {
  std::vector<StrategyKind> kinds;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const StrategyKind *k = std::find_if(std::begin(kAllStrategies), std::end(kAllStrategies),
                                         [&](StrategyKind s) { return name == strategy_name(s); });
    if (k == std::end(kAllStrategies))
      bad_command_line("unknown strategy '" + name + "' in '" + list + "': expected bp, kemvo or lunsk");
    if (std::find(kinds.begin(), kinds.end(), *k) != kinds.end())
      bad_command_line("strategy " + name + " given twice in '" + list + "'");
    kinds.push_back(*k);
    if (comma == std::string::npos) return kinds;
    start = comma + 1;
  }
}

// The cores this process may run on.
int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

[[noreturn]] void print_and_exit(const char *text) {
  fputs(text, stdout);
  exit(0);
}

// Codes above any character, so that an error on a long option is told
// apart from one on a short option.
enum LongOnly { kVerifyOpt = 256, kVersionOpt, kHelpOpt };

const struct option kLongOptions[] = {{"help", no_argument, nullptr, kHelpOpt},
                                      {"verify", no_argument, nullptr, kVerifyOpt},
                                      {"version", no_argument, nullptr, kVersionOpt},
                                      {nullptr, 0, nullptr, 0}};

}  // namespace

const char *strategy_name(StrategyKind k) {
  switch (k) {
    case StrategyKind::BP:
      return "bp";
    case StrategyKind::KEMVO:
      return "kemvo";
    case StrategyKind::LUNSK:
      return "lunsk";
  }
  return "?";
}

SolveOptions parse_options(int argc, char **argv) {
  SolveOptions o;
  o.jobs = available_cores();
  o.strategies.assign(std::begin(kAllStrategies), std::end(kAllStrategies));
  opterr = 0;  // the messages below name the option and show the usage
  int c;
  while ((c = getopt_long(argc, argv, ":o:t:j:s:vh", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'o':
        if (*optarg == '\0') bad_command_line("empty name given to -o");
        o.out = optarg;
        break;
      case 't':
        o.time_limit = parse_seconds(optarg);
        break;
      case 'j':
        o.jobs = parse_jobs(optarg);
        break;
      case 's':
        o.strategies = parse_strategies(optarg);
        break;
      case 'v':
        o.verbose = true;
        break;
      case kVerifyOpt:
        o.verify = true;
        break;
      case 'h':
      case kHelpOpt:
        print_and_exit(kUsage);
      case kVersionOpt:
        print_and_exit(kVersion);
      case ':':
        bad_command_line(std::string("option -") + static_cast<char>(optopt) + " needs an argument");
      default:
        // optopt names a short option; a long one is the argument itself.
        bad_command_line(optopt > 0 && optopt < 256 ? std::string("unknown option -") + static_cast<char>(optopt)
                                     : std::string("unknown option ") + argv[optind - 1]);
    }
  }
  if (optind == argc) bad_command_line("no root given");
  if (optind + 1 < argc) bad_command_line(std::string("more than one root: ") + argv[optind] + " and " + argv[optind + 1]);
  o.root = argv[optind];
  if (o.out.empty()) o.out = o.root + ".res.cnf";
  return o;
}

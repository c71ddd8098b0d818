/*
 * Turns the argument list into one SolveOptions or ends the program: status 0 after printing a
 * text that was asked for, status 3 with the usage after a bad line. parse_options loops over
 * getopt_long and hands each option to take_option, which stores it; library settings go through
 * set to the solver's or the checker's options. Rules that span several options wait for
 * check_split_options, so their outcome does not depend on the order given. Both the loop and
 * take_option rely on getopt's globals optarg, optind and optopt.
 */
#include "pqe_solve/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "bp, bdd, kemvo, lunsk" (all) or "bp,bdd,kemvo" (the default portfolio).
std::string strategy_names(bool only_default) {
  // The separator goes in front of every name but the first, so an empty text marks the start. The
  // default list has no blanks after its commas and can be pasted as the argument of -s.
  std::string text;
  for (const pqe::StrategyInfo &s : pqe::list_strategies())
    if (s.in_default || !only_default) text += (text.empty() ? "" : only_default ? "," : ", ") + s.name;
  return text;
}

// Built on each call because the strategy names come from the library; the rest is fixed text.
// Defaults and limits quoted here, such as 16 and the split depth + 4, are typed by hand and must
// be changed along with kMaxSplit, check_split_options and the initial values in SolveOptions.
std::string usage() {
  return "usage: pqe-solve root [options]\n"
         "       pqe-solve FILE.qdimacs|- [options]\n"
         "       pqe-solve --join DIR [options]\n"
         "Solves the partial quantifier elimination problem of root.cnf (the\n"
         "formula F), root.txt (the free variables Y; all others are quantified)\n"
         "and root.clauses (0-based indices of the target clauses G in F): writes\n"
         "a formula H over Y such that H and Exists X [F without G] together are\n"
         "equivalent to Exists X [F]. The problem is simplified, then strategies\n"
         "race in child processes; the first to finish gives H.\n"
         "The root may be given as root.cnf. A QDIMACS file (a name ending in\n"
         ".qdimacs, or an existing file with no root.cnf beside it) or - for\n"
         "standard input is one problem: its e variables are X, all others are\n"
         "free, and every clause is a target unless --targets names them.\n"
         "  -o FILE     write H to FILE, - for standard output (default root.res.cnf,\n"
         "              FILE.res.cnf without .qdimacs, standard output for -)\n"
         "  --targets FILE  0-based indices of the target clauses, in place of\n"
         "              root.clauses\n"
         "  -t SECONDS  wall-clock limit, as --set time=SECONDS (default none); when\n"
         "              it is reached, the clauses found so far are written, each\n"
         "              implied by F\n"
         "  -j N        strategies running at once, as --set jobs=N (default the\n"
         "              number of cores); with fewer than the strategies, they take turns\n"
         "  -s LIST     strategies, comma-separated: " +
         strategy_names(false) +
         "\n"
         "              (default " +
         strategy_names(true) +
         ")\n"
         "  --set NAME=VALUE  a setting by name (--list-settings shows them)\n"
         "  --bdd-nodes N  as --set bdd.nodes=N\n"
         "  --list-settings  the settings, their ranges and defaults\n"
         "  --list-strategies  the strategies, what each does and whether it is\n"
         "              in the default portfolio\n"
         "  --verify    check H before writing it and print the verdict\n"
         "  --split N   split the problem on up to N free variables (1 to 16) and\n"
         "              solve the cubes on the local cores, then join their results\n"
         "  --refine SECONDS  with --split: a cube still running after SECONDS\n"
         "              (doubled at each split again, at least 4 times the median of\n"
         "              the cubes done) is stopped and split again; 0: never (default 10)\n"
         "  --refine-depth N  with --split: no cube is split again past N literals\n"
         "              (default the split depth + 4, at most 16)\n"
         "  --emit DIR  with --split: write the cubes to the new folder DIR as\n"
         "              problems of their own, with a manifest, and solve nothing\n"
         "  --join DIR  (no root) join the results of the cubes in DIR, each made\n"
         "              by pqe-solve --stamp; H goes to DIR.res.cnf by default\n"
         "  --stamp     start the result with comments naming the problem and\n"
         "              whether H is complete (what --join checks)\n"
         "  -v          progress on standard error\n"
         "  -h, --help  this text\n"
         "  --version   the version\n"
         "With -o -, the report goes to standard error.\n"
         "Exit status: 0 finished, 1 not finished (the time limit was reached or\n"
         "  every strategy failed), 2 --verify rejected H (nothing is written),\n"
         "  3 bad input, a bad command line or a result that cannot be written;\n"
         "  ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT: by that signal.\n";
}

std::string settings_text() {
  std::string text;
  for (const pqe::SettingInfo &s : pqe::list_settings())
    text += s.name + "=VALUE  " + s.help + "\n    " + s.range + " (default " + s.default_value + ")\n";
  return text;
}

// A line per strategy starting with its name (what scripts read), then
// an indented line: whether the default portfolio has it.
std::string strategies_text() {
  std::string text;
  for (const pqe::StrategyInfo &s : pqe::list_strategies())
    text += s.name + "  " + s.help + "\n    " + (s.in_default ? "in the default portfolio" : "only when -s names it") +
            "\n";
  return text;
}

// 2^16 cubes at most: more would cost more in lookahead and files than
// any number of cores gains.
const long kMaxSplit = 16;

// False for an empty text, and for signs, blanks and points, which strtol would partly accept.
bool all_digits(const std::string &s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Does not return, so callers need no return or break after it. Status 3 is the same as kBadInput
// in main.cpp.
[[noreturn]] void bad_command_line(const std::string &message) {
  fprintf(stderr, "pqe-solve: %s\n\n%s", message.c_str(), usage().c_str());
  exit(3);
}

// A setting for the solve or, when it is the check's, for --verify; the
// library checks it.
void set(SolveOptions &o, const std::string &name, const std::string &value) {
  // The library's own list decides whether a name belongs to the check. A name not marked so, an
  // unknown one included, goes to the solve options, whose set has the last word on it.
  for (const pqe::SettingInfo &s : pqe::list_settings())
    if (s.name == name && s.of_verify) return o.check.set(name, value);
  o.solve.set(name, value);
}

// Cuts at the first '=', so the value may hold more of them: "bdd.nodes=500" gives "bdd.nodes" and
// "500". An empty name or value is passed on as it is.
void set_pair(SolveOptions &o, const std::string &pair) {
  const size_t eq = pair.find('=');
  if (eq == std::string::npos) bad_command_line("--set needs NAME=VALUE, not '" + pair + "'");
  set(o, pair.substr(0, eq), pair.substr(eq + 1));
}

// Reads a depth from 1 to kMaxSplit, or ends the program. 0 is refused because SolveOptions uses
// it for "not given".
int parse_depth(const std::string &text, const char *what) {
  // At most three digits reach strtol, so it cannot overflow; anything else becomes 0 and fails
  // the range test. "016" gives 16, "17" is out of range, and "0016" is refused for its length.
  const long depth = all_digits(text) && text.size() < 4 ? strtol(text.c_str(), nullptr, 10) : 0;
  if (depth < 1 || depth > kMaxSplit)
    bad_command_line(std::string("bad ") + what + " '" + text + "': expected 1 to " + std::to_string(kMaxSplit));
  return static_cast<int>(depth);
}

// Seconds as the library reads its time limit.
double parse_refine(const std::string &text) {
  // A throwaway Options does the parsing, so the run's own time limit stays untouched. Its error
  // is caught here to let the message speak of the refine allowance instead of the time setting.
  pqe::Options probe;
  try {
    probe.set("time", text);
  } catch (const pqe::InputError &) {
    bad_command_line("bad refine allowance '" + text + "': expected seconds, such as 10 or 0.5");
  }
  return probe.time_limit;
}

// Strips trailing slashes because main.cpp appends ".res.cnf" to the join folder: "cubes//"
// becomes "cubes" and gives cubes.res.cnf, not a file inside the folder. A lone "/" is kept. An
// empty name is refused since it would read as the option not being given.
std::string folder_name(const char *option, const char *arg) {
  std::string name = arg;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (name.empty()) bad_command_line(std::string("empty name given to ") + option);
  return name;
}

// The combinations that make no sense are refused by name.
void check_split_options(SolveOptions &o) {
  if (!o.emit.empty() && o.split == 0) bad_command_line("--emit needs --split");
  // The allowance needs its own flag, as its default is 10 and 0 is a valid choice. The depth
  // needs none: parse_depth never returns 0.
  const bool refining = o.refine_given || o.refine_depth > 0;
  if (refining && o.split == 0) bad_command_line("--refine and --refine-depth need --split");
  if (refining && !o.emit.empty()) bad_command_line("--refine and --refine-depth do not go with --emit: the cubes are solved elsewhere");
  // Equal depths pass: --split 6 with --refine-depth 6 is accepted.
  if (o.refine_depth > 0 && o.refine_depth < o.split)
    bad_command_line("refine depth " + std::to_string(o.refine_depth) + " is below the split depth " + std::to_string(o.split));
  // Must follow the tests above, which read 0 as "not given". A split of 3 gives 7; a split of 14
  // gives 18, cut to 16.
  if (o.refine_depth == 0) o.refine_depth = std::min<int>(kMaxSplit, o.split + 4);
  if (o.join.empty()) return;
  // This also rules out --emit and the refine options with --join, since each of them has already
  // been made to require --split.
  if (o.split > 0) bad_command_line("--join and --split do not go together");
  if (!o.targets.empty()) bad_command_line("--join takes the targets from the split's folder, not --targets");
}

// Ends the program in the middle of parsing: options after this one are not looked at, and no root
// is needed.
[[noreturn]] void print_and_exit(const std::string &text) {
  fputs(text.c_str(), stdout);
  exit(0);
}

// Codes above any character, so that an error on a long option is told
// apart from one on a short option.
enum LongOnly {
  kVerifyOpt = 256, kVersionOpt, kHelpOpt, kTargetsOpt, kBddNodesOpt, kSetOpt, kListSettingsOpt, kListStrategiesOpt,
  kSplitOpt, kEmitOpt, kJoinOpt, kStampOpt, kRefineOpt, kRefineDepthOpt
};

// With a null flag field, getopt_long returns the last field as the option's code. It also accepts
// unambiguous abbreviations, so a new name can make a shortened form ambiguous: --ver already fits
// both verify and version. The all-zero entry ends the table.
const struct option kLongOptions[] = {{"bdd-nodes", required_argument, nullptr, kBddNodesOpt},
                                      {"emit", required_argument, nullptr, kEmitOpt},
                                      {"help", no_argument, nullptr, kHelpOpt},
                                      {"join", required_argument, nullptr, kJoinOpt},
                                      {"list-settings", no_argument, nullptr, kListSettingsOpt},
                                      {"list-strategies", no_argument, nullptr, kListStrategiesOpt},
                                      {"refine", required_argument, nullptr, kRefineOpt},
                                      {"refine-depth", required_argument, nullptr, kRefineDepthOpt},
                                      {"set", required_argument, nullptr, kSetOpt},
                                      {"split", required_argument, nullptr, kSplitOpt},
                                      {"stamp", no_argument, nullptr, kStampOpt},
                                      {"targets", required_argument, nullptr, kTargetsOpt},
                                      {"verify", no_argument, nullptr, kVerifyOpt},
                                      {"version", no_argument, nullptr, kVersionOpt},
                                      {nullptr, 0, nullptr, 0}};

// One option; throws InputError for a value the library refuses.
void take_option(SolveOptions &o, int c, char **argv) {
  switch (c) {
    case 'o':
      // An empty name would otherwise be taken for the default result file.
      if (*optarg == '\0') bad_command_line("empty name given to -o");
      o.out = optarg;
      break;
    case 't':
      set(o, "time", optarg);
      break;
    case 'j':
      set(o, "jobs", optarg);
      break;
    case 's':
      // Replaces the whole list, so the last -s wins.
      o.solve.strategies = pqe::parse_strategies(optarg);
      break;
    case 'v':
      o.verbose = true;
      break;
    case kTargetsOpt:
      if (*optarg == '\0') bad_command_line("empty name given to --targets");
      o.targets = optarg;
      break;
    case kBddNodesOpt:
      set(o, "bdd.nodes", optarg);
      break;
    case kSetOpt:
      set_pair(o, optarg);
      break;
    case kVerifyOpt:
      o.verify = true;
      break;
    case kSplitOpt:
      o.split = parse_depth(optarg, "split depth");
      break;
    case kRefineOpt:
      o.refine = parse_refine(optarg);
      o.refine_given = true;
      break;
    case kRefineDepthOpt:
      o.refine_depth = parse_depth(optarg, "refine depth");
      break;
    case kEmitOpt:
      o.emit = folder_name("--emit", optarg);
      break;
    case kJoinOpt:
      o.join = folder_name("--join", optarg);
      break;
    case kStampOpt:
      o.stamp = true;
      break;
    case 'h':
    case kHelpOpt:
      // No break is needed in this group, as print_and_exit does not return.
      print_and_exit(usage());
    case kListSettingsOpt:
      print_and_exit(settings_text());
    case kListStrategiesOpt:
      print_and_exit(strategies_text());
    case kVersionOpt:
      print_and_exit("pqe-solve " + std::string(pqe::version()) + "\n");
    // An option lacks its argument. A short one is in optopt as a character; a long one leaves its
    // code there, such as 265 for --emit, so its text is taken from argv just before optind.
    case ':':
      bad_command_line(optopt > 0 && optopt < 256 ? std::string("option -") + static_cast<char>(optopt) + " needs an argument"
                                                  : std::string("option ") + argv[optind - 1] + " needs an argument");
    default:
      // optopt names a short option; a long one is the argument itself.
      bad_command_line(optopt > 0 && optopt < 256 ? std::string("unknown option -") + static_cast<char>(optopt)
                                                  : std::string("unknown option ") + argv[optind - 1]);
  }
}

}  // namespace

SolveOptions parse_options(int argc, char **argv) {
  SolveOptions o;
  opterr = 0;  // the messages below name the option and show the usage
  int c;
  // The leading ':' makes a missing argument come back as ':' instead of '?'. GNU getopt_long by
  // default moves operands behind the options, so the root may stand anywhere; a lone "-" counts
  // as an operand and can name standard input.
  while ((c = getopt_long(argc, argv, ":o:t:j:s:vh", kLongOptions, nullptr)) != -1) {
    // Refused values have to be caught here, because main calls parse_options outside its own try
    // block.
    try {
      take_option(o, c, argv);
    } catch (const pqe::InputError &e) {
      bad_command_line(e.what());
    }
  }
  check_split_options(o);
  if (!o.join.empty()) {
    // The problem name stays empty with --join; main.cpp then takes the problem from the split's
    // folder.
    if (optind < argc) bad_command_line(std::string("--join takes no root: ") + argv[optind]);
    return o;
  }
  if (optind == argc) bad_command_line("no root given");
  // Operands now start at optind. For "pqe-solve a -v b" argc is 4 and optind ends at 2, so 3 < 4
  // reports a and b.
  if (optind + 1 < argc) bad_command_line(std::string("more than one root: ") + argv[optind] + " and " + argv[optind + 1]);
  o.problem = argv[optind];
  return o;
}

// Command-line options of kemvo and its usage text.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dseq_program/kemvo.h"
#include "engine/ExQuant.h"
#include "formula/dimacs.h"

using namespace pqe_core;

namespace {

// puts adds the newline, so messages for this overload come without one, while the formats given
// to the two-argument overload carry their own.
[[noreturn]] void option_error(const char *msg) {
  puts(msg);
  exit(error_status());
}

// Prints fmt (which has one "%s") with the user's text and stops.
[[noreturn]] void option_error(const char *fmt, const char *text) {
  // fmt must come from the program itself; the user's text is only an argument, so a percent sign
  // in it is printed as it stands.
  printf(fmt, text);
  exit(error_status());
}

// A read_int_num number (digits and commas).
bool to_count(const char *text, int64_t &out) {
  bool ok = false;
  const long long v = read_int_num(text, ok);
  if (!ok) return false;
  out = v;
  return true;
}

// Only the first letter is looked at; whatever follows it is ignored.
XvarDecMode xvar_mode_of(const char *text) {
  if (text[0] == '\0') option_error("no choice of dec. mak. heur. for int. vars is given");
  XvarDecMode mode = XVAR_RAND;
  if (!xvar_mode_of_letter(text[0], mode)) option_error("wrong dec. mak. heur. for X-vars");
  return mode;
}

// Unlike the choice for X-vars, the whole word must match. The closing call never returns, so no
// value is needed after it.
YvarDecMode yvar_mode_of(const char *text) {
  const std::string word(text);
  if (word.empty()) option_error("no choice of dec. mak. heur. for Y-vars is given");
  if (word == "r") return YVAR_RAND;
  if (word == "s") return YVAR_TRIV;
  if (word == "m") return YVAR_MAX_ACT_CUBES;
  if (word == "l3") return YVAR_LIT_ACTIVITY3;
  if (word == "l5") return YVAR_LIT_ACTIVITY5;
  option_error("wrong dec. mak. heur. for ext. vars");
}

}  // namespace

// The first character of an argument picks the option and the rest is its value: m500 gives val
// "500". Only g and n take further arguments. Arguments are handled left to right, so a later
// option overrides an earlier one, and the first error ends the program.
void kemvo::read_parameters(ExQuant &Q, int argc, char **argv) {
  for (int i = 2; i < argc; ++i) {
    const char *arg = argv[i];
    // For an empty argument val stays on the terminator instead of stepping past it; the '\0' case
    // then reports the argument.
    const char *val = arg + (arg[0] != '\0' ? 1 : 0);
    int64_t num = 0;
    switch (arg[0]) {
      case 'd':
        Q.xvar_dec_mode = xvar_mode_of(val);
        break;
      case 'D':
        Q.yvar_dec_mode = yvar_mode_of(val);
        break;
      case 'e':
        if (!whole_int64(val, num) || num < 0) option_error("wrong maximal number of Y-cubes %s\n", arg);
        Q.max_num_ycubes = num;
        break;
      case 'G':
        if (!to_count(val, num)) option_error("wrong value of gcount %s\n", arg);
        Q.start_gcount = num;
        break;
      case 'g': {
        // Both numbers must exist before they are read: with g at index 4, argc has to be at least
        // 7. The fields of Q are set only once both numbers have been accepted.
        if (i + 2 >= argc) option_error("option g needs two numbers: g gcnt rng");
        int64_t range = 0;
        if (!to_count(argv[i + 1], num)) option_error("wrong value of gcount %s\n", argv[i + 1]);
        if (!to_count(argv[i + 2], range) || range == 0)
          option_error("wrong range of gcount %s\n", argv[i + 2]);
        Q.start_gcount = num;
        Q.range_gcount = range;
        // Skips the two numbers, which would otherwise be read as options; the loop's own
        // increment then moves past the second.
        i += 2;
        break;
      }
      case 'i':
        Q.ignore_wrong_yvars = true;
        break;
      case 'm':
        if (!to_count(val, num) || num <= 0)
          option_error("wrong maximal number of D-sequents (%s)\n", val);
        Q.max_num_dseqs = num;
        break;
      case 'n':
        // An empty name is refused because main takes an empty out_root to mean that none was
        // given and fills in root + ".res".
        if (i + 1 >= argc || argv[i + 1][0] == '\0') option_error("no file name is given after option n");
        Q.out_root = argv[++i];
        break;
      case 'N':
        Q.keep_noise = false;
        break;
      case 'p':
        if (strcmp(arg, "p") != 0 && strcmp(arg, "pb") != 0 && strcmp(arg, "pr") != 0)
          option_error("wrong preprocessing mode %s\n", arg);
        Q.prepr_mode = true;
        // For a plain p, arg[1] is the terminator, so both flags become true; pb leaves only
        // prepr_bcp set and pr only prepr_red. main derives its bcp_only and red_only runs from
        // these.
        Q.prepr_bcp = arg[1] != 'r';
        Q.prepr_red = arg[1] != 'b';
        break;
      case 'r':
        // main then moves the Y-cubes among the targets aside with rem_sgnl_ycubes instead of
        // stopping at them.
        Q.check_sgnl_ycube = false;
        break;
      case 'R':
        // Takes effect only while check_sgnl_ycube is on, since main looks at it inside that
        // branch; together with r it does nothing.
        Q.only_check_sgnl_ycube = true;
        break;
      case 'S':
        if (arg[1] == '\0') {
          Q.seed_value = static_cast<int64_t>(time(nullptr));
          // Printed so that the run can be repeated by giving the same number after S.
          printf("seed_value = %ld\n", static_cast<long>(Q.seed_value));
        } else {
          if (!whole_int64(val, num)) option_error("wrong seed value %s\n", arg);
          Q.seed_value = num;
        }
        break;
      case 't':
        // The upper bound keeps the cast to int below from changing the value; zero is refused
        // too.
        if (!whole_int64(val, num) || num <= 0 || num > INT_MAX) option_error("wrong time limit %s\n", arg);
        Q.Time_limit = static_cast<int>(num);
        break;
      case 'v':
        Q.verbose = true;
        break;
      case '\0':
        option_error("an empty option is given");
      default:
        printf("wrong key %c\n", arg[0]);
        exit(error_status());
    }
  }
}

// main prints this and exits with status 0 when no argument is given. Quoted characters are typed
// literally; an unquoted word is a value.
void ExQuant::print_descr() {
  puts("kemvo root [options]");
  puts("root specifies three files: root.cnf, root.txt and root.clauses");
  puts("options: ['d'mlrst] ['D'l3|l5|m|r|s]  [i|N|r|R|v] ['e'num] ['m'num] ['n' root]");
  puts("         ['p'|'pr'| 'pa'] ['S'seed] ['t'val]");
  puts("'d'          - set the decision making mode for quant. vars ");
  puts("'D'          - set the decision making mode for non-quant. vars");
  puts("'e'num       - exit after 'num' Y-cubes have been generated");
  puts("'i'          - ignore the presence of 'wrong' Y-variables");
  printf("'g' gcnt rng - ");
  puts("'G'gcnt      - switch on verbose after 'gcount' reaches value 'gcnt'");
  puts("'m'num       - exit after 'num' D-sequents have been derived");
  puts("'n' root     - print the result into file 'root.cnf'");
  puts("'N'          - remove noise from the result");
  puts("'p'          - run preprocessing and stop");
  puts("              'pb' - run only BCP, 'pr' - run only identif. of redund. clauses,  'p' - run both");
  puts("'r'          - switch off checking if there is a signal Y-cube (the default is 'on')");
  puts("'R'          - just check if there is a signal Y-cube and exit");
  puts("'S'seed      - specify the seed to be used by random number generator");
  puts("'S'          - set the seed to time(0)");
  puts("'t'val       - sets the time limit (in seconts)");
  puts("'v'          - verbose output");
}

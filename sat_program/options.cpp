// Command-line options of lunsk+ and its usage text.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "sat_program/lunsk.h"
#include "formula/dimacs.h"

using namespace pqe_core;

namespace {

// Source name and lines of the option errors.
const char *const kSrc = "p0arameters";
const int kNoXvarModeLine = 48;
const int kBadXvarModeLine = 69;
const int kGWordsLine = 84;
const int kGRangeLine = 86;
const int kTimeLimitLine = 95;
const int kWrongParamLine = 104;

// Stops with the failure report and a message that shows the user's word.
[[noreturn]] void option_error(int line, const char *fmt, const char *word) {
  failure_report(kSrc, line, [&] { printf(fmt, word); });
}

[[noreturn]] void wrong_parameter(const char *word) { option_error(kWrongParamLine, "wrong parameter %s\n", word); }

// A condition on the words of 'g' that does not hold.
[[noreturn]] void condition_fails(int line, const char *condition) {
  option_error(line, "condition %s does not hold\n", condition);
}

// The number after an option letter: a signed decimal integer, no digits
// meaning 0; anything else after it, or a value beyond 64 bits, rejects the
// whole word.
int64_t signed_number(const char *word) {
  int64_t v = 0;
  if (word[1] != '\0' && !whole_int64(word + 1, v)) wrong_parameter(word);
  return v;
}

// A trace step number: digits and commas (read_int_num).
int64_t step_number(const char *text, const char *word) {
  bool ok = false;
  const long long v = read_int_num(text, ok);
  if (!ok) wrong_parameter(word);
  return v;
}

XvarDecMode xvar_mode_of(char letter) {
  if (letter == '\0')
    failure_report(kSrc, kNoXvarModeLine, [] { printf("no choice of dec. mak. heur. for int. vars is given\n"); });
  XvarDecMode mode = XVAR_RAND;
  if (!xvar_mode_of_letter(letter, mode))
    failure_report(kSrc, kBadXvarModeLine, [] { printf("wrong dec. mak. heur. for X-vars\n"); });
  return mode;
}

int time_limit_of(const char *word) {
  const int64_t t = signed_number(word);
  if (t > INT_MAX) wrong_parameter(word);
  if (t <= 0) option_error(kTimeLimitLine, "wrong time limit %s\n", word);
  return static_cast<int>(t);
}

}  // namespace

void lunsk::read_parameters(ExQuant &Q, int argc, char **argv) {
  for (int i = 2; i < argc; ++i) {
    const char *word = argv[i];
    switch (word[0]) {
      case 'd':
        Q.xvar_dec_mode = xvar_mode_of(word[1]);
        break;
      case 'e':
        Q.max_gen_ycubes = signed_number(word);
        break;
      case 'G':
        // The reader takes no sign, so the step number is never negative.
        Q.start_gcount = step_number(word + 1, word);
        break;
      case 'g':
        if (!(i + 2 < argc)) condition_fails(kGWordsLine, "i + 2 < argc");
        Q.start_gcount = step_number(argv[i + 1], argv[i + 1]);
        Q.range_gcount = step_number(argv[i + 2], argv[i + 2]);
        if (!(Q.range_gcount > 0)) condition_fails(kGRangeLine, "range_gcount > 0");
        i += 2;
        break;
      case 'm':
        Q.max_gcount = signed_number(word);
        break;
      case 't':
        Q.Time_limit = time_limit_of(word);
        break;
      case 'v':
        Q.verbose = true;
        break;
      default:
        wrong_parameter(word);
    }
  }
}

void ExQuant::print_header() {
  printf("lunsk+ root ['d'mlrst] ['e'num] ['g' gcnt rng] ['G'gcnt] ['m'gcnt] ['t'val] [v]\n");
  printf("'d'          - set the decision making mode for quant. vars \n");
  printf("'e'num   - set number of ycubes to generate\n");
  printf("'G'gcnt      -   switch on verbose after 'gcount' reaches value 'gcnt'\n");
  printf("'g' gcnt rng - switch on verbose when 'gcount == gcnt' and\n");
  printf("               switch off when 'gcount == gcnt+rng'\n");
  printf("'m'gcnt   - terminate after gcount reach gcnt\n");
  printf("'t'val   - sets the time limit (in seconds)\n");
  printf("'v'      - verbose output\n");
}

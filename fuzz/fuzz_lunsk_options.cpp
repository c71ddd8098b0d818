// lunsk+'s option parser on arbitrary words: a word is taken or the program
// stops with a failure report and status 100.
#include <cstdint>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "sat_program/lunsk.h"
#include "fuzz/options_run.h"

namespace {

// What a parser that returned must leave.
void check_settings(const ExQuant &Q) {
  if (Q.Time_limit <= 0) abort();
  if (Q.start_gcount < -1 || (Q.range_gcount != -1 && Q.range_gcount <= 0)) abort();
  if (Q.xvar_dec_mode < XVAR_RAND || Q.xvar_dec_mode > XVAR_LIT_ACTIVITY) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::parse_options(Program::LUNSK, lunsk::read_parameters, data, size, check_settings);
  return 0;
}

// kemvo's option parser on arbitrary words: a word is taken or the program
// stops with a message and status 1.
#include <cstdint>
#include <cstdlib>

#include "dseq_program/kemvo.h"
#include "engine/ExQuant.h"
#include "fuzz/options_run.h"

namespace {

// What a parser that returned must leave.
void check_settings(const ExQuant &Q) {
  if (Q.Time_limit <= 0 || Q.max_num_dseqs <= 0 || Q.max_num_ycubes < -1) abort();
  if (Q.start_gcount < -1 || (Q.range_gcount != -1 && Q.range_gcount <= 0)) abort();
  if (Q.xvar_dec_mode < XVAR_RAND || Q.xvar_dec_mode > XVAR_LIT_ACTIVITY) abort();
  if (Q.yvar_dec_mode < YVAR_RAND || Q.yvar_dec_mode > YVAR_LIT_ACTIVITY5) abort();
  if (Q.prepr_mode && !Q.prepr_bcp && !Q.prepr_red) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::parse_options(Program::KEMVO, kemvo::read_parameters, data, size, check_settings);
  return 0;
}

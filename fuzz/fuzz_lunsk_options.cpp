// lunsk+'s option parser on arbitrary words: a word is taken or the program
// stops with a failure report and status 100.
#include <cstdint>
#include <cstdlib>

#include "engine/ExQuant.h"
#include "fuzz/exits.h"
#include "fuzz/inputs.h"

namespace {

// What a parser that returned must leave.
void check_settings(const ExQuant &Q) {
  if (Q.Time_limit <= 0) abort();
  if (Q.start_gcount < -1 || (Q.range_gcount != -1 && Q.range_gcount <= 0)) abort();
  if (Q.xvar_dec_mode < XVAR_RAND || Q.xvar_dec_mode > XVAR_LIT_ACTIVITY) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  program_setting = Program::LUNSK;
  std::vector<std::string> words = fuzz::option_words(data, size);
  const int status = fuzz::catch_exit(
      [&] {
        std::vector<char *> argv = fuzz::make_argv("lunsk+", "f", words);
        ExQuant Q;
        Q.init_solver_state();
        Q.read_parameters(static_cast<int>(argv.size()) - 1, argv.data());
        check_settings(Q);
        return 0;
      });
  fuzz::require_status(status, {0, 100});
  return 0;
}

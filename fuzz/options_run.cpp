/*
 * Runs one option parser in-process on a fresh engine and accepts just two outcomes: settings that
 * pass check, or the error status.
 */
#include "fuzz/options_run.h"

#include <string>
#include <vector>

#include "engine/ExQuant.h"
#include "fuzz/exits.h"
#include "fuzz/inputs.h"

namespace fuzz {

void parse_options(Program program, OptionParser parser, const uint8_t *data, size_t size,
                   void (*check)(const ExQuant &)) {
  speak_as(program);
  std::vector<std::string> words = option_words(data, size);
  // An exit() in the parser unwinds this body as an exception, destroying Q and argv.
  const int status = catch_exit([&] {
    std::vector<char *> argv = make_argv(program == Program::LUNSK ? "lunsk+" : "kemvo", "f", words);
    ExQuant Q;
    if (program == Program::LUNSK) Q.search_mode = SearchMode::LOCAL;
    Q.init_solver_state();
    // The count leaves out the closing nullptr.
    parser(Q, static_cast<int>(argv.size()) - 1, argv.data());
    check(Q);
    return 0;
  });
  require_status(status, {0, error_status()});
}

}  // namespace fuzz

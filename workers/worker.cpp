/*
 * Runs one strategy as a helper process and streams what it finds. run_worker checks the settings
 * and reads the problem before stream_result starts the strategy, so bad input ends the program
 * before any record is sent. Records go to standard output, messages for people to standard error.
 */
#include "workers/worker.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "libpqe/settings.h"
#include "solver/records.h"

using pqe_core::CUBE;
using pqe_core::PqeProblem;
using pqe_core::ReadError;
using pqe_core::ReadWarning;
using pqe_core::kHelperRoot;
using pqe_core::read_problem;
using pqe_core::send_clause;
using pqe_core::send_end_of_clauses;
using pqe_core::send_failure;
using pqe_core::send_line;

namespace {

enum ExitStatus { kDone = 0, kCannotGoOn = 2, kBadInput = 3, kGaveUp = 4 };

int stream_result(const PqeProblem &p, const pqe_core::SettingValues &settings, const pqe_core::StrategyRow &row) {
  // Turns false at the first failed write and stays so: the && then skips later sends, though the
  // strategy itself runs on, as its callbacks return nothing.
  bool sent = true;
  std::string why;
  const std::function<void(const CUBE &)> sink = [&](const CUBE &C) {
    sent = sent && send_clause(STDOUT_FILENO, C);
  };
  const std::function<void(const std::string &)> log = [&](const std::string &line) {
    sent = sent && send_line(STDOUT_FILENO, line);
  };
  try {
    why = row.run({p, settings, nullptr, sink, log});
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "%s: out of memory\n", row.helper);
    return kCannotGoOn;
  }
  // The reason is sent even after an earlier failed write, but kGaveUp needs both to have worked.
  if (!why.empty()) return send_failure(STDOUT_FILENO, why) && sent ? kGaveUp : kCannotGoOn;
  // Here sent is tested first, so a stream with a lost record never gets the closing one and
  // cannot look complete.
  return sent && send_end_of_clauses(STDOUT_FILENO) ? kDone : kCannotGoOn;
}

// NAME=VALUE, a setting of row's strategy, into values; "" or why not.
std::string take_setting(const std::string &arg, const pqe_core::StrategyRow &row,
                         pqe_core::SettingValues &values) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos) return "expected NAME=VALUE, not '" + arg + "'";
  try {
    const pqe_core::SettingRow &setting = pqe_core::setting_row(arg.substr(0, eq));
    // The dot is part of the comparison: for a strategy named bdd the setting must start with
    // "bdd.", not just with the same letters.
    if (setting.name.compare(0, strlen(row.name) + 1, std::string(row.name) + ".") != 0)
      return "setting " + setting.name + " is not one of strategy " + row.name + "'s";
    // Called only for the InputError it throws on a bad value; the text itself is stored, and a
    // repeated name keeps its last value.
    pqe_core::parse_setting(setting, arg.substr(eq + 1));
    values[setting.name] = arg.substr(eq + 1);
  } catch (const pqe::InputError &e) {
    return e.what();
  }
  return "";
}

}  // namespace

int run_worker(int argc, char **argv, pqe::Strategy strategy) {
  const pqe_core::StrategyRow &row = pqe_core::strategy_row(strategy);
  if (argc < 2) {
    fprintf(stderr, "usage: %s DIR [NAME=VALUE]...\n", row.helper);
    return kBadInput;
  }
  pqe_core::SettingValues settings;
  for (int i = 2; i < argc; ++i) {
    const std::string why = take_setting(argv[i], row, settings);
    if (why.empty()) continue;
    fprintf(stderr, "%s: %s\n", row.helper, why.c_str());
    return kBadInput;
  }
  PqeProblem p;
  ReadError err;
  if (!read_problem(std::string(argv[1]) + "/" + kHelperRoot, p, err, ReadWarning())) {
    fprintf(stderr, "%s: %s\n", row.helper, err.message().c_str());
    return kBadInput;
  }
  return stream_result(p, settings, row);
}

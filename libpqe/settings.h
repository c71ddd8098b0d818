// The settings, a row each: name, kind, range, default and help. Every
// door (the command line's --set, pqe_set in C, the Python mapping, C++'s
// Options::set) checks a value here, so that each refuses the same values
// with the same words. The run's settings are declared below; a strategy's
// own come from its row of the strategy table ("bdd.nodes").
#pragma once
#include <string>
#include <vector>

#include "libpqe/strategy_table.h"
#include "pqe/pqe.hpp"

namespace pqe_core {

enum class Kind { SECONDS, COUNT, CHOICE };

// Whose value it is: a solve's, a check's, or a strategy's (carried to the
// strategy by name, in the same text wherever it runs).
enum class Scope { SOLVE, VERIFY, STRATEGY };

struct SettingRow {
  std::string name;
  std::string help;
  Kind kind;
  double low, high, def;             // CHOICE: def is an index of choices
  std::vector<std::string> choices;  // CHOICE only
  Scope scope;
  // SOLVE and VERIFY: where the value lives in the options.
  void (*put_solve)(pqe::Options &, double);
  double (*get_solve)(const pqe::Options &);
  void (*put_verify)(pqe::VerifyOptions &, double);
  double (*get_verify)(const pqe::VerifyOptions &);
};

const std::vector<SettingRow> &setting_table();

// "a, b or c".
std::string names_of(const std::vector<std::string> &names);

// The row of name; throws InputError when there is none.
const SettingRow &setting_row(const std::string &name);

// The value text stands for; throws InputError, with the one message of
// every door, when it is malformed or out of range.
double parse_setting(const SettingRow &row, const std::string &text);

// A value given as a number (a typed field of the options): the same check
// and message.
void check_setting(const SettingRow &row, double value);

std::string setting_text(const SettingRow &row, double value);

// "1024 to 1073741824", "auto, diagrams or sat".
std::string setting_range(const SettingRow &row);

// The value of a strategy's setting among values, else its default.
double strategy_setting(const SettingValues &values, const std::string &name);

}  // namespace pqe_core

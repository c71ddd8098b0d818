/*
 * Keeps one table of named settings and moves values between text, a double and the option
 * structs. A set call finds the row by name, parses the text against the row's kind and range,
 * checks the scope, then either writes a field through the row's accessor or stores text in
 * strategy_settings. A get call goes the other way, ending in setting_text. Strategy values stay
 * text in the caller's map and are parsed again when read. Bad names and values end in InputError,
 * with the expected values worded from the same table.
 */
#include "libpqe/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pqe_core {
namespace {

// A year is more than any run needs, and its deadline fits the clock.
const double kMaxSeconds = 365.0 * 24 * 3600;
const double kMaxJobs = 1024;

// The order must match VerifyMethod: a choice is held as its index here and cast straight to the
// enum, so "sat" is 2 and becomes VerifyMethod::SAT. The row's upper bound of 2 is the last index.
const char *const kMethods[] = {"auto", "diagrams", "sat"};

std::vector<SettingRow> make_table() {
  std::vector<SettingRow> rows = {
      {"time", "wall-clock limit of a solve; 0: none", Kind::SECONDS, 0, kMaxSeconds, 0, {}, Scope::SOLVE,
       [](pqe::Options &o, double v) { o.time_limit = v; }, [](const pqe::Options &o) { return o.time_limit; },
       nullptr, nullptr},
      {"jobs", "strategies running at once (with fewer than the strategies, they take turns); 0: the cores",
       Kind::COUNT, 0, kMaxJobs, 0, {}, Scope::SOLVE,
       [](pqe::Options &o, double v) { o.jobs = static_cast<int>(v); },
       [](const pqe::Options &o) { return static_cast<double>(o.jobs); }, nullptr, nullptr},
      {"verify.method", "how a result is checked: by decision diagrams when they fit (else by SAT), or by either alone",
       Kind::CHOICE, 0, 2, 0, {std::begin(kMethods), std::end(kMethods)}, Scope::VERIFY, nullptr, nullptr,
       [](pqe::VerifyOptions &o, double v) { o.method = static_cast<pqe::VerifyMethod>(static_cast<int>(v)); },
       [](const pqe::VerifyOptions &o) { return static_cast<double>(static_cast<int>(o.method)); }},
  };
  // Strategy rows carry no accessors; that absence is what sends Options::set and Options::get to
  // the strategy_settings map. Strategy "bdd" with setting "nodes" gives the row "bdd.nodes".
  for (const StrategyRow &s : strategy_table())
    for (const StrategySetting &t : s.settings)
      rows.push_back({std::string(s.name) + "." + t.name, t.help, Kind::COUNT, t.low, t.high, t.def, {},
                      Scope::STRATEGY, nullptr, nullptr, nullptr, nullptr});
  return rows;
}

std::string expected(const SettingRow &row) {
  switch (row.kind) {
    case Kind::SECONDS:
      return "seconds from 0 to " + setting_text(row, row.high) + ", such as 60 or 0.5";
    case Kind::COUNT:
      return "a whole number from " + setting_text(row, row.low) + " to " + setting_text(row, row.high);
    case Kind::CHOICE:
      break;
  }
  return names_of(row.choices);
}

[[noreturn]] void refuse(const SettingRow &row, const std::string &text) {
  throw pqe::InputError("bad value '" + text + "' for " + row.name + ": expected " + expected(row));
}

bool all_digits(const std::string &s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Digits with an optional fraction ("60", "0.5"); -1 when malformed. Long
// digit strings stay finite: they are refused by the range.
double number_of(const std::string &text, bool fraction) {
  const size_t dot = fraction ? text.find('.') : std::string::npos;
  // A dot needs digits on both sides, so "5." and ".5" are malformed, and so is "1.2.3", whose
  // part after the first dot still holds one. Signs, exponents, spaces, "inf" and "nan" fail the
  // digit test too.
  const bool ok = all_digits(text.substr(0, dot)) && (dot == std::string::npos || all_digits(text.substr(dot + 1)));
  return ok && text.size() < 40 ? strtod(text.c_str(), nullptr) : -1;
}

}  // namespace

std::string names_of(const std::vector<std::string> &names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

const std::vector<SettingRow> &setting_table() {
  // Built on the first call, once even when several threads ask together. The rows never change
  // afterwards, so references to them stay valid.
  static const std::vector<SettingRow> rows = make_table();
  return rows;
}

const SettingRow &setting_row(const std::string &name) {
  std::vector<std::string> known;
  for (const SettingRow &row : setting_table()) {
    if (row.name == name) return row;
    known.push_back(row.name);
  }
  throw pqe::InputError("unknown setting '" + name + "': expected " + names_of(known));
}

double parse_setting(const SettingRow &row, const std::string &text) {
  if (row.kind == Kind::CHOICE) {
    for (size_t i = 0; i < row.choices.size(); ++i)
      if (row.choices[i] == text) return static_cast<double>(i);
    refuse(row, text);
  }
  const double value = number_of(text, row.kind == Kind::SECONDS);
  // Written as a negated conjunction so that a value that compares false with everything (NaN) is
  // refused too.
  if (!(value >= row.low && value <= row.high)) refuse(row, text);
  return value;
}

void check_setting(const SettingRow &row, double value) {
  // Seconds may have a fraction; counts and choice indices must be whole.
  const bool whole = row.kind == Kind::SECONDS || std::floor(value) == value;
  if (!(whole && value >= row.low && value <= row.high)) refuse(row, setting_text(row, value));
}

std::string setting_text(const SettingRow &row, double value) {
  if (row.kind == Kind::CHOICE) return row.choices.at(static_cast<size_t>(value));
  char text[64];
  // Fifteen digits keep large counts in plain form: 1073741824 prints as such, where the default
  // six would give 1.07374e+09, which number_of refuses when stored text is parsed again.
  snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string setting_range(const SettingRow &row) {
  if (row.kind == Kind::CHOICE) return names_of(row.choices);
  return setting_text(row, row.low) + " to " + setting_text(row, row.high);
}

double strategy_setting(const SettingValues &values, const std::string &name) {
  const SettingRow &row = setting_row(name);
  const auto it = values.find(name);
  // The map is a public field that callers can fill without Options::set, so its text is checked
  // here again. A missing entry means the row's default.
  return it == values.end() ? row.def : parse_setting(row, it->second);
}

}  // namespace pqe_core

namespace pqe {

using pqe_core::Scope;
using pqe_core::SettingRow;

namespace {

[[noreturn]] void wrong_door(const SettingRow &row, const char *whose) {
  throw InputError("setting " + row.name + " is not one of " + whose);
}

}  // namespace

void Options::set(const std::string &name, const std::string &value) {
  const SettingRow &row = pqe_core::setting_row(name);
  const double v = pqe_core::parse_setting(row, value);
  if (row.scope == Scope::VERIFY) wrong_door(row, "solve's");
  if (row.put_solve)
    row.put_solve(*this, v);
  else
    strategy_settings[row.name] = pqe_core::setting_text(row, v);
}

std::string Options::get(const std::string &name) const {
  const SettingRow &row = pqe_core::setting_row(name);
  if (row.scope == Scope::VERIFY) wrong_door(row, "solve's");
  if (row.get_solve) return pqe_core::setting_text(row, row.get_solve(*this));
  return pqe_core::setting_text(row, pqe_core::strategy_setting(strategy_settings, row.name));
}

void VerifyOptions::set(const std::string &name, const std::string &value) {
  const SettingRow &row = pqe_core::setting_row(name);
  const double v = pqe_core::parse_setting(row, value);
  // Must come before put_verify, which rows of the other scopes leave null.
  if (row.scope != Scope::VERIFY) wrong_door(row, "verify's");
  row.put_verify(*this, v);
}

std::string VerifyOptions::get(const std::string &name) const {
  const SettingRow &row = pqe_core::setting_row(name);
  if (row.scope != Scope::VERIFY) wrong_door(row, "verify's");
  return pqe_core::setting_text(row, row.get_verify(*this));
}

std::vector<SettingInfo> list_settings() {
  std::vector<SettingInfo> out;
  for (const SettingRow &row : pqe_core::setting_table()) {
    out.push_back({row.name, row.help, pqe_core::setting_text(row, row.def), pqe_core::setting_range(row),
                   row.scope == Scope::VERIFY});
  }
  return out;
}

}  // namespace pqe

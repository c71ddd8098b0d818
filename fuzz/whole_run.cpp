#include "fuzz/whole_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formula/program_io.h"
#include "fuzz/exits.h"
#include "fuzz/inputs.h"
#include "tests/pqe_check.h"
#include "tests/program_texts.h"
#include "tests/test_support.h"

using namespace pqe_core;

namespace fuzz {
namespace {

// Option sets that change what a run does; the first byte picks one.
const std::vector<std::vector<std::string>> kKemvoOptions = {
    {},           {"dr", "Dr", "S7"}, {"ds", "Ds"},     {"dm", "Dm", "S3"}, {"dl", "Dl3"},
    {"dt", "Dl5"}, {"N"},             {"r"},            {"i"},              {"r", "i", "N", "dr", "Dr"},
    {"m1"},       {"m4"},             {"m40", "dr", "Dr", "S11"},           {"e0"},
    {"e2", "dl", "Dm"},               {"t1"},           {"p"},              {"pb"},
    {"pr"},       {"p", "r"},         {"R"},            {"v", "m200"},      {"g", "3", "40"}};
// lunsk+ takes two options at most: one from here, one limit (add_limits).
const std::vector<std::vector<std::string>> kLunskOptions = {{},    {"dr"}, {"ds"},  {"dm"}, {"dl"},
                                                             {"m1"}, {"m30"}, {"e1"}, {"e2"}, {"t1"},
                                                             {"v"},  {"G5"}};
// pqe-solve: the race, each strategy alone, time slices on one core.
const std::vector<std::vector<std::string>> kSolveOptions = {
    {}, {"-s", "kemvo"}, {"-s", "lunsk"}, {"-s", "bp"}, {"-s", "bdd"}, {"-j", "1"}, {"-j", "1", "-s", "lunsk,kemvo,bdd,bp", "-v"}};

// Larger problems are left to the other checks: the truth tables grow as 2^n.
const int kMaxCheckedVars = 16;
// kemvo's and lunsk+'s memory grows with the variable count of the header,
// by design: headers that declare millions of variables only test the
// machine's memory there (their "out of memory" exit is tested under a
// memory limit instead). pqe-solve sizes its work by the variables that
// occur, so it takes every header.
const long long kMaxFuzzedVars = 100000;
// Runs without a limit of their own get small ones, so that a hard mutant
// costs little; the child's CPU limit is far above, so only a limit that
// does not work ends a child by the CPU limit.
const char *const kKemvoLimits[] = {"m1000", "t1"};
const char *const kLunskLimit = "m5000";
const char *const kSolveSeconds = "5";
const unsigned kCpuSeconds = 20;
const char *const kRoot = "f";
const char *const kLog = "out.log";

// Failure reports that announce bad input rather than an internal fault.
const std::vector<std::string> kKemvoInputReports = {"c1heck_sgnl, line 41, "};
const std::vector<std::string> kLunskInputReports = {
    "r1ead_dimacs, ", "p0arameters, ", "m0ain, line 144, ", "m0ain, line 150, ",
    "m0ain, line 156, ", "m0ain, line 170, ", "i1nit, line 57, "};

bool has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

bool file_exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

[[noreturn]] void wrong_run(const std::string &why) {
  report("wrong run: %s\n", why.c_str());
  abort();
}

// The variables of a problem renumbered 1..n in order of their numbers, so
// that a header declaring many more variables than occur is still checked.
class Compact {
 public:
  void add(int v) { to_.emplace(v, 0); }
  void number() {
    int next = 0;
    for (auto &entry : to_) entry.second = ++next;
  }
  int size() const { return static_cast<int>(to_.size()); }
  // The literal in the new numbering; 0 for a variable not in the problem.
  int map(int lit) const {
    const auto at = to_.find(std::abs(lit));
    return at == to_.end() ? 0 : lit < 0 ? -at->second : at->second;
  }

 private:
  std::map<int, int> to_;
};

// The problem as the programs read it: the same readers, free variables
// limited to the formula and without repeats (what option 'i' keeps).
bool read_as_programs_do(pqe_check::Problem &p, Compact &vars) {
  DNF F;
  int nvars = 0;
  read_dimacs_file(std::string(kRoot) + ".cnf", F, nvars);
  std::vector<int> yvars, targets;
  read_numbers(std::string(kRoot) + ".txt", yvars);
  read_numbers(std::string(kRoot) + ".clauses", targets);
  std::set<int> seen_y, seen_t;
  for (int v : yvars)
    if (v >= 1 && v <= nvars && seen_y.insert(v).second) vars.add(v);
  for (const CUBE &C : F)
    for (int lit : C) vars.add(std::abs(lit));
  if (vars.size() > kMaxCheckedVars) return false;
  vars.number();
  p.num_vars = vars.size();
  for (const CUBE &C : F) {
    p.clauses.emplace_back();
    for (int lit : C) p.clauses.back().push_back(vars.map(lit));
  }
  for (int v : seen_y) p.free_vars.push_back(vars.map(v));
  for (int t : targets) {
    if (t < 0 || t >= static_cast<int>(F.size())) return false;
    if (seen_t.insert(t).second) p.targets.push_back(t);
  }
  return true;
}

void check_result(const std::string &result, bool finished) {
  pqe_check::Problem p;
  Compact vars;
  if (!read_as_programs_do(p, vars)) return;
  // Without targets the equivalence holds for any implied result: only
  // "over free variables" and "implied" are left to check.
  if (!finished) p.targets.clear();
  pqe_check::Cnf h;
  std::string error;
  if (!pqe_check::read_result(result, h, error)) wrong_run("unreadable result: " + error);
  for (pqe_check::Clause &C : h)
    for (int &lit : C)
      if ((lit = vars.map(lit)) == 0) wrong_run("a result clause over a variable the problem does not have");
  const pqe_check::Verdict v = pqe_check::check_result(p, h);
  if (!v.ok) wrong_run((finished ? "finished run: " : "unfinished run: ") + v.reason);
}

void check_failure_report(Prog prog, const std::string &log) {
  const size_t at = log.find("assertion failure");
  if (at == std::string::npos) return;
  const size_t line_start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
  const std::string header = log.substr(line_start, at - line_start);
  for (const std::string &ok : prog == Prog::KEMVO ? kKemvoInputReports : kLunskInputReports)
    if (header.compare(0, ok.size(), ok) == 0) return;
  wrong_run("internal failure report: " + header);
}

int error_status_of(Prog prog) {
  switch (prog) {
    case Prog::KEMVO: return 1;
    case Prog::LUNSK: return 100;
    case Prog::SOLVE: break;
  }
  return 3;
}

bool has_option(const std::vector<std::string> &opts, char key) {
  for (const std::string &o : opts)
    if (!o.empty() && o[0] == key) return true;
  return false;
}

// Runs in the child once the program has ended with status.
void judge(Prog prog, const std::vector<std::string> &opts, int status) {
  const std::string log = test_support::slurp(kLog);
  check_failure_report(prog, log);
  const std::string result = std::string(kRoot) + ".res.cnf";
  const bool result_written = file_exists(result);
  const int error_status = error_status_of(prog);
  // A strategy that fails on valid input is a fault of its own.
  if (prog == Prog::SOLVE && has(log, "every strategy failed")) wrong_run("every strategy failed");
  if (status == 0) {
    const bool solved = has(log, "successful termination") || has(log, "Solved by preprocessing!!") ||
                        has(log, "solved by preprocessing");
    if (!solved && prog == Prog::KEMVO && has_option(opts, 'R')) return;  // the targets passed the check
    if (!solved) wrong_run("status 0 without a closing message");
    if (!result_written) wrong_run("a solved problem without a result file");
    check_result(result, true);
    return;
  }
  if (status == 1 && has(log, "not finished")) {
    if (has_option(opts, 'p')) return;
    if (!result_written) wrong_run("unfinished run without a result file");
    check_result(result, false);
    return;
  }
  if (status != error_status) wrong_run("exit status " + std::to_string(status));
  if (log.empty() && prog == Prog::LUNSK) wrong_run("an error without a message");
}

// The variable count of the first header line, 0 when there is none.
long long declared_vars(const std::string &cnf) {
  std::istringstream in(cnf);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != 'p') continue;
    std::istringstream header(line.substr(1));
    std::string word, count;
    header >> word >> count;
    return std::strtoll(count.c_str(), nullptr, 10);
  }
  return 0;
}

void add_limits(Prog prog, std::vector<std::string> &opts) {
  if (prog == Prog::SOLVE) {
    opts.insert(opts.end(), {"-t", kSolveSeconds});
    return;
  }
  if (prog == Prog::LUNSK) {
    // lunsk+ takes two options at most.
    if (!has_option(opts, 'm') && !has_option(opts, 'e') && !has_option(opts, 't')) opts.push_back(kLunskLimit);
    return;
  }
  for (const char *limit : kKemvoLimits)
    if (!has_option(opts, limit[0])) opts.push_back(limit);
}

void remove_outputs(const std::string &dir) {
  for (const char *ext : {".res.cnf", ".res.txt", ".res.clauses"})
    unlink((dir + "/" + kRoot + ext).c_str());
  unlink((dir + "/" + kLog).c_str());
}

}  // namespace

int fuzz_one_run(Prog prog, MainFn main_fn, const uint8_t *data, size_t size) {
  use_report_form(
      *texts_of(prog == Prog::KEMVO ? Program::KEMVO : prog == Prog::LUNSK ? Program::LUNSK : Program::SOLVE).report);
  const RunInput in = split_run_input(data, size);
  if (prog != Prog::SOLVE && declared_vars(in.cnf) > kMaxFuzzedVars) return 0;
  const auto &table = prog == Prog::KEMVO ? kKemvoOptions : prog == Prog::LUNSK ? kLunskOptions : kSolveOptions;
  std::vector<std::string> opts = table[in.selector % table.size()];
  add_limits(prog, opts);
  // The fuzzer writes its findings relative to its working directory: only
  // the child moves to the scratch directory.
  const std::string &dir = scratch_dir();
  remove_outputs(dir);
  write_problem_files(dir + "/" + kRoot, in);
  run_in_child(
      [&] {
        if (chdir(dir.c_str()) != 0) abort();
        const int fd = open(kLog, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0) abort();
        const char *name = prog == Prog::KEMVO ? "kemvo" : prog == Prog::LUNSK ? "lunsk+" : "pqe-solve";
        std::vector<char *> argv = make_argv(name, kRoot, opts);
        return main_fn(static_cast<int>(argv.size()) - 1, argv.data());
      },
      kCpuSeconds, [&](int status) { judge(prog, opts, status); });
  return 0;
}

}  // namespace fuzz

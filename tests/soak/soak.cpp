// Soak: kemvo, lunsk+ and pqe-solve on thousands of problems of varied
// shape under the options that change their behaviour, every result checked.
//
//   soak [--problems N] [--seed S] [--jobs J] [--out DIR]
//
// A finished run must solve the problem; a run stopped by a limit must say
// "not finished", exit with status 1 and leave a result of clauses over the
// free variables that the formula implies; a preprocessing-only run must
// leave a problem that kemvo solves, with and without noise, with results
// that solve the original problem. Small problems are judged by truth tables, the others by
// pqe-verify. Runs without a limit of their own get a generous time limit;
// those it stops are listed. The failing runs are kept under DIR/failures.
// Exit status 1 when a result was wrong or a run on valid input ended
// abnormally.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/pqe_check.h"
#include "tests/random_problems.h"
#include "tests/soak/soak_problems.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using pqe_check::Problem;

namespace {

// Truth tables up to this many variables, pqe-verify beyond.
constexpr int kMaxTableVars = 20;
constexpr int kRunTimeoutSeconds = 60;
constexpr const char *kVerifyLimit = "t120";
// Runs without a limit of their own get this one: a problem that takes
// longer is reported apart, and a limit that fails shows as a time-out.
constexpr const char *kDefaultTimeLimit = "t10";
constexpr const char *kSolveDefaultSeconds = "10";  // the same limit for pqe-solve's -t

// ------------------------------------------------------------- processes

struct Outcome {
  bool started = false;
  bool timed_out = false;
  bool exited = false;
  int status = 0;  // exit status, or the signal that ended the process
  std::string out;  // standard output and error together
};


// Runs bin in dir, output to dir/log, killed after the timeout.
Outcome run_process(const std::string &bin, const fs::path &dir, const std::vector<std::string> &args) {
  const fs::path log = dir / "log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char *> argv{const_cast<char *>(bin.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  Outcome r;
  pid_t pid = 0;
  const int err = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    r.out = std::string("cannot start ") + bin + ": " + strerror(err);
    return r;
  }
  r.started = true;
  const int wstatus = wait_with_deadline(pid, kRunTimeoutSeconds, r.timed_out);
  r.exited = !r.timed_out && WIFEXITED(wstatus);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
  r.out = test_support::slurp(log);
  return r;
}

bool has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------- checks

enum class Verdict { OK, WRONG, UNKNOWN };

struct Judgement {
  Verdict verdict = Verdict::OK;
  std::string why;
};

void write_text(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Judges the result file of a run on problem p (written under dir/f). A
// partial result only has to be over the free variables and implied by the
// formula: without targets the equivalence of a correct result always holds,
// so both checkers take the problem without its targets for it.
Judgement check_result(const Problem &p, const fs::path &dir, const std::string &result, bool complete) {
  if (p.num_vars <= kMaxTableVars) {
    Problem q = p;
    if (!complete) q.targets.clear();
    const pqe_check::Verdict v = pqe_check::check_result_file(q, (dir / result).string());
    return v.ok ? Judgement{} : Judgement{Verdict::WRONG, v.reason};
  }
  std::string root = "f";
  if (!complete) {
    root = "implied";
    fs::copy_file(dir / "f.cnf", dir / "implied.cnf", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "f.txt", dir / "implied.txt", fs::copy_options::overwrite_existing);
    write_text(dir / "implied.clauses", "");
  }
  const Outcome v = run_process(PQE_VERIFY_BIN, dir, {root, result, kVerifyLimit});
  if (v.exited && v.status == 0) return {};
  if (v.exited && v.status == 2) return {Verdict::UNKNOWN, "pqe-verify: " + v.out};
  return {Verdict::WRONG, "pqe-verify: " + v.out};
}

// ------------------------------------------------------------------ runs

enum class Prog { KEMVO, LUNSK, SOLVE };

struct RunSpec {
  Prog prog;
  std::vector<std::string> opts;
  bool default_limit = false;  // the run got kDefaultTimeLimit as its only limit
};

bool has_option(const RunSpec &r, char key) {
  for (const std::string &o : r.opts)
    if (!o.empty() && o[0] == key) return true;
  return false;
}

bool has_limit(const RunSpec &r) {
  if (r.prog == Prog::SOLVE) return std::find(r.opts.begin(), r.opts.end(), "-t") != r.opts.end();
  return has_option(r, 'm') || has_option(r, 'e') || has_option(r, 't');
}

const char *program_name(Prog p) {
  switch (p) {
    case Prog::KEMVO: return "kemvo";
    case Prog::LUNSK: return "lunsk+";
    case Prog::SOLVE: break;
  }
  return "pqe-solve";
}

const char *program_bin(Prog p) {
  switch (p) {
    case Prog::KEMVO: return KEMVO_BIN;
    case Prog::LUNSK: return LUNSK_BIN;
    case Prog::SOLVE: break;
  }
  return PQE_SOLVE_BIN;
}

std::string describe(const RunSpec &r) {
  std::string s = std::string(program_name(r.prog)) + " f";
  for (const std::string &o : r.opts) s += " " + o;
  return s;
}

const char *const kXModes[] = {"dr", "ds", "dt", "dm", "dl"};
const char *const kYModes[] = {"Dr", "Ds", "Dm", "Dl3", "Dl5"};
const char *const kSeeds[] = {"S0", "S1", "S17", "S4242"};
// Limits that end many runs early; the empty entries give runs that finish.
const char *const kKemvoLimits[] = {"", "", "", "m1", "m7", "m60", "e0", "e2", "t1"};
const char *const kLunskLimits[] = {"", "", "m1", "m25", "e1", "e2", "t1"};
const char *const kPreprocessing[] = {"p", "pb", "pr"};
// pqe-solve: the race, each strategy alone, time slices on one core, and
// limits that stop the race.
const std::vector<std::vector<std::string>> kSolveRuns = {
    {}, {"-s", "kemvo"}, {"-s", "lunsk"}, {"-s", "bp"}, {"-s", "bdd"}, {"-j", "1"}, {"-j", "1", "-t", "0.2"}, {"-s", "bp", "-t", "0.05"}};

template <class T, size_t N>
const T &pick(const T (&table)[N], int k) {
  return table[static_cast<size_t>(k) % N];
}

void push_nonempty(std::vector<std::string> &opts, const std::string &o) {
  if (!o.empty()) opts.push_back(o);
}

// The runs of problem index: the option tables are walked with different
// strides, so that over many problems every combination comes up.
std::vector<RunSpec> runs_of(int index, bool free_only_target) {
  std::vector<RunSpec> runs;
  for (int j = 0; j < 3; ++j) {
    const int k = index * 3 + j;
    RunSpec r{Prog::KEMVO, {pick(kXModes, k), pick(kYModes, k / 5), pick(kSeeds, k / 25)}};
    if (k % 3 == 0) r.opts.push_back("N");
    if (k % 4 == 1) r.opts.push_back("i");
    if (k % 2 == 0 || (free_only_target && k % 7 != 0)) r.opts.push_back("r");
    push_nonempty(r.opts, pick(kKemvoLimits, k / 2));
    runs.push_back(r);
  }
  RunSpec pre{Prog::KEMVO, {pick(kPreprocessing, index), pick(kXModes, index / 3)}};
  if (free_only_target) pre.opts.push_back("r");
  if (index % 5 == 0) pre.opts.push_back("N");
  runs.push_back(pre);
  for (int j = 0; j < 2; ++j) {
    const int k = index * 2 + j;
    RunSpec r{Prog::LUNSK, {pick(kXModes, k)}};
    push_nonempty(r.opts, pick(kLunskLimits, k / 5));
    runs.push_back(r);
  }
  runs.push_back(RunSpec{Prog::SOLVE, kSolveRuns[static_cast<size_t>(index) % kSolveRuns.size()]});
  for (RunSpec &r : runs)
    if (!has_limit(r)) {
      if (r.prog == Prog::SOLVE)
        r.opts.insert(r.opts.end(), {"-t", kSolveDefaultSeconds});
      else
        r.opts.push_back(kDefaultTimeLimit);
      r.default_limit = true;
    }
  return runs;
}

// ------------------------------------------------------------- the tally

struct Tally {
  std::atomic<long> problems{0}, runs{0}, kemvo_runs{0}, lunsk_runs{0}, solve_runs{0}, resolves{0};
  std::atomic<long> finished{0}, not_finished{0}, rejected{0}, unknown{0}, wrong{0}, aborts{0};
  std::atomic<long> slow{0};
  std::mutex mu;
  std::vector<std::string> failures, slow_runs;
};

struct Context {
  Tally &tally;
  fs::path out;
};

// What a run came to.
enum class Result { FINISHED, NOT_FINISHED, REJECTED, UNKNOWN, WRONG, ABORT };

struct RunReport {
  Result result;
  std::string why;
};

RunReport from_judgement(const Judgement &j, Result ok) {
  if (j.verdict == Verdict::OK) return {ok, ""};
  if (j.verdict == Verdict::UNKNOWN) return {Result::UNKNOWN, j.why};
  return {Result::WRONG, j.why};
}

std::string tail(const std::string &text) {
  constexpr size_t kTail = 800;
  return text.size() <= kTail ? text : "..." + text.substr(text.size() - kTail);
}

// An abnormal end, or "" when the process ended by itself without an
// internal failure report.
std::string abnormal_end(const Outcome &o) {
  if (!o.started) return o.out;
  if (o.timed_out) return "no end within " + std::to_string(kRunTimeoutSeconds) + " s";
  if (!o.exited) return "killed by signal " + std::to_string(o.status);
  if (has(o.out, "runtime error") || has(o.out, "Sanitizer")) return "sanitizer report";
  return "";
}

// kemvo's own check of the targets: a target without quantified variables.
bool ycube_report(const Outcome &o) {
  return o.status == 1 && has(o.out, "c1heck_sgnl, line 41") && has(o.out, "is an Y-cube");
}

// The one failure report on valid input that is an answer: kemvo's target
// check, without 'r'.
bool documented_rejection(const RunSpec &r, const Outcome &o, bool free_only_target) {
  return r.prog == Prog::KEMVO && free_only_target && !has_option(r, 'r') && ycube_report(o);
}

// kemvo on the written problem f.res with opts; the result must solve the
// original problem p. Targets over free variables alone stay targets in the
// written problem, so a run without 'r' may stop with the target check's
// report; 'r' then solves it.
RunReport solve_written_problem(const Problem &p, const fs::path &dir, Tally &tally, std::vector<std::string> opts) {
  std::vector<std::string> args{"f.res"};
  args.insert(args.end(), opts.begin(), opts.end());
  tally.resolves++;
  Outcome o = run_process(KEMVO_BIN, dir, args);
  if (abnormal_end(o).empty() && ycube_report(o)) {
    args.push_back("r");
    tally.resolves++;
    o = run_process(KEMVO_BIN, dir, args);
  }
  std::string what = "kemvo";
  for (const std::string &a : args) what += " " + a;
  const std::string abnormal = abnormal_end(o);
  if (!abnormal.empty()) return {Result::ABORT, what + ": " + abnormal};
  if (o.status != 0 || !has(o.out, "successful termination"))
    return {Result::ABORT, what + " ended with status " + std::to_string(o.status) + ":\n" + tail(o.out)};
  Judgement j = check_result(p, dir, "f.res.res.cnf", true);
  if (j.verdict == Verdict::WRONG) j.why = what + ", its result for the original problem: " + j.why;
  return from_judgement(j, Result::FINISHED);
}

// A preprocessing-only run that left targets: kemvo solves the problem it
// wrote with noise kept and without it, and each result must solve the
// original problem.
RunReport resolve_preprocessed(const Problem &p, const fs::path &dir, Tally &tally) {
  for (const char *ext : {".cnf", ".txt", ".clauses"})
    if (!fs::exists(dir / (std::string("f.res") + ext)))
      return {Result::WRONG, std::string("the preprocessed problem lacks f.res") + ext};
  for (const std::vector<std::string> &opts : {std::vector<std::string>{}, {"N"}}) {
    const RunReport rep = solve_written_problem(p, dir, tally, opts);
    if (rep.result != Result::FINISHED) return rep;
  }
  return {Result::FINISHED, ""};
}

RunReport judge_run(const RunSpec &r, const Outcome &o, const Problem &p, const fs::path &dir, bool free_only_target,
                    Tally &tally) {
  const std::string abnormal = abnormal_end(o);
  if (!abnormal.empty()) return {Result::ABORT, abnormal};
  if (documented_rejection(r, o, free_only_target)) return {Result::REJECTED, ""};
  if (has(o.out, "assertion failure")) return {Result::ABORT, "failure report:\n" + tail(o.out)};
  const bool preprocessing = r.prog == Prog::KEMVO && has_option(r, 'p');
  if (o.status == 0 && (has(o.out, "successful termination") || has(o.out, "Solved by preprocessing!!") ||
                        has(o.out, "solved by preprocessing")))
    return from_judgement(check_result(p, dir, "f.res.cnf", true), Result::FINISHED);
  // Every strategy failing is a fault of each of them, not a limit.
  if (r.prog == Prog::SOLVE && has(o.out, "every strategy failed")) return {Result::ABORT, tail(o.out)};
  if (o.status == 1 && has(o.out, "not finished")) {
    if (preprocessing) return resolve_preprocessed(p, dir, tally);
    if (!fs::exists(dir / "f.res.cnf")) return {Result::WRONG, "not finished, and no result file"};
    return from_judgement(check_result(p, dir, "f.res.cnf", false), Result::NOT_FINISHED);
  }
  return {Result::ABORT, "status " + std::to_string(o.status) + ":\n" + tail(o.out)};
}

void record(Context &ctx, const RunReport &rep, int index, size_t run, const RunSpec &r, const std::string &shape,
            const fs::path &dir) {
  Tally &t = ctx.tally;
  const std::string name = std::to_string(index) + "-" + std::to_string(run);
  if (rep.result == Result::NOT_FINISHED && r.default_limit) {
    t.slow++;
    std::lock_guard<std::mutex> lock(t.mu);
    t.slow_runs.push_back(name + " (" + shape + "): " + describe(r));
  }
  switch (rep.result) {
    case Result::FINISHED: t.finished++; return;
    case Result::NOT_FINISHED: t.not_finished++; return;
    case Result::REJECTED: t.rejected++; return;
    case Result::UNKNOWN: t.unknown++; return;
    case Result::WRONG: t.wrong++; break;
    case Result::ABORT: t.aborts++; break;
  }
  const fs::path keep = ctx.out / "failures" / name;
  fs::create_directories(keep);
  fs::copy(dir, keep, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  std::lock_guard<std::mutex> lock(t.mu);
  t.failures.push_back(name + " (" + shape + "): " + describe(r) + ": " +
                       (rep.result == Result::WRONG ? "WRONG " : "ABORT ") + rep.why);
}

void soak_problem(Context &ctx, uint64_t seed, int index, const fs::path &dir) {
  const soak::SoakProblem sp = soak::make_problem(seed, index);
  const std::vector<RunSpec> runs = runs_of(index, sp.free_only_target);
  ctx.tally.problems++;
  for (size_t i = 0; i < runs.size(); ++i) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    if (!pqe_gen::write_problem((dir / "f").string(), sp.problem, "", error)) {
      fprintf(stderr, "%s\n", error.c_str());
      exit(2);
    }
    const RunSpec &r = runs[i];
    std::vector<std::string> args{"f"};
    args.insert(args.end(), r.opts.begin(), r.opts.end());
    ctx.tally.runs++;
    (r.prog == Prog::KEMVO ? ctx.tally.kemvo_runs : r.prog == Prog::LUNSK ? ctx.tally.lunsk_runs : ctx.tally.solve_runs)++;
    const Outcome o = run_process(program_bin(r.prog), dir, args);
    record(ctx, judge_run(r, o, sp.problem, dir, sp.free_only_target, ctx.tally), index, i, r, sp.shape, dir);
  }
}

struct Settings {
  int problems = 3000;
  uint64_t seed = 1;
  int jobs = 2;
  fs::path out = "soak-out";
};

Settings parse_args(int argc, char **argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], val = argv[i + 1];
    if (key == "--problems")
      s.problems = std::atoi(val.c_str());
    else if (key == "--seed")
      s.seed = std::strtoull(val.c_str(), nullptr, 10);
    else if (key == "--jobs")
      s.jobs = std::max(1, std::atoi(val.c_str()));
    else if (key == "--out")
      s.out = fs::absolute(val);  // the runs start in their own directories
    else
      break;
  }
  if (argc % 2 == 0 || s.problems <= 0) {
    fprintf(stderr, "usage: soak [--problems N] [--seed S] [--jobs J] [--out DIR]\n");
    exit(2);
  }
  return s;
}

}  // namespace

int main(int argc, char **argv) {
  const Settings s = parse_args(argc, argv);
  fs::remove_all(s.out);
  fs::create_directories(s.out);
  Tally tally;
  Context ctx{tally, s.out};
  std::atomic<int> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < s.jobs; ++w)
    workers.emplace_back([&, w] {
      const fs::path dir = s.out / ("work" + std::to_string(w));
      for (int i; (i = next++) < s.problems;) {
        soak_problem(ctx, s.seed, i, dir);
        if ((i + 1) % 500 == 0) printf("%d problems\n", i + 1), fflush(stdout);
      }
    });
  for (std::thread &t : workers) t.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (const std::string &f : tally.failures) printf("%s\n\n", f.c_str());
  if (!tally.slow_runs.empty()) printf("stopped by the default limit %s:\n", kDefaultTimeLimit);
  for (const std::string &r : tally.slow_runs) printf("  %s\n", r.c_str());
  printf("problems %ld, runs %ld (kemvo %ld, lunsk+ %ld, pqe-solve %ld) and %ld runs of kemvo on preprocessed "
         "problems, %.0f s\n",
         tally.problems.load(), tally.runs.load(), tally.kemvo_runs.load(), tally.lunsk_runs.load(),
         tally.solve_runs.load(), tally.resolves.load(), secs);
  printf("finished %ld, not finished %ld (%ld of them by the default limit), rejected as documented %ld, unknown %ld\n",
         tally.finished.load(), tally.not_finished.load(), tally.slow.load(), tally.rejected.load(),
         tally.unknown.load());
  printf("wrong %ld, aborts on valid input %ld\n", tally.wrong.load(), tally.aborts.load());
  return tally.wrong == 0 && tally.aborts == 0 ? 0 : 1;
}

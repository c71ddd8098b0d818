/*
 * Prepares files for a program under test, runs that program in a child process and reads back
 * what it left. A run forks, and the child redirects its output to log files and replaces itself
 * with the program, while the parent waits and turns the wait status into a ChildRun. The logs can
 * be read once the run returns, because the parent has reaped the child by then.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/child_process.h"

namespace test_support {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line, but blank lines inside count: "a\n\nb\n" gives "a", "",
  // "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_file(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

void write_problem(const fs::path &dir, const std::string &root, const std::string &cnf,
                   const std::string &yvars, const std::string &targets) {
  write_file(dir / (root + ".cnf"), cnf);
  write_file(dir / (root + ".txt"), yvars);
  write_file(dir / (root + ".clauses"), targets);
}

namespace {

// The child's side: limits, streams, directory, then the program. Only
// async-signal-safe calls, and _exit on any failure.
[[noreturn]] void exec_child(const std::string &bin, const fs::path &dir, char *const argv[],
                             const fs::path &out_log, const fs::path &err_log, long memory_mb) {
  // Mebibytes to bytes: 256 becomes 268435456.
  const rlim_t bytes = static_cast<rlim_t>(memory_mb) << 20;
  const struct rlimit as = {bytes, bytes};
  if (memory_mb > 0 && setrlimit(RLIMIT_AS, &as) != 0) _exit(127);
  // Opened before chdir, so a relative log path is resolved in the parent's directory, not in dir.
  const int fo = open(out_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Sharing one descriptor shares the file offset, so the two streams append to each other instead
  // of overwriting.
  const int fe = err_log.empty() ? fo : open(err_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fo < 0 || fe < 0 || chdir(dir.c_str()) != 0 || dup2(fo, 1) < 0 || dup2(fe, 2) < 0) _exit(127);
  execv(bin.c_str(), argv);
  // Reached only when execv fails; the parent sees an ordinary exit with status 127.
  _exit(127);
}

}  // namespace

ChildRun run_child(const std::string &bin, const fs::path &dir, const std::vector<std::string> &args,
                   const fs::path &out_log, const fs::path &err_log, int timeout_s, long memory_mb) {
  ChildRun r;
  // Built before the fork: the child must not allocate.
  std::vector<char *> argv{const_cast<char *>(bin.c_str())};
  // The pointers borrow from args, which must stay unchanged until the fork.
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  // A failed fork gives exited false with status 0, which shell_status turns into 128.
  if (pid < 0) return r;
  if (pid == 0) exec_child(bin, dir, argv.data(), out_log, err_log, memory_mb);
  int wstatus = 0;
  if (timeout_s > 0)
    wstatus = wait_with_deadline(pid, timeout_s, r.timed_out);
  else
    waitpid(pid, &wstatus, 0);
  r.exited = !r.timed_out && WIFEXITED(wstatus);
  r.status = r.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
  return r;
}

std::string options_label(const std::vector<std::string> &opts) {
  std::string label;
  for (const std::string &o : opts) label += o + " ";
  return label;
}

int shell_status(const ChildRun &r) { return r.exited ? r.status : 128 + r.status; }

fs::path make_scratch_dir(const std::string &prefix) {
  const char *tmp = std::getenv("TMPDIR");
  // mkdtemp needs the six trailing X and overwrites them in place with the name it chose.
  std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

void stdout_to_stderr() {
  // Text still buffered must leave before the descriptor changes, or it would end up in standard
  // error.
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace test_support

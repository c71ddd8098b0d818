/*
 * Starts programs in a scratch directory, gathers their exit status and output, and looks at
 * processes through /proc. A plain run sends both outputs to files, while a piped run forks by
 * itself and serves the three streams in one poll loop until they are closed or the time is up.
 * Both hand the fixture's tmp to the program as TMPDIR, so SetUp must have created it. run deletes
 * its log files again, which keeps them out of what files_besides lists.
 */
#include "tests/solve/solve_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "tests/child_process.h"

namespace solve_test {
namespace {

// The text of a file under /proc, empty once its process is gone. Reading
// the file of a process that just ended fails (ESRCH), which an ifstream
// turns into an exception: plain stdio reads instead.
std::string proc_file_text(const fs::path &p) {
  std::string text;
  FILE *f = fopen(p.c_str(), "r");
  if (f == nullptr) return text;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  fclose(f);
  return text;
}

// The fields of /proc/pid/stat after the command name (which may hold
// blanks and parentheses): the state first, then the parent.
std::istringstream stat_fields(pid_t pid) {
  const std::string text = proc_file_text("/proc/" + std::to_string(pid) + "/stat");
  // The last parenthesis ends the name: "7 (a) b) S 1" leaves " S 1". Text without one gives an
  // empty stream, on which every read fails.
  const size_t close = text.rfind(')');
  return std::istringstream(close == std::string::npos ? "" : text.substr(close + 1));
}

// The -1 makes a second close do nothing and makes poll skip the entry.
void close_fd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child's side of run_piped: the pipe ends on 0, 1 and 2.
[[noreturn]] void exec_piped(const std::string &bin, const fs::path &dir, char **argv, const PipedIo &io,
                             const int in[2], const int out[2], const int err[2]) {
  // The copies made by dup2 lack the close-on-exec flag, so 0, 1 and 2 outlive execv while the
  // original pipe ends vanish. A failed step ends in 127, the shell's status for a command not
  // found.
  if ((io.own_group && setpgid(0, 0) != 0) || chdir(dir.c_str()) != 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(127);
  // An ignored signal stays ignored across execv, and the parent set SIGPIPE to be ignored before
  // the fork.
  signal(SIGPIPE, SIG_DFL);
  execv(bin.c_str(), argv);
  _exit(127);
}

}  // namespace

void SolveDir::SetUp() {
  ScratchDir::SetUp();
  tmp = dir / "tmp";
  fs::create_directory(tmp);
}

Outcome SolveDir::run(const std::vector<std::string> &args, const std::string &bin, int timeout_s) {
  const fs::path out = dir / "stdout.log", err = dir / "stderr.log";
  // The children take the environment as it is when they start.
  setenv("TMPDIR", tmp.c_str(), 1);
  const test_support::ChildRun child = test_support::run_child(bin, dir, args, out, err, timeout_s);
  unsetenv("TMPDIR");
  Outcome r;
  r.status = child.timed_out ? -1 : test_support::shell_status(child);
  r.out = test_support::slurp(out);
  r.err = test_support::slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

Outcome SolveDir::run_piped(const std::vector<std::string> &args, const PipedIo &io, const std::string &bin,
                           int timeout_s) {
  std::vector<char *> argv{const_cast<char *>(bin.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2], err[2];
  Outcome r;
  // Close-on-exec matters for in[1]: a program holding the write end of its own input would never
  // see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
  // The test writes to a program that may have ended.
  void (*saved_pipe)(int) = signal(SIGPIPE, SIG_IGN);
  setenv("TMPDIR", tmp.c_str(), 1);
  const pid_t pid = fork();
  if (pid == 0) exec_piped(bin, dir, argv.data(), io, in, out, err);
  unsetenv("TMPDIR");
  // As long as the parent keeps a write end of an output pipe, reading it never reports the end,
  // and the loop below would run to the deadline.
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  if (io.out == Stream::CLOSED_PIPE) close_fd(out[0]);
  if (io.err == Stream::CLOSED_PIPE) close_fd(err[0]);
  size_t written = 0;
  // An input that stays open is held apart from the one being written.
  int held_input = -1;
  // The swap leaves -1 in in[1], so the loop neither writes to this end nor waits for it.
  if (io.input_stays_open) std::swap(held_input, in[1]);
  if (io.input.empty()) close_fd(in[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  while ((in[1] >= 0 || out[0] >= 0 || err[0] >= 0) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[3] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // The wait is cut to 100 ms so that the deadline is tested again even when the program is
    // silent.
    if (poll(fds, 3, 100) <= 0) continue;
    // Any event counts, also POLLERR when the reader is gone: the write then fails and the end is
    // closed.
    if (fds[0].revents != 0) {
      const ssize_t n = write(in[1], io.input.data() + written, io.input.size() - written);
      written += n > 0 ? static_cast<size_t>(n) : 0;
      if (n < 0 || written == io.input.size()) close_fd(in[1]);
    }
    std::string *sinks[3] = {nullptr, &r.out, &r.err};
    int *ends[3] = {nullptr, &out[0], &err[0]};
    for (int k = 1; k < 3; ++k) {
      if (fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(*ends[k], buf, sizeof buf);
      if (n <= 0) close_fd(*ends[k]);
      else sinks[k]->append(buf, static_cast<size_t>(n));
    }
  }
  // A held input ends here, before the wait, so a program that reads to the end of its input can
  // finish.
  for (int *fd : {&in[1], &out[0], &err[0], &held_input}) close_fd(*fd);
  signal(SIGPIPE, saved_pipe);
  bool timed_out = false;
  const int wstatus = wait_with_deadline(pid, timeout_s, timed_out);
  // An exit code passes as it is; a kill by SIGKILL, 9, gives 137.
  r.status = timed_out ? -1 : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

void SolveDir::copy_problem(const fs::path &root, const std::string &as) {
  for (const char *ext : {".cnf", ".txt", ".clauses"})
    fs::copy_file(root.string() + ext, dir / (as + ext), fs::copy_options::overwrite_existing);
}

Outcome SolveDir::verify(const std::string &root, const std::string &result, bool implied_only) {
  std::string judged = root;
  // The judged copy has the same formula and an empty target list; its files are removed again
  // after the run.
  if (implied_only) {
    judged = root + ".implied";
    fs::copy_file(dir / (root + ".cnf"), dir / (judged + ".cnf"), fs::copy_options::overwrite_existing);
    fs::copy_file(dir / (root + ".txt"), dir / (judged + ".txt"), fs::copy_options::overwrite_existing);
    test_support::write_file(dir / (judged + ".clauses"), "");
  }
  const Outcome r = run({judged, result}, PQE_VERIFY_BIN);
  if (implied_only)
    for (const char *ext : {".cnf", ".txt", ".clauses"}) fs::remove(dir / (judged + ext));
  return r;
}

std::vector<std::string> SolveDir::left_in_tmp() const {
  std::vector<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(tmp)) names.push_back(e.path().filename());
  return names;
}

std::vector<std::string> SolveDir::files_besides(const std::vector<std::string> &expected) const {
  std::vector<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (name != "tmp" && std::find(expected.begin(), expected.end(), name) == expected.end())
      names.push_back(name);
  }
  return names;
}

fs::path bench_instance(const std::string &name) { return fs::path(BENCH_DIR) / name; }

std::set<pid_t> children_of(pid_t parent) {
  std::set<pid_t> kids;
  // Processes come and go while /proc is read: the non-throwing forms.
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename();
    // Only names made of digits are processes; stol would throw on others such as "self".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    std::istringstream fields = stat_fields(pid);
    std::string state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) kids.insert(pid);
  }
  return kids;
}

// A zombie keeps its /proc entry until it is waited for, so it still counts as alive; state_of
// tells it apart.
bool alive(pid_t pid) {
  std::error_code ec;
  return fs::exists("/proc/" + std::to_string(pid), ec);
}

std::string exe_of(pid_t pid) {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? "" : p.string();
}

char state_of(pid_t pid) {
  std::istringstream fields = stat_fields(pid);
  char state = '\0';
  fields >> state;
  return state;
}

std::vector<std::string> open_files_of(pid_t pid) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    // An error code of its own: a descriptor closed meanwhile is skipped without ending the loop,
    // which stops on ec.
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(it->path(), link_ec);
    if (!link_ec) paths.push_back(target.string());
  }
  return paths;
}

}  // namespace solve_test

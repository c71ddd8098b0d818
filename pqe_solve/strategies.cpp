/*
 * Runs each solving strategy in a child process and gathers its clauses. start_child forks: the BP
 * strategy solves inside the fork and streams clauses through a pipe, while the other kinds write
 * the problem to a directory of their own and execute a separate program there. While a BP child
 * runs, read_clauses takes what has arrived without blocking and keeps partial records in pending.
 * Once the process has ended, collect_child drains the pipe or reads the result file, and settles
 * the state as FINISHED or FAILED.
 */
#include "pqe_solve/strategies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formula/dimacs.h"
#include "pqe_solve/bp.h"

namespace {

// The clause pipe carries native ints: each clause as its length and its
// literals, and kEndOfClauses once solve_bp has returned.
const int kEndOfClauses = -1;
// Root of the problem files in a sibling's directory.
const char kRoot[] = "p";
// Status of a child that could not run its program.
const int kCannotRun = 127;

const char *sibling_program(StrategyKind k) { return k == StrategyKind::KEMVO ? "kemvo" : "lunsk+"; }

std::string sibling_dir(const StrategySetup &s, StrategyKind k) {
  return s.work_dir + "/" + strategy_name(k);
}

// A write to a pipe may take only part of the data, so the loop resumes after the bytes taken. An
// interrupted call is retried; a return of 0 counts as failure, so the loop cannot spin.
bool write_all(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The clause {3, -5} travels as the ints 2, 3, -5. An empty clause is the single int 0, distinct
// from the end mark.
bool send_clause(int fd, const CUBE &C) {
  std::vector<int> record;
  record.reserve(C.size() + 1);
  record.push_back(static_cast<int>(C.size()));
  record.insert(record.end(), C.begin(), C.end());
  return write_all(fd, record.data(), record.size() * sizeof(int));
}

// The bp child: solves and streams; the parent's exit handlers must not run
// here, hence _exit.
[[noreturn]] void run_bp(const StrategySetup &s, int fd) {
  const int devnull = open("/dev/null", O_WRONLY);
  if (devnull < 0 || dup2(devnull, STDOUT_FILENO) < 0) _exit(kCannotRun);
  BpOptions opts;
  opts.verbose = s.verbose;
  bool sent = true;
  // After one failed write sent stays false: later clauses are skipped, the end mark is not
  // written and the exit status is nonzero.
  solve_bp(*s.prob, opts, [&](const CUBE &C) { sent = sent && send_clause(fd, C); });
  const int end = kEndOfClauses;
  _exit(sent && write_all(fd, &end, sizeof end) ? 0 : kCannotRun);
}

bool start_bp(Child &c, const StrategySetup &s) {
  int fds[2];
  // Close-on-exec keeps a sibling program started later from holding this pipe open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    c.failure = std::string("cannot make a pipe: ") + strerror(errno);
    return false;
  }
  fflush(nullptr);  // the child must not write the parent's buffered output again
  c.pid = fork();
  if (c.pid == 0) {
    s.in_child();
    close(fds[0]);
    run_bp(s, fds[1]);
  }
  // The parent must give up its write end, or its reads would never reach end of file.
  close(fds[1]);
  if (c.pid < 0) {
    close(fds[0]);
    c.failure = std::string("cannot fork: ") + strerror(errno);
    return false;
  }
  c.fd = fds[0];
  // Only the read end becomes non-blocking; the child's writes still wait when the pipe is full.
  fcntl(c.fd, F_SETFL, O_NONBLOCK);
  return true;
}

// root.cnf, root.txt and root.clauses of the problem in dir.
bool write_problem_files(const PqeProblem &p, const std::string &dir) {
  const std::string root = dir + "/" + kRoot;
  return print_dnf(p.F, root + ".cnf", p.num_vars) && write_array_file(root + ".txt", p.free_vars) &&
         write_array_file(root + ".clauses", p.targets);
}

bool start_sibling(Child &c, const StrategySetup &s) {
  const std::string dir = sibling_dir(s, c.kind);
  const std::string program = s.program_dir + "/" + sibling_program(c.kind);
  if (access(program.c_str(), X_OK) != 0) {
    c.failure = "cannot run " + program + ": " + strerror(errno);
    return false;
  }
  // mkdir also fails when the directory exists, so a kind can start only once per work_dir.
  if (mkdir(dir.c_str(), 0700) != 0 || !write_problem_files(*s.prob, dir)) {
    c.failure = "cannot write the problem to " + dir;
    return false;
  }
  // Built before the fork; the root is relative to the child's directory.
  const std::string log = dir + "/log";
  std::vector<char *> argv = {const_cast<char *>(program.c_str()), const_cast<char *>(kRoot), nullptr};
  fflush(nullptr);
  c.pid = fork();
  if (c.pid == 0) {
    s.in_child();
    // Opened before chdir, so that a relative work_dir still resolves.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0)
      _exit(kCannotRun);
    execv(argv[0], argv.data());
    _exit(kCannotRun);
  }
  if (c.pid < 0) {
    c.failure = std::string("cannot fork: ") + strerror(errno);
    return false;
  }
  return true;
}

// Takes the complete records off the front of c.pending.
bool decode_records(Child &c, int num_vars) {
  // Counts whole ints only; the bytes of an int cut off by a read stay in pending.
  const size_t n = c.pending.size() / sizeof(int);
  std::vector<int> ints(n);
  memcpy(ints.data(), c.pending.data(), n * sizeof(int));
  size_t at = 0;
  while (at < n && !c.ended) {
    const int len = ints[at];
    if (len == kEndOfClauses) {
      c.ended = true;
      ++at;
      break;
    }
    if (len < 0 || len > num_vars) return false;
    // The rest of this record has not arrived. With 2 3 -5 3 1 pending, the first clause is taken
    // and at is 3; the next record would end at 7, past n = 5, so its two ints wait for the next
    // read.
    if (at + 1 + static_cast<size_t>(len) > n) break;
    CUBE C(ints.begin() + at + 1, ints.begin() + at + 1 + len);
    for (int lit : C)
      if (lit == 0 || lit < -num_vars || lit > num_vars) return false;
    c.clauses.push_back(std::move(C));
    at += 1 + len;
  }
  c.pending.erase(0, at * sizeof(int));
  // Nothing may follow the end mark, not even part of an int.
  return !(c.ended && !c.pending.empty());
}

void close_pipe(Child &c) {
  if (c.fd < 0) return;
  close(c.fd);
  c.fd = -1;
}

std::string status_text(int wstatus) {
  if (WIFSIGNALED(wstatus)) return std::string("ended by signal ") + strsignal(WTERMSIG(wstatus));
  if (WEXITSTATUS(wstatus) == kCannotRun) return "could not run (exit status 127)";
  return "exit status " + std::to_string(WEXITSTATUS(wstatus));
}

void collect_sibling(Child &c, const StrategySetup &s) {
  const std::string result = sibling_dir(s, c.kind) + "/" + kRoot + ".res.cnf";
  if (access(result.c_str(), R_OK) != 0) {
    c.failure = "finished without a result file";
    return;
  }
  int nvars = 0;
  read_dimacs_file(result, c.clauses, nvars);
}

}  // namespace

std::string own_program_dir() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // readlink cuts a long path without an error, so a full buffer is treated as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size() - 1) return "";
  const std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool start_child(Child &c, const StrategySetup &s) {
  const bool started = c.kind == StrategyKind::BP ? start_bp(c, s) : start_sibling(c, s);
  c.state = started ? ChildState::RUNNING : ChildState::FAILED;
  return started;
}

void read_clauses(Child &c, int num_vars) {
  char buf[65536];
  while (c.fd >= 0) {
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // An empty pipe gives EAGAIN here; c.fd stays open for the next call.
    if (n < 0) return;  // nothing more for now
    if (n == 0) {
      close_pipe(c);
      return;
    }
    c.pending.append(buf, static_cast<size_t>(n));
    if (!decode_records(c, num_vars)) {
      c.failure = "sent a malformed clause";
      close_pipe(c);
    }
  }
}

void collect_child(Child &c, int wstatus, const StrategySetup &s) {
  c.pid = -1;
  if (c.fd >= 0) {
    // The process is gone: what is left in the pipe ends with end of file.
    fcntl(c.fd, F_SETFL, 0);
    // Comes before the checks below, since the last clauses and the end mark may still be in the
    // pipe.
    read_clauses(c, s.prob->num_vars);
  }
  const bool exited_ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  // The first failure found is kept: a malformed clause outranks the exit status, which outranks a
  // missing end mark.
  if (c.failure.empty() && !exited_ok) c.failure = status_text(wstatus);
  if (c.failure.empty() && c.kind == StrategyKind::BP && !c.ended) c.failure = "ended before its last clause";
  if (c.failure.empty() && c.kind != StrategyKind::BP) collect_sibling(c, s);
  c.state = c.failure.empty() ? ChildState::FINISHED : ChildState::FAILED;
}

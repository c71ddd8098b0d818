// Runs of pqe-solve for the tests: in a scratch directory, with a private
// TMPDIR so that nothing the run leaves behind goes unseen.
#pragma once
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace solve_test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // as a shell reports it: 128 + the signal for a killed run
  std::string out, err;
};

// How a standard stream of a piped run is joined: captured, or a pipe whose
// read end is closed before the program starts (what a reader such as
// `head -1` leaves behind once it has had its line).
enum class Stream { CAPTURED, CLOSED_PIPE };

struct PipedIo {
  std::string input;  // on standard input, through a pipe
  bool input_stays_open = false;  // no end of input until the program ends
  Stream out = Stream::CAPTURED, err = Stream::CAPTURED;
  // A process group of its own, as a shell with job control gives each
  // job: a group whose parent is outside it is not orphaned, so the
  // default action of SIGTSTP stops it.
  bool own_group = false;
};

class SolveDir : public test_support::ScratchDir {
 protected:
  void SetUp() override;

  // Runs bin (pqe-solve by default) in dir with TMPDIR set to tmp.
  Outcome run(const std::vector<std::string> &args, const std::string &bin = PQE_SOLVE_BIN, int timeout_s = 120);
  // The same with real pipes on the standard streams; SIGPIPE takes its
  // default action in the program, as a shell leaves it.
  Outcome run_piped(const std::vector<std::string> &args, const PipedIo &io, const std::string &bin = PQE_SOLVE_BIN,
                    int timeout_s = 120);

  // Copies root.cnf, root.txt and root.clauses under the root `as`.
  void copy_problem(const fs::path &root, const std::string &as = "f");
  // pqe-verify's judgement of a result of the problem at root in dir;
  // implied_only drops the targets: the clauses need only be implied.
  Outcome verify(const std::string &root, const std::string &result, bool implied_only = false);

  // The files left in tmp.
  std::vector<std::string> left_in_tmp() const;
  // The names in dir that are not the given ones.
  std::vector<std::string> files_besides(const std::vector<std::string> &expected) const;

  fs::path tmp;
};

// The problem files of a bundled benchmark instance, "equiv/add2".
fs::path bench_instance(const std::string &name);

// Processes as /proc shows them; every read tolerates a process that ends
// meanwhile (then: empty, false, '\0').
std::set<pid_t> children_of(pid_t parent);
bool alive(pid_t pid);
std::string exe_of(pid_t pid);
// The state letter of /proc/pid/stat: R, S, T (stopped), Z...
char state_of(pid_t pid);
// The paths that the process has open.
std::vector<std::string> open_files_of(pid_t pid);

}  // namespace solve_test

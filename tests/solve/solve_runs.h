// Runs of pqe-solve for the tests: in a scratch directory, with a private
// TMPDIR so that nothing the run leaves behind goes unseen.
#pragma once
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace solve_test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // as a shell reports it: 128 + the signal for a killed run
  std::string out, err;
};

class SolveDir : public test_support::ScratchDir {
 protected:
  void SetUp() override;

  // Runs bin (pqe-solve by default) in dir with TMPDIR set to tmp.
  Outcome run(const std::vector<std::string> &args, const std::string &bin = PQE_SOLVE_BIN, int timeout_s = 120);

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

}  // namespace solve_test

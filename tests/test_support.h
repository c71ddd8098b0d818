// Shared steps of the tests that run the programs: scratch directories,
// problem files, reading whole files and running a program as a child.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

namespace fs = std::filesystem;

// The whole file as bytes; empty when it cannot be read.
std::string slurp(const fs::path &p);
// A fresh directory under $TMPDIR (else /tmp) whose name starts with
// prefix; empty when it cannot be made.
fs::path make_scratch_dir(const std::string &prefix);
// Sends standard output to standard error: death tests match standard
// error, and failure reports go to standard output.
void stdout_to_stderr();
bool contains(const std::string &text, const std::string &part);
std::vector<std::string> lines_of(const std::string &text);

void write_file(const fs::path &p, const std::string &text);
// Writes root.cnf, root.txt and root.clauses in dir.
void write_problem(const fs::path &dir, const std::string &root, const std::string &cnf,
                   const std::string &yvars, const std::string &targets);

// How a child process ended: status is the exit status when it exited,
// else the signal that ended it.
struct ChildRun {
  bool timed_out = false;
  bool exited = false;
  int status = 0;
};

// Runs bin with args in dir, standard output going to out_log and standard
// error to err_log (to out_log as well when err_log is empty). A positive
// timeout_s kills a run that lasts longer; a positive memory_mb limits its
// address space. No shell is involved.
ChildRun run_child(const std::string &bin, const fs::path &dir, const std::vector<std::string> &args,
                   const fs::path &out_log, const fs::path &err_log = {}, int timeout_s = 0,
                   long memory_mb = 0);

// The status as a shell reports it: the exit status, or 128 plus the signal.
int shell_status(const ChildRun &r);

// The steps a trace window showed (each with gcount and starred) must be
// first..last in order (none when first > last), star the only starred one
// (-1: none).
template <class Step>
void expect_window(const std::vector<Step> &steps, long first, long last, long star, const std::string &label) {
  std::vector<long> counts, stars, want;
  for (const Step &s : steps) {
    counts.push_back(s.gcount);
    if (s.starred) stars.push_back(s.gcount);
  }
  for (long g = first; g <= last; ++g) want.push_back(g);
  EXPECT_EQ(counts, want) << label;
  EXPECT_EQ(stars, star < 0 ? std::vector<long>{} : std::vector<long>{star}) << label;
}

// Options as one label, "g 5 2 ".
std::string options_label(const std::vector<std::string> &opts);

// A fresh directory under /tmp for each test, removed afterwards.
class ScratchDir : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = make_scratch_dir("pqe_test_");
    ASSERT_FALSE(dir.empty()) << "cannot make a scratch directory";
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

}  // namespace test_support

// pqe-solve's result file. The temporary file beside the target is made
// before any work, so that a target that cannot be written (a missing
// folder, a read-only place) is found at once; H goes into it at the end and
// a rename puts it in place whole, with the mode of the file it replaces.
// Every other way out removes it, an ending signal included. A symbolic
// link is followed; a device or a FIFO is opened at once and written into.
// The target "-" is standard output.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "pqe/pqe.hpp"

namespace app {

class ResultFile {
 public:
  ResultFile() = default;
  ~ResultFile();
  ResultFile(const ResultFile &) = delete;
  ResultFile &operator=(const ResultFile &) = delete;

  // Makes the temporary file for target; false with why when it cannot.
  bool open(const std::string &target, std::string &why);
  bool to_standard_output() const { return target_ == "-"; }

  // Writes H in DIMACS CNF (num_vars in the header) after the comment
  // lines head, and puts the file in place; false with why when that fails
  // (the temporary file is removed).
  bool commit(const std::vector<pqe::Clause> &H, int num_vars, std::string &why, const std::string &head = "");

  // Removes the temporary file; nothing is written.
  void discard();

 private:
  // Opens a target that is no regular file (a device, a FIFO) to write
  // into it directly.
  bool open_direct(std::string &why);

  std::string target_, temp_;
  FILE *fp_ = nullptr;
};

}  // namespace app

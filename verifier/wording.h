// How the checks word a wrong result, in the caller's variable numbers:
// the SAT checks and the diagram checks say the same things the same way.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "formula/types.h"

namespace pqe_core {

class Wording {
 public:
  // names: per variable, the number messages give it; empty: its own.
  explicit Wording(std::vector<int> names) : names_(std::move(names)) {}

  int name_of(int lit) const;
  // Clause i of H is not implied by F: y, a free assignment, extends to a
  // model of F that falsifies it.
  std::string not_implied(size_t i, const CUBE &C, const CUBE &y) const;
  // H and F \ G hold under y, a free assignment, and F cannot.
  std::string too_weak(const CUBE &y) const;
  std::string clause_name(size_t i, const CUBE &C) const;
  // The first clause of H with a variable that free (per variable
  // 0..num_vars) does not mark, worded; "" when there is none.
  std::string first_not_free(const DNF &H, const std::vector<char> &free, int num_vars) const;

  // The report line of each passed stage; detail says how it was decided.
  static std::string passed_free_only() { return "result over free variables only: yes"; }
  static std::string passed_implied(size_t clauses) {
    return "F implies each result clause: yes (" + std::to_string(clauses) + " clauses)";
  }
  static std::string passed_strong(const std::string &detail) {
    return "result and F without the targets imply F: yes (" + detail + ")";
  }

 private:
  // The literals as DIMACS text without the closing 0, "1 -2".
  std::string lits_text(const CUBE &C) const;
  std::string assignment_text(const CUBE &y) const;

  const std::vector<int> names_;
};

}  // namespace pqe_core

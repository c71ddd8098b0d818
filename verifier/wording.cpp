/*
 * Words the messages for a wrong result, turning variable numbers into the caller's through names_
 * only as the text is built. Callers therefore pass literals in the numbering of the clauses being
 * checked.
 */
#include "verifier/wording.h"

#include <cstdlib>

namespace pqe_core {

int Wording::name_of(int lit) const {
  if (names_.empty()) return lit;
  // The table is indexed by variable, so the sign comes off for the lookup and goes back on after:
  // if names_[3] is 7, -3 becomes -7.
  return lit < 0 ? -names_[-lit] : names_[lit];
}

std::string Wording::lits_text(const CUBE &C) const {
  std::string s;
  for (int lit : C) s += (s.empty() ? "" : " ") + std::to_string(name_of(lit));
  return s;
}

std::string Wording::clause_name(size_t i, const CUBE &C) const {
  return "clause " + std::to_string(i + 1) + " of the result (" + lits_text(C) + " 0)";
}

std::string Wording::first_not_free(const DNF &H, const std::vector<char> &free, int num_vars) const {
  for (size_t i = 0; i < H.size(); i++)
    for (int lit : H[i]) {
      const int v = std::abs(lit);
      // The range test must come first: free ends at num_vars, so a larger v must not index it.
      if (v <= num_vars && free[v]) continue;
      return clause_name(i, H[i]) + " holds variable " + std::to_string(name_of(v)) +
             (v > num_vars ? ", which F does not have" : ", which is quantified");
    }
  return "";
}

std::string Wording::assignment_text(const CUBE &y) const { return "[" + lits_text(y) + "]"; }

std::string Wording::not_implied(size_t i, const CUBE &C, const CUBE &y) const {
  const std::string where = "F is satisfiable under the free assignment " + assignment_text(y);
  if (C.empty()) return "the result holds the empty clause, but " + where;
  return clause_name(i, C) + " is not implied by F: " + where;
}

std::string Wording::too_weak(const CUBE &y) const {
  return "the result is too weak: under the free assignment " + assignment_text(y) +
         " the result and F without the targets are satisfiable, but F is not";
}

}  // namespace pqe_core

// Clash counts of one cube against many others: the one cube is marked in
// hash_table_aux once, at the first count, instead of once per pair.
#pragma once
#include <cassert>
#include <cstdlib>

#include "formula/hsh_tbl.h"
#include "formula/types.h"

using namespace pqe_core;

// Index of a literal in a literal marker table (hash_table_aux,
// hash_table_lits: 2 * num_vars + 1 entries): lit at num_vars + lit, which
// needs no branch on the sign.
inline int lit_mark_index(int lit, int num_vars) { return num_vars + lit; }

class ClashBase {
 public:
  ClashBase(const CUBE &base, int num_vars) : base_(base), num_vars_(num_vars) {}
  ~ClashBase() {
    if (marked_) hash_table_aux.done_using();
  }
  ClashBase(const ClashBase &) = delete;
  ClashBase &operator=(const ClashBase &) = delete;

  // The clash count of the base cube and C: 0, 1, or 2 for two or more.
  int distance(const CUBE &C) {
    if (!marked_) mark_base();
    // Local copies: the loop then reads nothing but C and the marks.
    const int *marks = hash_table_aux.Marks.data() + num_vars_;
    const int marker = hash_table_aux.marker;
    const unsigned range = 2u * num_vars_;
    int clashes = 0;
    for (int lit : C) {
      assert(static_cast<unsigned>(lit + num_vars_) <= range);
      if (marks[-lit] == marker && ++clashes == 2) break;
    }
    return clashes;
  }

 private:
  void mark_base() {
    hash_table_aux.change_marker();
    hash_table_aux.started_using();
    for (int lit : base_) {
      assert(abs(lit) <= num_vars_);
      hash_table_aux.mark(index(lit));
    }
    marked_ = true;
  }
  int index(int lit) const { return lit_mark_index(lit, num_vars_); }

  const CUBE &base_;
  const int num_vars_;
  bool marked_ = false;
};

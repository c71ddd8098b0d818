/*
 * These helpers edit a cube or index list in place, or append to one the caller owns, keeping the
 * order of the elements. Repeats are screened through the shared tables hash_table_lits and
 * hash_table_cubes, whose marks outlast a call, so successive calls can build one list without
 * repeats.
 */
#include "formula/cube_util.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "formula/console.h"
#include "formula/hsh_tbl.h"
#include "formula/program_io.h"

namespace pqe_core {

void add_array(std::vector<int> &A, const std::vector<int> &B) {
  A.insert(A.end(), B.begin(), B.end());
}

void remove_lit(CUBE &C, int l, int report_line) {
  const auto it = std::find(C.begin(), C.end(), l);
  if (it != C.end()) {
    C.erase(it);
    return;
  }
  failure_report("g1en_cnfl_cube", report_line, [&] {
    check_words("remove_lit: assertion failure\n");
    printf("explanation: cube E: ");
    print_int_list(C);
    printf(" does not contain literal %d\n", l);
  });
}

void add_new_lits(CUBE &A, const CUBE &C, int l) {
  bool found = false;
  for (int b : C) {
    if (b == l) {
      found = true;
      continue;
    }
    const int var_ind = abs(b) - 1;
    // Marks go by variable, not sign: once 3 has marked slot 2, a later -3 is skipped too.
    if (hash_table_lits.marked(var_ind)) continue;
    hash_table_lits.mark(var_ind);
    A.push_back(b);
  }
  assert(found);
}

bool quick_res(CUBE &R, const CUBE &C, int l) {
  bool found = false;
  for (int b : C) {
    if (b == l)
      found = true;
    else
      R.push_back(b);
  }
  // When l is absent, R has already received the whole of C.
  return found;
}

void remove_marked_elems(std::vector<int> &list) {
  size_t shift = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == -1)
      ++shift;
    else
      list[i - shift] = list[i];
  }
  assert(shift > 0);
  list.resize(list.size() - shift);
}

void add_unmarked_cubes(std::vector<int> &A, const std::vector<int> &B) {
  for (int cube_ind : B) {
    if (hash_table_cubes.marked(cube_ind)) continue;
    hash_table_cubes.mark(cube_ind);
    A.push_back(cube_ind);
  }
}

void initialize_cube_vects(const DNF &F, DNF &N, DNF &P) {
  // N and P must already have a slot for every variable in F; literal -3 of cube 5 puts 5 in N[2].
  for (size_t i = 0; i < F.size(); ++i)
    for (int l : F[i]) {
      if (l < 0)
        N[-l - 1].push_back(static_cast<int>(i));
      else
        P[l - 1].push_back(static_cast<int>(i));
    }
}

void create_new_seq(CUBE &A, const CUBE &C, int v) {
  bool found = false;
  for (int b : C) {
    // Both signs of v are dropped, unlike in quick_res, which drops one literal.
    if (abs(b) == v)
      found = true;
    else
      A.push_back(b);
  }
  assert(found);
}

bool contains_lit(const CUBE &C, int lit) { return std::find(C.begin(), C.end(), lit) != C.end(); }

bool contains_var(const CUBE &C, int var) {
  return std::any_of(C.begin(), C.end(), [var](int b) { return abs(b) == var; });
}

}  // namespace pqe_core

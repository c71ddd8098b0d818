// Small list operations on cubes and cube-index lists.
#pragma once
#include "formula/types.h"

namespace pqe_core {

// Appends the elements of B to A.
void add_array(std::vector<int> &A, const std::vector<int> &B);
// Removes literal l from C (C must contain it; else a failure report at
// report_line).
void remove_lit(CUBE &C, int l, int report_line);
// Appends to A the literals of C other than l whose variable is not marked in
// the open generation of hash_table_lits (indexed by variable), marking them.
void add_new_lits(CUBE &A, const CUBE &C, int l);
// Appends to R the literals of C other than l; true if l was in C.
bool quick_res(CUBE &R, const CUBE &C, int l);
// Removes the entries equal to -1 (at least one must be there).
void remove_marked_elems(std::vector<int> &list);
// Appends to A the cube indices of B not marked in hash_table_cubes, marking them.
void add_unmarked_cubes(std::vector<int> &A, const std::vector<int> &B);
// Builds the occurrence lists: cube i goes to N[v-1] for literal -v, P[v-1] for v.
void initialize_cube_vects(const DNF &F, DNF &N, DNF &P);
// Appends to A the literals of C whose variable is not v (C must contain v).
void create_new_seq(CUBE &A, const CUBE &C, int v);
// Membership helpers.
bool contains_lit(const CUBE &C, int lit);
bool contains_var(const CUBE &C, int var);

}  // namespace pqe_core

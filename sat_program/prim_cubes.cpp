// The work list of primary signal cubes: the target clauses, then the cubes
// that local searches derived from them, each to be proved redundant.
#include <cassert>

#include "engine/ExQuant.h"

void ExQuant::mark_glob_red(int cube_ind) {
  CubeInfo &info = Cube_info[cube_ind];
  info.state = REDUNDANT;
  info.signal = 0;
  info.prim = 0;
  State_lit[cube_ind] = 0;
  Red_cube_depth[cube_ind] = -1;
}

void ExQuant::upd_prim_cubes_info(int cube_ind) {
  mark_glob_red(cube_ind);
  assert(Prim_sgnl_cubes.back() == cube_ind);
  Prim_sgnl_cubes.pop_back();
  upd_prim_sgnl_cubes();
}

void ExQuant::upd_prim_sgnl_cubes() {
  // Front insertions in increasing order: the lowest new index ends up
  // nearest the back and is proved first among them.
  for (int k : New_prim_cubes)
    if (Cube_info[k].state != REDUNDANT) Prim_sgnl_cubes.push_front(k);
  New_prim_cubes.clear();
}

// Trace printers: cubes, D-sequents, cube states and the search path. They
// only read the engine state; failure reports use them too.
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/ExQuant.h"

// Lines of this file's failure reports: named alike in both report forms,
// or reached in one search or one form alone (the others are in the texts).
const int kCubeStateLine = 112;
const int kAlgStateLine = 171;

namespace {

void print_blanks(int n) {
  for (int i = 0; i < n; ++i) putchar(' ');
}

const char *branch_name(Branch b) { return b == RIGHT ? "RIGHT" : "LEFT"; }

}  // namespace

// Literal -5 prints as ~x5 if variable 5 is in X and as ~y5 otherwise.
void ExQuant::print_lit(int lit) {
  const int var = abs(lit);
  printf("%s%c%d", lit < 0 ? "~" : "", is_xvar(var) ? 'x' : 'y', var);
}

void ExQuant::print_cube1(const CUBE &C, bool newline) {
  for (size_t i = 0; i < C.size(); ++i) {
    if (i > 0) putchar(' ');
    print_lit(C[i]);
  }
  if (newline) putchar('\n');
}

void ExQuant::print_cube(int cube_ind) {
  printf("Cube %d: ", cube_ind);
  print_cube1(F[cube_ind], true);
}

// For D = {-3, 4} with only variable 4 in X, and i = 7, the line reads (~y3 x4) -> {7}.
void ExQuant::print_dseq2(const CUBE &D, int i) {
  putchar('(');
  print_cube1(D, false);
  printf(") -> {%d}\n", i);
}

// Prints nothing unless the cube is REDUNDANT, the state in which its entry in Act_dseqs counts;
// revoke_sgnl_status clears that entry when it makes such a cube active again.
void ExQuant::print_dseq3(int cube_ind) {
  if (Cube_info[cube_ind].state == REDUNDANT) print_dseq2(Act_dseqs[cube_ind], cube_ind);
}

// Shows the variables of C with their current values; the signs of the literals in C are ignored.
// Literal 3 over an X variable set to 0 at depth 2 prints as ~x3(2).
void ExQuant::print_Assgns_cut(const CUBE &C) {
  for (int lit : C) {
    const int var = abs(lit);
    const int var_ind = var - 1;
    const char kind = is_xvar(var) ? 'x' : 'y';
    if (!assigned(var)) {
      // An unassigned variable gets the pseudo depth -1 while some active signal cube contains it,
      // and braces when none does.
      if (act_sgnl_cubes_cnt(var_ind) > 0)
        printf("%c%d(-1) ", kind, var);
      else
        printf("{%c%d} ", kind, var);
      continue;
    }
    const int depth = Assgn_depth[var_ind];
    assert(depth >= 0);
    assert(depth < (int)Tree_path.size());
    const Node &n = Tree_path[depth];
    // Checks that the recorded depth is current: the node there must belong to this very variable,
    // or the printed depth would mislead.
    assert(n.var == var_ind+1);
    printf("%s%c%d(%d) ", Var_state[var_ind].val == 0 ? "~" : "", kind, var, depth);
  }
  putchar('\n');
}

// Unlike print_Assgns_cut, this keeps the sign each literal has in C and adds how the assignment
// treats it; unassigned literals stand bare.
void ExQuant::print_Assgns_cut2(const CUBE &C) {
  for (size_t i = 0; i < C.size(); ++i) {
    const int lit = C[i];
    const int var = abs(lit);
    if (i > 0) putchar(' ');
    print_lit(lit);
    if (!assigned(var)) continue;
    // Literal -5 with variable 5 set to 0 agrees and is marked f; literal 5 would be marked s. One
    // disagreeing literal is what makes set_correct_cube_state call a cube SATISFIED.
    const bool agrees = (lit > 0) == (Var_state[var - 1].val == 1);
    printf("(%c,%d)", agrees ? 'f' : 's', Assgn_depth[var - 1]);
  }
  putchar('\n');
}

void ExQuant::print_cube_state(int cube_ind, bool with_dseq) {
  // An index outside F is skipped silently, so a report may pass one without testing it first.
  if (cube_ind < 0 || cube_ind >= (int)F.size()) return;
  printf("cube %d: ", cube_ind);
  print_cube1(F[cube_ind], false);
  if (engine_texts().cube_state_below) putchar('\n');
  printf(" is in state ");
  print_cube_state0(cube_ind);
  putchar('\n');
  print_sgnl_status(cube_ind, true, 4);
  if (with_dseq && Cube_info[cube_ind].state == REDUNDANT) print_dseq3(cube_ind);
}

void ExQuant::print_cube_state0(int cube_ind) {
  const int depth = Red_cube_depth[cube_ind];
  const int lit = State_lit[cube_ind];
  switch (Cube_info[cube_ind].state) {
    case ACTIVE:
      printf("active");
      return;
    case SATISFIED: {
      const int var = abs(lit);
      // Both tests must precede var_node, which indexes by var - 1 and asserts that the variable
      // is assigned. The letter U stands in for the branch when there is no such node to ask.
      if (var == 0 || !assigned(var))
        printf("sat_U(%d)", depth);
      else
        printf("sat_%c(%d)", var_node(var - 1).branch == RIGHT ? 'R' : 'L', depth);
      return;
    }
    case REDUNDANT:
      // Zero is no literal, so it cannot go to print_lit; the word res takes its place.
      if (lit == 0) {
        printf("red(%d,res)", depth);
        return;
      }
      printf("red(%d,", depth);
      print_lit(lit);
      putchar(')');
      return;
    case CNFL_RED:
      printf("cnfl_red");
      return;
  }
  // Each case above returns, so control gets here just for a value outside them.
  const int state = Cube_info[cube_ind].state;
  failure_report("t1race", kCubeStateLine, [&] { printf("cube %d is in unknown state %d\n", cube_ind, state); });
}

// The signal flag is printed in either case; the depth follows only for a signal cube, since
// set_new_sgnl_cube is what records it.
void ExQuant::print_sgnl_status(int cube_ind, bool show_depth, int indent) {
  const CubeInfo &info = Cube_info[cube_ind];
  print_blanks(indent);
  printf("Cube_info[%d].signal = %d\n", cube_ind, static_cast<int>(info.signal));
  if (!info.signal || !show_depth) return;
  print_blanks(indent);
  printf("Cube_info[%d].depth=%d\n", cube_ind, info.depth);
}

void ExQuant::print_sgnl_cubes(bool active_only) {
  puts(active_only ? "Current active signal cubes: " : "Current signal cubes: ");
  for (size_t i = 0; i < F.size(); ++i) {
    if (!Cube_info[i].signal) continue;
    if (active_only && Cube_info[i].state != ACTIVE) continue;
    const int cube_ind = static_cast<int>(i);
    printf("F[%d]: ", cube_ind);
    print_Assgns_cut2(F[i]);
    print_cube_state(cube_ind, false);
  }
}

void ExQuant::print_alg_state(bool rule) {
  if (rule) puts("----------------------");
  printf("State: ");
  switch (alg_state) {
    // The node is fetched inside the cases that print it: curr_node asserts a depth of at least 0,
    // and a state such as FINISH can thus be printed with an empty path.
    case BACKTRACKING: {
      const Node &n = curr_node();
      printf("BACKTRACKING to node n(%s%c%d,%s) at depth %d",
             Var_state[n.var - 1].val == 0 ? "~" : "", is_xvar(n.var) ? 'x' : 'y', n.var,
             branch_name(n.branch), curr_depth);
      break;
    }
    case BCP:
      printf("BCP at depth %d", curr_depth);
      break;
    case BCP_CNFL:
      printf("BCP_CNFL at depth %d", curr_depth);
      break;
    case BPE: {
      const Node &n = curr_node();
      // The pair gives the values in branch order, left then right: lval true prints (1,0), lval
      // false (0,1).
      printf("BPE for variable %c%d(%d,%d) at depth %d       (left_ecube = %d, right_ecube = %d)",
             is_xvar(n.var) ? 'x' : 'y', n.var, n.lval ? 1 : 0, n.lval ? 0 : 1, curr_depth,
             n.left_ecube, n.right_ecube);
      break;
    }
    case DECISION_MAKING:
      printf("%sDECISION_MAKING at depth %d", yvar_mode ? "Yvar " : "Xvar ", curr_depth);
      break;
    case FINISH:
      printf("FINISH");
      break;
    case RESOURCE_EXCEEDED:
      printf("RESOURCE_EXCEEDED");
      break;
    default:
      report_in_form("t1race", kAlgStateLine, nullptr, [] { puts("print_alg_state:: unknown state!!"); });
  }
  putchar('\n');
}

void ExQuant::print_tree_path() {
  // The path holds one node per depth from 0, so curr_depth is -1 when it is empty; then only the
  // size line is printed.
  assert(curr_depth + 1 == (int) Tree_path.size());
  printf("Tree_path.size() = %d\n", static_cast<int>(Tree_path.size()));
  for (int d = 0; d <= curr_depth; ++d) {
    const Node &n = Tree_path[d];
    printf("--------------------------");
    printf("node of depth %d\n", d);
    printf("var = %d\n", n.var);
    printf("lval = %d\n", n.lval ? 1 : 0);
    puts(n.branch == RIGHT ? "RIGHT branch" : "LEFT branch");
    // For an implied node this is the size of F that create_node stored when it made the node.
    if (n.branch == RIGHT) printf("left branch time is %d\n", Formula_size[n.var - 1]);
    printf("left_child_cube = %d\n", n.left_ecube);
    printf("right_ecube = %d\n", n.right_ecube);
  }
}

void ExQuant::print_var_mode(int indent) {
  print_blanks(indent);
  puts(yvar_mode ? "YVAR-MODE" : "XVAR-MODE");
}

// Takes an index from 0 but prints the variable number from 1: index 4 prints as x5 or y5. Only
// the value 0 adds the sign, so an unassigned variable looks like one set to 1.
void ExQuant::print_var(int var_ind, bool with_sign) {
  assert(var_ind < num_vars);
  if (with_sign && Var_state[var_ind].val == 0) putchar('~');
  printf("%c%d", Var_state[var_ind].xvar ? 'x' : 'y', var_ind + 1);
}

// The order is that of the variable numbers, not that in which the assignments were made.
void ExQuant::print_assgn_vars() {
  bool first = true;
  for (int i = 0; i < num_vars; ++i) {
    if (!assigned(i + 1)) continue;
    if (!first) putchar(' ');
    print_var(i, true);
    first = false;
  }
  putchar('\n');
}

// Variables with no entry in either literal list are left out. The list holds positive numbers
// because print_Assgns_cut takes the sign from the assignment.
void ExQuant::print_all_var_assgns() {
  CUBE vars;
  for (int v = 1; v <= num_vars; ++v)
    if (!Lit_cubes0[v - 1].empty() || !Lit_cubes1[v - 1].empty()) vars.push_back(v);
  print_Assgns_cut(vars);
}

void ExQuant::print_ping() {
  printf("\nARRAY Ping:\n");
  for (size_t i = 0; i < F.size(); ++i)
    if (Cube_info[i].signal) print_ping_row(static_cast<int>(i));
}

// Row Ping[cube_ind] runs parallel to the literals of the cube. With x1 y2 x3 and entries 4 and 9
// at the X positions it prints C4, *, C9; the entry at a Y position is not read.
void ExQuant::print_ping_row(int cube_ind) {
  printf("Cubes protecting cube %d: ", cube_ind);
  const CUBE &C = F[cube_ind];
  for (size_t j = 0; j < C.size(); ++j) {
    if (j > 0) printf(", ");
    if (is_xvar(abs(C[j])))
      printf("C%d", Ping[cube_ind][j]);
    else
      putchar('*');
  }
  putchar('\n');
}

void ExQuant::print_var_state(int var) {
  const char kind = is_xvar(var) ? 'x' : 'y';
  printf("(%c%d ", kind, var);
  printf(act_sgnl_cubes_cnt(var - 1) > 0 ? "non-red " : "red ");
  if (!assigned(var)) {
    printf("unass ");
  } else {
    printf("depth=%d val=%d ", Assgn_depth[var - 1], static_cast<int>(Var_state[var - 1].val));
    const Node &n = var_node(var - 1);
    // A negative ecube means that the branch has no cube recorded and prints as true. An implied
    // node has its implying cube as left_ecube from the start, so its left side prints as l-false.
    if (n.branch == RIGHT)
      printf("br=RIGHT%s%s", n.left_ecube < 0 ? "(l-true," : "(l-false,", n.right_ecube < 0 ? "r-true) " : "r-false) ");
    else
      printf("br=LEFT%s", n.left_ecube < 0 ? " (true) " : " (false) ");
  }
  printf("%cvar)  ", kind);
}

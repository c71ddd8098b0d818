// Splitting a problem on its free variables. For a cube c over Y,
// Exists X [F] restricted to c is Exists X [F & c] (c holds no variable of
// X), so a result H_c of the problem F & c (the same targets, the units of
// c as non-targets) describes Exists X [F] where c holds; cubes that cover
// every assignment of Y together describe all of it (join.h).
//
// The cubes are the leaves of a binary tree: each inner node branches on
// one free variable, chosen by a lookahead that simplifies both branches.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "solver/simplify.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::PqeProblem;
using pqe_core::SimplifyStats;

struct SplitSettings {
  int depth = 1;  // the deepest cube has this many literals
  // Free variables tried at the root, those occurring most first; half as
  // many a level deeper, at least 2.
  size_t candidates = 8;
  // A branch pays only when each side keeps less than this share of the
  // node's clauses after simplification (a settled side keeps none).
  double max_share = 1.0;
  std::function<bool()> terminate;  // true ends the lookahead early
};

struct SplitCube {
  CUBE lits;            // in the order of the branches, root first
  bool settled = false;  // the simplification of F & c solved it
  DNF H;                 // settled: the result of F & c
  int64_t size = 0;      // clauses of F & c after simplification
};

struct SplitPlan {
  std::vector<SplitCube> cubes;  // the leaves, left to right (v before -v)
  int64_t size = 0;              // clauses of F after simplification
  SimplifyStats root;            // the simplification of F
  size_t root_h0 = 0;            // its clauses of H
  bool stopped = false;          // terminate asked to stop
};

// The problem F & lits (the literals as unit non-targets).
PqeProblem restricted(const PqeProblem &p, const CUBE &lits);

// Splits p (validated) down to s.depth, each node on the variable with the
// best lookahead score; a node is a leaf when it is settled, deep enough,
// or no branch pays. One cube (the empty one) means no split pays.
SplitPlan plan_split(const PqeProblem &p, const SplitSettings &s);

// "-3 7", "(none)" for the empty cube: the cube in messages.
std::string cube_text(const CUBE &lits);

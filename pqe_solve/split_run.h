// pqe-solve --split: the cubes of a split solved on the local cores, a
// queue of cubes with each taken by the portfolio (pqe::solve) as a core
// frees up, the results joined.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "formula/problem.h"
#include "pqe/pqe.hpp"
#include "pqe_solve/join.h"
#include "pqe_solve/split.h"

using pqe_core::PqeProblem;

// p as the solvers' data, over the same variable numbers: a clause holding
// v and -v (true everywhere) left out, the targets following their clauses.
PqeProblem problem_data(const pqe::Problem &p);

// A cube whose solve runs past its allowance is stopped and split again on
// the variable its own lookahead picks; its two cubes join the queue. The
// allowance of a cube split again k times after the first split is
// seconds * 2^k, and at least kMedianFactor times the median time of the
// cubes finished so far: a cube is still hard when it is hard for its depth
// and far harder than the others.
struct Refinement {
  double seconds = 10;  // 0: no cube is split again
  int max_depth = 16;   // a cube this deep is not split again
};
const double kMedianFactor = 4;

// Solves p split down to depth, cubes still hard split again as refine
// says; where no branch pays, the whole problem races as without a split.
// o as for pqe::solve: o.jobs cube solves run at once (the cores when 0),
// o.log hears the split grow.
pqe::Result solve_split(const pqe::Problem &p, const pqe::Options &o, int depth, const Refinement &refine);

typedef std::chrono::steady_clock Clock;

// The split settings of a run that started at start: the lookahead ends at
// o's stop request or time limit.
SplitSettings split_settings(int depth, const pqe::Options &o, Clock::time_point start);

// Seconds left of o.time_limit counted from start; plenty without one.
double budget_left(const pqe::Options &o, Clock::time_point start);

// The joined result of finished cubes, made small within seconds; empty
// with why when the cubes do not form a tree.
std::vector<pqe::Clause> joined_result(const std::vector<SolvedCube> &cubes, const PqeProblem &data,
                                       const pqe::Options &o, double seconds, std::string &why);

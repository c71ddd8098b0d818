// A split as files, for runners on many machines: `--split N --emit DIR`
// writes the whole problem (DIR/problem.*), each cube as a problem of its
// own (DIR/cube_NNNNN.*), the list of cubes to solve (DIR/cubes) and the
// manifest (DIR/manifest); each cube is solved anywhere by
// `pqe-solve --stamp DIR/cube_NNNNN`; `--join DIR` checks every cube's
// result and joins them.
//
// A stamped result opens with two comment lines, which the DIMACS readers
// skip: "c pqe-solve result: finished" (or "not finished") and
// "c problem: <digest>", the digest of the problem solved.
#pragma once
#include <cstdio>
#include <string>

#include "pqe/pqe.hpp"

// The digest of p as the solvers take it: 16 hex digits.
std::string problem_digest(const pqe::Problem &p);

// The comment lines that open a stamped result of p.
std::string result_stamp(const pqe::Problem &p, bool finished);

// Writes the split of p down to depth into the new folder dir and reports
// on report what it wrote; cubes that simplification settles get their
// stamped result at once. Throws pqe::InputError when dir exists or cannot
// be written (nothing is left of it then); false when o.terminate stopped
// it (likewise).
bool emit_split(const pqe::Problem &p, const pqe::Options &o, int depth, const std::string &dir, FILE *report);

// The root of the whole problem in a split's folder; throws
// pqe::InputError when dir holds no manifest.
std::string split_problem_root(const std::string &dir);

// Joins the results in dir for p, the folder's whole problem, into one
// result. Throws pqe::InputError naming every missing, unfinished, foreign
// or malformed result, or a manifest that does not fit p.
pqe::Result join_split(const std::string &dir, const pqe::Problem &p, const pqe::Options &o);

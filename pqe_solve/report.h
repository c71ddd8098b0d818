// The short report of a run: on standard output, or on standard error when
// H itself goes to standard output.
#pragma once
#include <cstdio>

#include "pqe/pqe.hpp"

// The simplification's figures (when one ran: a join has none), the winner
// (or why there is none), the wall and CPU time and |H|.
void print_figures(FILE *to, const pqe::Result &r, bool simplified);

// The verdict of --verify; an unfinished H is checked only for being
// implied, which the VERIFIED line says.
void print_verdict(FILE *to, const pqe::Verification &v, bool finished);

// kemvo's own routines outside the engine object.
#pragma once
#include <string>

#include "engine/ExQuant.h"
#include "formula/problem.h"

using namespace pqe_core;

namespace kemvo {

// Reads the options (argv[2] on) into Q; an option error stops the program.
void read_parameters(ExQuant &Q, int argc, char **argv);

// Ends the program on a problem that could not be read, in kemvo's words.
[[noreturn]] void exit_on_input(const ProblemError &e, const PqeProblem &p, const std::string &root);

}  // namespace kemvo

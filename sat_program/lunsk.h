// lunsk+'s own routines outside the engine object.
#pragma once
#include "engine/ExQuant.h"

namespace lunsk {

// Reads the options (argv[2] on) into Q; an option error stops the program
// with its failure report.
void read_parameters(ExQuant &Q, int argc, char **argv);

}  // namespace lunsk

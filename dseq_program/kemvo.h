// kemvo's own routines outside the engine object.
#pragma once
#include <string>

#include "engine/ExQuant.h"

namespace kemvo {

// Reads the options (argv[2] on) into Q; an option error stops the program.
void read_parameters(ExQuant &Q, int argc, char **argv);

// Stops on an empty target list or an index outside F; drops repeats.
void check_target_indices(ExQuant &Q, const std::string &path);

}  // namespace kemvo

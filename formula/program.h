// Which of the two solvers this process is: the engine and the shared
// utilities consult it where the programs differ.
#pragma once

enum class Program { KEMVO, LUNSK };

// Set once by main before anything else runs.
extern Program program_setting;

inline bool in_lunsk() { return program_setting == Program::LUNSK; }
// Exit status of failure reports and input errors.
inline int error_status() { return in_lunsk() ? 100 : 1; }

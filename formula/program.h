// Which program this process is: the engine and the shared
// utilities consult it where the programs differ.
#pragma once

// VERIFY is the result checker and SOLVE is pqe-solve; both share the
// readers: they print kemvo's messages and end bad input with status 3.
enum class Program { KEMVO, LUNSK, VERIFY, SOLVE };

// Set once by main before anything else runs.
extern Program program_setting;

inline bool in_lunsk() { return program_setting == Program::LUNSK; }
// Exit status of a run that stopped at a limit, in both solvers.
const int kUnfinishedStatus = 1;

// Exit status of failure reports and input errors.
inline int error_status() {
  if (program_setting == Program::VERIFY || program_setting == Program::SOLVE) return 3;
  return in_lunsk() ? 100 : 1;
}

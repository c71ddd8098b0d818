// Which program this process is: the engine and the shared
// utilities consult it where the programs differ.
#pragma once

// VERIFY is the result checker, which shares the readers: it prints kemvo's
// messages and ends bad input with a status of its own.
enum class Program { KEMVO, LUNSK, VERIFY };

// Set once by main before anything else runs.
extern Program program_setting;

inline bool in_lunsk() { return program_setting == Program::LUNSK; }
// Exit status of failure reports and input errors.
inline int error_status() {
  if (program_setting == Program::VERIFY) return 3;
  return in_lunsk() ? 100 : 1;
}

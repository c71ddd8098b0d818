// Starting a helper program from any thread of any program: fork, then
// only async-signal-safe calls up to exec, with every argument and path
// built before the fork. The child dies with the thread that started it
// (PR_SET_PDEATHSIG), so a caller killed outright leaves no helper running;
// it starts with every signal at its default and none blocked, whatever
// the caller had set.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace pqe_core {

// Exit status of a child that could not run its program.
constexpr int kCannotRun = 127;

// Runs args[0] with args in dir, standard output to out_fd (-1: the log
// file too) and standard error to the new file log; -1 with why on failure.
pid_t spawn(const std::vector<std::string> &args, const std::string &dir, int out_fd, const std::string &log,
            std::string &why);

// A descriptor that becomes readable once pid has ended, where the kernel
// has them (the race's short poll timeout covers the rest); -1 otherwise.
int open_pidfd(pid_t pid);

// The system's text for an errno value, safe from any thread.
std::string error_text(int err);

}  // namespace pqe_core

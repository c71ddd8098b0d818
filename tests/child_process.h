// Waiting for a program started by a test, so that a run that hangs ends
// the test with a finding instead of stalling it.
#pragma once
#include <sys/types.h>

// Waits for the child pid at most the given number of seconds of wall time
// and kills it if it is still running then. Returns the child's wait status;
// timed_out tells whether it had to be killed.
int wait_with_deadline(pid_t pid, int seconds, bool &timed_out);

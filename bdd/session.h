// One universe of decision diagrams. The diagram package keeps its tables
// in globals, so a process holds at most one session at a time; a second
// one, from another thread, is refused rather than waited for.
//
// The package reports a full node table or a failed allocation through an
// error hook; ours throws DiagramGaveUp, which unwinds through the
// package's frames. The session is then unusable: its owner lets it go
// (its destructor frees every table), after every bdd of it.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

struct DiagramGaveUp : std::runtime_error {
  explicit DiagramGaveUp(const std::string &why) : std::runtime_error(why) {}
};

struct DiagramLimits {
  // About 20 bytes each, caches extra; at least 1,024 are taken.
  int64_t max_nodes = 16000000;
  bool reorder = true;           // sifting when the table grows
};

struct DiagramStats {
  int64_t peak_nodes = 0;  // nodes allocated at most
  int64_t produced = 0;    // nodes ever made
  int64_t reorders = 0;
  int64_t collections = 0;
};

class DiagramSession {
 public:
  // Throws DiagramGaveUp when another session is open or the tables cannot
  // be had.
  DiagramSession(int num_vars, const DiagramLimits &limits);
  ~DiagramSession();
  DiagramSession(const DiagramSession &) = delete;
  DiagramSession &operator=(const DiagramSession &) = delete;

  // Fixes the order of the variables: order[level] is a variable (0-based).
  void set_order(const int *order);
  // Sifting off or on again (an interval cover must not see levels move).
  void hold_order(bool hold);
  // Polled at the package's collections, resizes and reorderings, in the
  // middle of long operations: true ends the session's work with
  // DiagramGaveUp("stopped"). Null: never. It must outlive the session.
  void set_interrupt(const std::function<bool()> *interrupt);
  DiagramStats stats() const;

 private:
  int64_t max_nodes_;
  bool reorder_;
};

// One universe of decision diagrams. The diagram package keeps its tables
// in globals, so a process holds at most one session at a time; a second
// one, from another thread, is refused rather than waited for.
//
// The package reports a full node table or a failed allocation through an
// error hook; ours throws DiagramGaveUp, which unwinds through the
// package's frames. The session is then unusable: its owner lets it go
// (its destructor frees every table), after every bdd of it.
//
// Variables keep their levels: the package never reorders here. Sifting
// was measured to lose more than it gained on the circuits where the
// diagrams win (mul8 no longer finished), it polls nothing for a stop
// while it runs, and the interval cover relies on fixed levels.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace pqe_core {

struct DiagramGaveUp : std::runtime_error {
  explicit DiagramGaveUp(const std::string &why) : std::runtime_error(why) {}
};

// What a node costs with its share of the caches; other memory a session's
// work holds (the interval cover's) counts against the budget at this rate.
const int64_t kBytesPerNode = 40;

// "12 MB" (or "120 KB" under 10 MB), rounded.
std::string memory_text(int64_t bytes);

struct DiagramLimits {
  // The memory budget, in nodes; at least 1,024 are taken.
  int64_t max_nodes = 16000000;
  // While another session holds the package, a new one waits as long as
  // this says true (a check let go by its owner ends soon once told to
  // stop); empty: it is refused at once.
  std::function<bool()> keep_waiting;
};

struct DiagramStats {
  int64_t peak_nodes = 0;  // nodes allocated at most
  int64_t produced = 0;    // nodes ever made
  int64_t collections = 0;
  int64_t peak_held_bytes = 0;  // held besides the table, at most
  int64_t budget_nodes = 0;
};

class DiagramSession {
 public:
  // Throws DiagramGaveUp when another session is open (and waiting for it
  // is over) or the tables cannot be had. The first table is sized by the problem's literals.
  DiagramSession(int num_vars, const DiagramLimits &limits, int64_t literals = 0);
  ~DiagramSession();
  DiagramSession(const DiagramSession &) = delete;
  DiagramSession &operator=(const DiagramSession &) = delete;

  // Polled at the package's collections and resizes, in the
  // middle of long operations: true ends the session's work with
  // DiagramGaveUp("stopped"). Null: never. It must outlive the session.
  void set_interrupt(const std::function<bool()> *interrupt);
  // Memory held besides the table, now: with the table it must stay within
  // the budget, else DiagramGaveUp. The table may then grow only into what
  // is left.
  void hold(int64_t bytes);
  DiagramStats stats() const;

 private:
  int64_t max_nodes_;
  int64_t peak_held_ = 0;
};

}  // namespace pqe_core

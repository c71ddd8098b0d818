#include "bdd/session.h"

#include <bdd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace pqe_core {

namespace {

std::mutex package_mutex;
bool broken = false;  // under package_mutex
std::atomic<int64_t> collections{0};
int64_t budget = 0;

// The package calls this on any error; it must not return for the errors
// that leave an operation unfinished, or the operation's result is wrong.
void on_error(int code) {
  if (code == BDD_NODENUM)
    throw DiagramGaveUp("the diagram grew past its budget of " + std::to_string(budget) + " nodes");
  if (code == BDD_MEMORY) throw DiagramGaveUp("out of memory for the diagram");
  throw DiagramGaveUp(std::string("diagram package error: ") + bdd_errstring(code));
}

const std::function<bool()> *interrupt_poll = nullptr;  // under package_mutex

// Thrown from within an operation, as a full table is: the session is let
// go after it.
void poll_interrupt() {
  if (interrupt_poll != nullptr && (*interrupt_poll)()) throw DiagramGaveUp("stopped");
}

// Counting and polling only: the package's own hooks print.
void on_collection(int pre, bddGbcStat *) {
  if (!pre) ++collections;
  if (pre) poll_interrupt();
}
void on_resize(int, int) { poll_interrupt(); }

const int kFirstNodes = 1 << 20;
// Setting a table up costs time in proportion to its size, so a small
// problem gets a small one; but growing a table costs far more than
// setting it up at that size (measured: add16's diagrams took 4 times as
// long from a table a quarter too small), so the first table is ample.
const int kFirstNodesPerLiteral = 1024;
// The package cannot work with tables much smaller; its counts are ints.
const int kLeastNodes = 1024;
const int64_t kMostNodes = 1 << 30;
const int kMostIncrease = 1 << 22;
const int kCacheRatio = 8;  // one cache entry for so many nodes
// The table may take all but 1/kTableShare of the budget: it grows
// eagerly, and one that took it all would leave nothing for a cover that
// needs little. The cover may take what the table leaves.
const int64_t kTableShare = 4;

// The first table holds every variable's two nodes and some room, so that
// setting the variables up cannot pass the budget.
int64_t table_share(int64_t max_nodes) { return max_nodes / kTableShare * (kTableShare - 1); }

bool take_package(const DiagramLimits &limits) {
  while (!package_mutex.try_lock()) {
    if (!limits.keep_waiting || !limits.keep_waiting()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int64_t first_nodes(int num_vars, int64_t literals, int64_t max_nodes) {
  const int64_t room =
      std::min<int64_t>({int64_t(kFirstNodes), max_nodes / kTableShare, kFirstNodesPerLiteral * literals});
  return std::max<int64_t>(room, 2 * static_cast<int64_t>(num_vars) + kLeastNodes);
}

}  // namespace

std::string memory_text(int64_t bytes) {
  if (bytes < (10 << 20)) return std::to_string((bytes + (1 << 9)) >> 10) + " KB";
  return std::to_string((bytes + (1 << 19)) >> 20) + " MB";
}

DiagramSession::DiagramSession(int num_vars, const DiagramLimits &limits, int64_t literals)
    : max_nodes_(std::min(std::max(limits.max_nodes, first_nodes(num_vars, 0, limits.max_nodes)), kMostNodes)) {
  if (!take_package(limits)) throw DiagramGaveUp("the diagram package is in use by another thread");
  if (broken) {
    package_mutex.unlock();
    throw DiagramGaveUp("the diagram package failed to set up earlier in this process");
  }
  budget = max_nodes_;
  interrupt_poll = nullptr;
  collections = 0;
  const int first = static_cast<int>(std::min(first_nodes(num_vars, literals, max_nodes_), max_nodes_));
  if (bdd_init(first, std::max(first / kCacheRatio, kLeastNodes)) < 0) {
    package_mutex.unlock();
    throw DiagramGaveUp("cannot set up the diagram tables");
  }
  bdd_error_hook(on_error);
  bdd_gbc_hook(on_collection);
  bdd_resize_hook(on_resize);
  try {
    bdd_setcacheratio(kCacheRatio);
    bdd_setmaxincrease(static_cast<int>(std::min<int64_t>(max_nodes_, kMostIncrease)));
    // The package rounds its table up to a prime, and refuses a budget
    // that is not above the table it has.
    max_nodes_ = std::max<int64_t>(max_nodes_, bdd_getallocnum() + 1);
    budget = max_nodes_;
    bdd_setmaxnodenum(static_cast<int>(std::max<int64_t>(bdd_getallocnum() + 1, table_share(max_nodes_))));
    bdd_setvarnum(std::max(num_vars, 1));  // two nodes a variable: may pass the budget
  } catch (...) {
    // Only an allocation can fail here, in the middle of the package's own
    // set-up: its tables may hold pointers it has freed, so the package is
    // never shut down or used again.
    broken = true;
    package_mutex.unlock();
    throw;
  }
}

DiagramSession::~DiagramSession() {
  interrupt_poll = nullptr;
  bdd_done();
  package_mutex.unlock();
}

void DiagramSession::set_interrupt(const std::function<bool()> *interrupt) { interrupt_poll = interrupt; }

void DiagramSession::hold(int64_t bytes) {
  const int64_t table = static_cast<int64_t>(bdd_getallocnum());
  const int64_t room = max_nodes_ - (bytes + kBytesPerNode - 1) / kBytesPerNode;
  if (table > room)
    throw DiagramGaveUp("the diagrams (" + memory_text(table * kBytesPerNode) + ") and the cover (" +
                        memory_text(bytes) + ") grew past the budget of " + std::to_string(max_nodes_) + " nodes (" +
                        memory_text(max_nodes_ * kBytesPerNode) + ")");
  peak_held_ = std::max(peak_held_, bytes);
  // The package refuses a limit not above its table.
  bdd_setmaxnodenum(static_cast<int>(std::max(table + 1, std::min(room, table_share(max_nodes_)))));
}

DiagramStats DiagramSession::stats() const {
  bddStat s;
  bdd_stats(&s);
  DiagramStats out;
  out.peak_nodes = s.nodenum;
  out.produced = s.produced;
  out.collections = collections;
  out.peak_held_bytes = peak_held_;
  out.budget_nodes = max_nodes_;
  return out;
}

}  // namespace pqe_core

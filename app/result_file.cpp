#include "app/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/signals.h"
#include "formula/dimacs.h"

using pqe_core::follow_links;
using pqe_core::make_temp_beside;
using pqe_core::write_dnf;

namespace app {
namespace {

std::string error_text() { return strerror(errno); }

}  // namespace

ResultFile::~ResultFile() { discard(); }

bool ResultFile::open(const std::string &target, std::string &why) {
  target_ = target;
  if (to_standard_output()) return true;
  target_ = follow_links(target);
  // A folder in the way would be found only by the final rename.
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    why = strerror(EISDIR);
    return false;
  }
  // A device or a FIFO is written into: a file in its place would replace
  // it (for root, /dev/null itself), and a FIFO's reader would get nothing.
  if (exists && !S_ISREG(st.st_mode)) return open_direct(why);
  {
    // The handler learns the name only once the file exists, and learns it
    // before a signal can end the program.
    EndingSignalsHeld held;
    fp_ = make_temp_beside(target, temp_);
    if (fp_ != nullptr) remove_on_signal(temp_.c_str());
  }
  if (fp_ == nullptr) {
    why = error_text();
    temp_.clear();
    return false;
  }
  return true;
}

bool ResultFile::open_direct(std::string &why) {
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  fp_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (fp_ != nullptr) return true;
  why = error_text();
  if (fd >= 0) close(fd);
  return false;
}

bool ResultFile::commit(const std::vector<pqe::Clause> &H, int num_vars, std::string &why, const std::string &head) {
  if (to_standard_output()) {
    fputs(head.c_str(), stdout);
    write_dnf(stdout, H, num_vars);
    if (fflush(stdout) == 0 && !ferror(stdout)) return true;
    why = error_text();
    return false;
  }
  fputs(head.c_str(), fp_);
  write_dnf(fp_, H, num_vars);
  const bool written = !ferror(fp_);
  const int closed = fclose(fp_);
  fp_ = nullptr;
  if (!written || closed != 0) {
    why = error_text();
    discard();
    return false;
  }
  if (temp_.empty()) return true;  // written in place
  EndingSignalsHeld held;
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    why = error_text();
    discard();
    return false;
  }
  remove_on_signal(nullptr);
  temp_.clear();
  return true;
}

void ResultFile::discard() {
  if (fp_ != nullptr) fclose(fp_);
  fp_ = nullptr;
  if (temp_.empty()) return;
  EndingSignalsHeld held;
  unlink(temp_.c_str());
  remove_on_signal(nullptr);
  temp_.clear();
}

}  // namespace app

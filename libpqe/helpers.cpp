/*
 * Finds where helper programs can be run from and measures the process's cores and CPU time.
 * helper_dirs turns a caller's directory, or the loaded module's own location, into an ordered
 * search list, which find_helper then probes. An empty list means the module could not be located,
 * and find_helper reports that as its own error. Nothing is cached between calls.
 */
#include "libpqe/helpers.h"

#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace pqe {
namespace {

namespace fs = std::filesystem;

// Set at configure time from the installation directories: the programs'
// directory seen from the libraries', and the helpers' seen from both.
const char *const kInstalledRelative[] = {PQE_LIB_TO_BIN, PQE_BIN_TO_HELPERS, PQE_LIB_TO_HELPERS};

// The directory of the file this code was loaded from.
std::string own_module_dir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&own_module_dir), &info) == 0 || info.dli_fname == nullptr) return "";
  std::error_code ec;
  // Resolving symbolic links makes the relative directories start from where the module really
  // lies, not from a link to it.
  const fs::path module = fs::canonical(info.dli_fname, ec);
  return ec ? "" : module.parent_path().string();
}

}  // namespace

std::vector<std::string> helper_dirs(const std::string &helper_dir) {
  if (!helper_dir.empty()) return {helper_dir};
  const std::string base = own_module_dir();
  if (base.empty()) return {};
  std::vector<std::string> dirs = {base};
  for (const char *rel : kInstalledRelative) {
    std::string dir = (fs::path(base) / rel).lexically_normal().string();
    // Normalizing "/opt/lib/." leaves "/opt/lib/"; without the slash it matches "/opt/lib" in the
    // duplicate check. The size test keeps "/" itself.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  return dirs;
}

std::string find_helper(const std::vector<std::string> &dirs, const char *program, std::string &why) {
  if (dirs.empty()) {
    why = std::string("cannot find ") + program + ": the library's own directory is unknown";
    return "";
  }
  int first_error = 0;
  for (const std::string &dir : dirs) {
    const std::string path = dir + "/" + program;
    if (access(path.c_str(), X_OK) == 0) return path;
    // Only the first directory's errno is kept, because the message below pairs it with dirs[0].
    if (first_error == 0) first_error = errno;
  }
  why = "cannot run " + dirs[0] + "/" + program + ": " + std::system_category().message(first_error);
  for (size_t i = 1; i < dirs.size(); ++i) why += (i == 1 ? " (nor from " : ", ") + dirs[i];
  if (dirs.size() > 1) why += ")";
  return "";
}

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

double cpu_seconds_with_children() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage ru = {};
    getrusage(who, &ru);
    // Microseconds are summed before dividing, so 1.6 s user and 0.7 s system give 1 + 1.3 = 2.3.
    total += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
             static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

}  // namespace pqe

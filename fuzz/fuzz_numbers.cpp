// The number-list reader and the option-number reader on arbitrary bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formula/program_io.h"
#include "fuzz/exits.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace {

// read_numbers takes a path: the bytes go to an in-memory file.
int memory_file(const uint8_t *data, size_t size) {
  const int fd = memfd_create("numbers", 0);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  return fd;
}

// read_int_num accepts up to 99 digits and commas only (none at all giving
// 0) and never yields a negative value.
void check_int_num(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  bool ok = false;
  const long long v = read_int_num(text.c_str(), ok);
  if (!ok) return;
  const size_t len = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  if (v < 0 || len >= 100 || text.find_first_not_of("0123456789,") < len) abort();
  if (text.find_first_of("123456789") >= len && v != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  use_report_form(*texts_of(size % 2 ? Program::LUNSK : Program::KEMVO).report);
  check_int_num(data, size);
  const int fd = memory_file(data, size);
  const int status = fuzz::catch_exit([&] {
    std::vector<int> nums;
    read_numbers("/proc/self/fd/" + std::to_string(fd), nums);
    return 0;
  });
  close(fd);
  fuzz::require_status(status, {0, error_status()});
  return 0;
}

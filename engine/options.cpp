/*
 * Checks command-line words and file name lengths; the two parsers write their output argument
 * only on success.
 */
#include "engine/options.h"

#include <cerrno>
#include <cstdlib>

bool xvar_mode_of_letter(char letter, XvarDecMode &mode) {
  switch (letter) {
    case 'r': mode = XVAR_RAND; return true;
    case 's': mode = XVAR_TRIV; return true;
    case 't': mode = XVAR_MAX_ACT_SGNL_CUBES; return true;
    case 'm': mode = XVAR_MAX_ACT_CUBES; return true;
    case 'l': mode = XVAR_LIT_ACTIVITY; return true;
    default: return false;
  }
}

bool whole_int64(const char *text, int64_t &out) {
  // strtoll would skip leading blanks.
  if (*text != '-' && *text != '+' && (*text < '0' || *text > '9')) return false;
  // strtoll never resets errno, so a stale error would reject a good number.
  errno = 0;
  char *end = nullptr;
  const long long v = strtoll(text, &end, 10);
  // A lone "-" gets this far and fails with end == text.
  if (errno != 0 || end == text || *end != '\0') return false;
  out = v;
  return true;
}

bool fits_file_name(const std::string &root, const char *longest_suffix) {
  // The 1 is for the terminating null: 95 + 4 + 1 just fits.
  return root.size() + std::string(longest_suffix).size() + 1 <= 100;
}

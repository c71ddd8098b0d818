#include "formula/dimacs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "formula/console.h"
#include "formula/program.h"

namespace {

// Source lines that lunsk+ reports for each reading error.
enum ReadErrorLine {
  kOpenLine = 27,
  kEofLine = 41,
  kFormatLine = 56,
  kHeaderRangeLine = 63,
  kLiteralRangeLine = 88,
  kBadTokenLine = 94,
  kVarRangeLine = 107,
  kTooManyCubesLine = 121,
  kListCharLine = 150,
  kListNumberLine = 162
};

// Largest header count: literal indices up to 2*nvars+1 must fit in an int.
const int64_t kMaxHeaderCount = (INT_MAX - 1) / 2;

// Ends the program on bad input: lunsk+ precedes the message with a failure
// report, kemvo prints the message alone.
[[noreturn]] void reading_error(ReadErrorLine line, const std::function<void()> &message) {
  if (in_lunsk()) failure_report("r1ead_dimacs", line, message);
  message();
  fflush(stdout);
  exit(error_status());
}

[[noreturn]] void cannot_open(const std::string &path) {
  reading_error(kOpenLine, [&] { printf("cannot open file %s\n", path.c_str()); });
}

// True for the text of a signed decimal integer: [+-]?digits.
bool is_int_token(const std::string &tok) {
  const size_t start = (!tok.empty() && (tok[0] == '+' || tok[0] == '-')) ? 1 : 0;
  return start < tok.size() && tok.find_first_not_of("0123456789", start) == std::string::npos;
}

// Converts an integer token; false if it does not fit in 64 bits.
bool to_int64(const std::string &tok, int64_t &val) {
  errno = 0;
  val = strtoll(tok.c_str(), nullptr, 10);
  return errno != ERANGE;
}

// Reads one line with its newline, whatever its length; false at end of file.
bool read_line(FILE *fp, std::string &line) {
  line.clear();
  int ch;
  while ((ch = getc(fp)) != EOF) {
    line.push_back(static_cast<char>(ch));
    if (ch == '\n') break;
  }
  return !line.empty();
}

[[noreturn]] void wrong_format(const std::string &line) {
  reading_error(kFormatLine, [&] {
    printf("wrong format ");
    fwrite(line.data(), 1, line.size(), stdout);
    printf("\n");
  });
}

// Parses "p cnf <nvars> <ncubes>" into two counts checked against their
// range; text after the two counts is ignored.
void parse_header(const std::string &line, int &nvars, int &ncubes) {
  std::istringstream in(line.substr(1));
  std::string cnf, vars_tok, cubes_tok;
  if (!(in >> cnf >> vars_tok >> cubes_tok) || cnf != "cnf" ||
      !is_int_token(vars_tok) || !is_int_token(cubes_tok))
    wrong_format(line);
  int64_t v, c;
  if (!to_int64(vars_tok, v) || !to_int64(cubes_tok, c) || v < 0 || c < 0 ||
      v > kMaxHeaderCount || c > kMaxHeaderCount)
    reading_error(kHeaderRangeLine, [&] {
      printf("the counts of the header (%s and %s) must lie between 0 and %ld\n",
             vars_tok.c_str(), cubes_tok.c_str(), static_cast<long>(kMaxHeaderCount));
    });
  nvars = static_cast<int>(v);
  ncubes = static_cast<int>(c);
}

// Skips comment lines up to the header and parses it.
void read_header(FILE *fp, int &nvars, int &ncubes) {
  std::string line;
  while (read_line(fp, line)) {
    if (line[0] == 'c') continue;
    if (line[0] != 'p') wrong_format(line);
    parse_header(line, nvars, ncubes);
    return;
  }
  reading_error(kEofLine, [] { printf("eof is encountered\n"); });
}

// The clause stream after the header: white-space separated tokens, with
// lines that start with 'c' skipped as comments.
class TokenReader {
 public:
  explicit TokenReader(FILE *fp) : fp_(fp) {}

  // Reads the next token; false at end of file.
  bool next(std::string &tok) {
    tok.clear();
    int ch;
    while ((ch = getc(fp_)) != EOF) {
      if (ch == 'c' && line_start_) {
        skip_line();
        continue;
      }
      if (!isspace(ch)) break;
      line_start_ = ch == '\n';
    }
    if (ch == EOF) return false;
    do {
      tok.push_back(static_cast<char>(ch));
      ch = getc(fp_);
    } while (ch != EOF && !isspace(ch));
    line_start_ = ch == '\n';
    return true;
  }

 private:
  void skip_line() {
    int ch;
    while ((ch = getc(fp_)) != EOF && ch != '\n') {
    }
  }

  FILE *fp_;
  bool line_start_ = true;  // the header line has been read with its newline
};

// Converts a token of the clause stream to a literal or the closing 0.
int to_literal(const std::string &tok, int64_t cube_num) {
  if (!is_int_token(tok))
    reading_error(kBadTokenLine, [&] {
      fprintf(stderr, "wrong format in cube number %ld: %s is not an integer\n",
              static_cast<long>(cube_num), tok.c_str());
    });
  int64_t val;
  // A literal must have a negation: -INT_MIN is not an int.
  if (!to_int64(tok, val) || val < -INT_MAX || val > INT_MAX)
    reading_error(kLiteralRangeLine, [&] {
      fprintf(stderr, "literal %s of cube number %ld is out of range\n", tok.c_str(),
              static_cast<long>(cube_num));
    });
  return static_cast<int>(val);
}

// The clause being read, with the literals seen so far.
struct OpenClause {
  CUBE lits;
  std::set<int> seen;
  bool drop = false;
};

// Adds a nonzero literal to the clause; false if the clause is not clean.
bool add_literal(OpenClause &cl, int lit, int64_t cube_num, int nvars) {
  if (cl.seen.count(-lit)) {
    fprintf(stderr, "cube number %ld is empty!\n", static_cast<long>(cube_num));
    cl.drop = true;
    return false;
  }
  if (cl.seen.count(lit)) {
    if (!in_lunsk())
      fprintf(stderr, "cube number %ld contains identical literals\n", static_cast<long>(cube_num));
    return false;
  }
  cl.seen.insert(lit);
  cl.lits.push_back(lit);
  if (std::llabs(lit) > nvars)
    reading_error(kVarRangeLine, [&] {
      fprintf(stderr,
              in_lunsk() ? "variable number (%d) exceeds the declared number of variables (%d)\n"
                         : "variable index (%d) exceeds the declared number of variables (%d)\n",
              lit, nvars);
    });
  return true;
}

// The signals that end a run while it may be writing: a user's interrupt or
// termination, and the CPU-time limit.
const int kEndingSignals[] = {SIGTERM, SIGINT, SIGXCPU};

// The temporary file being written, for the handler below. Both are changed
// only while the ending signals are held back.
std::string temp_being_written;
volatile sig_atomic_t temp_pending = 0;
struct sigaction saved_actions[sizeof(kEndingSignals) / sizeof(kEndingSignals[0])];

// Removes the temporary file, then lets the signal end the process as it
// would have without this handler.
extern "C" void remove_temp_and_end(int sig) {
  if (temp_pending) unlink(temp_being_written.c_str());
  signal(sig, SIG_DFL);
  raise(sig);
}

// Holds the ending signals back for the life of the object.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &saved_mask_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_mask_, nullptr); }

 private:
  sigset_t saved_mask_;
};

// Called with the ending signals held back. A signal the process ignores
// stays ignored.
void watch_temp(const std::string &tmp) {
  temp_being_written = tmp;
  temp_pending = 1;
  struct sigaction act = {};
  act.sa_handler = remove_temp_and_end;
  sigemptyset(&act.sa_mask);
  for (size_t i = 0; i < sizeof(kEndingSignals) / sizeof(kEndingSignals[0]); ++i) {
    sigaction(kEndingSignals[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &act, nullptr);
  }
}

// Called with the ending signals held back, once the temporary file is gone.
void forget_temp() {
  for (size_t i = 0; i < sizeof(kEndingSignals) / sizeof(kEndingSignals[0]); ++i)
    sigaction(kEndingSignals[i], &saved_actions[i], nullptr);
  temp_pending = 0;
  temp_being_written.clear();
}

// Output files are written under a temporary name beside the target and
// renamed into place once complete: a run killed while writing (the
// CPU-time limit can strike at any moment) leaves the old file or none,
// never half of one, and no temporary file either.
FILE *open_temp_beside(const std::string &path, std::string &tmp) {
  tmp = path + ".XXXXXX";
  EndingSignalsHeld held;
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; give it the mode fopen would.
  const mode_t mask = umask(0);
  umask(mask);
  FILE *fp = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "w") : nullptr;
  if (fp == nullptr) {
    close(fd);
    unlink(tmp.c_str());
    return nullptr;
  }
  watch_temp(tmp);
  return fp;
}

// A file can only be trusted once its last byte has been flushed.
bool finish_file(FILE *fp) {
  const bool written = !ferror(fp);
  return (fclose(fp) == 0) && written;
}

bool commit_temp(FILE *fp, const std::string &tmp, const std::string &path) {
  const bool written = finish_file(fp);
  EndingSignalsHeld held;
  const bool committed = written && rename(tmp.c_str(), path.c_str()) == 0;
  if (!committed) unlink(tmp.c_str());
  forget_temp();
  return committed;
}

void write_dnf(FILE *fp, const DNF &F, int nvars) {
  fprintf(fp, "p cnf %d %d\n", nvars, static_cast<int>(F.size()));
  for (const CUBE &C : F) {
    for (size_t i = 0; i < C.size(); ++i) fprintf(fp, i == 0 ? "%d" : " %d", C[i]);
    fputs(C.empty() ? "0\n" : " 0\n", fp);
  }
}

bool is_number_list_char(int ch) { return ch == '+' || ch == '-' || (ch >= '0' && ch <= '9'); }

int to_list_number(const std::string &tok, const std::string &path) {
  if (!is_int_token(tok))
    reading_error(kListNumberLine, [&] {
      printf("wrong number %s in file %s\n", tok.c_str(), path.c_str());
    });
  int64_t val;
  if (!to_int64(tok, val) || val < INT_MIN || val > INT_MAX)
    reading_error(kListNumberLine, [&] {
      printf("number %s in file %s is out of range\n", tok.c_str(), path.c_str());
    });
  return static_cast<int>(val);
}

}  // namespace

int read_dimacs1(FILE *fp, DNF &F, int &nvars) {
  int declared_vars = 0, declared_cubes = 0;
  read_header(fp, declared_vars, declared_cubes);
  TokenReader reader(fp);
  OpenClause cl;
  bool clean = true;
  int64_t cube_num = 1, kept = 0;
  std::string tok;
  while (reader.next(tok)) {
    const int lit = to_literal(tok, cube_num);
    if (lit != 0) {
      clean &= add_literal(cl, lit, cube_num, declared_vars);
      continue;
    }
    if (!cl.drop) {
      F.push_back(std::move(cl.lits));
      ++kept;
    }
    ++cube_num;
    cl = OpenClause();
  }
  fclose(fp);
  if (kept > declared_cubes)
    reading_error(kTooManyCubesLine, [&] {
      fprintf(stderr, "the seen number of cubes (%ld) exceeds the declared number of cubes (%d)\n",
              static_cast<long>(kept), declared_cubes);
    });
  nvars = declared_vars;
  return clean ? 0 : 1;
}

int read_dimacs_file(const std::string &path, DNF &F, int &nvars) {
  FILE *fp = fopen(path.c_str(), "r");
  if (fp == nullptr) cannot_open(path);
  return read_dimacs1(fp, F, nvars);
}

void read_numbers(const std::string &path, std::vector<int> &nums) {
  FILE *fp = fopen(path.c_str(), "r");
  if (fp == nullptr) cannot_open(path);
  for (;;) {
    int ch;
    while ((ch = getc(fp)) == ' ') {
    }
    if (ch != EOF) ungetc(ch, fp);
    int num = 0;
    const int res = read_number(fp, num, path);
    if (res == 1 || res == 3) nums.push_back(num);
    if (res == 0 || res == 3) break;
  }
  fclose(fp);
}

int read_number(FILE *fp, int &num, const std::string &path) {
  num = 0;
  std::string tok;
  int ch;
  while ((ch = getc(fp)) != EOF && ch != ' ' && ch != '\n') {
    if (!is_number_list_char(ch))
      reading_error(kListCharLine, [&] {
        printf("wrong character (code %d) in file %s\n", ch, path.c_str());
      });
    tok.push_back(static_cast<char>(ch));
  }
  if (tok.empty()) return ch == EOF ? 0 : 2;
  num = to_list_number(tok, path);
  return ch == EOF ? 3 : 1;
}

long long read_int_num(const char *text, bool &ok) {
  ok = false;
  if (text == nullptr || strnlen(text, 100) >= 100) return 0;
  // No digits convert to 0, as the digits collected so far would.
  long long val = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == ',') continue;
    if (*p < '0' || *p > '9') return 0;
    const int digit = *p - '0';
    if (val > (LLONG_MAX - digit) / 10) return 0;
    val = val * 10 + digit;
  }
  ok = true;
  return val;
}

bool print_dnf(const DNF &F, const std::string &path, int nvars) {
  std::string tmp;
  FILE *fp = open_temp_beside(path, tmp);
  if (fp == nullptr) return false;
  write_dnf(fp, F, nvars);
  return commit_temp(fp, tmp, path);
}

void print_dnf(const DNF &F) { write_dnf(stdout, F, find_max_var(F)); }

int find_max_var(const DNF &F) {
  int max_var = 0;
  for (const CUBE &C : F)
    for (int lit : C) max_var = std::max(max_var, std::abs(lit));
  return max_var;
}

bool write_array_file(const std::string &path, const std::vector<int> &A) {
  std::string tmp;
  FILE *fp = open_temp_beside(path, tmp);
  if (fp == nullptr) return false;
  for (size_t i = 0; i < A.size(); ++i) fprintf(fp, i == 0 ? "%d" : " %d", A[i]);
  fputs("\n", fp);
  return commit_temp(fp, tmp, path);
}

std::ostream &operator<<(std::ostream &os, const std::vector<int> &v) {
  for (size_t i = 0; i < v.size(); ++i) os << (i == 0 ? "" : " ") << v[i];
  return os;
}

std::ostream &operator<<(std::ostream &os, const std::deque<int> &q) {
  for (int x : q) os << x << ' ';
  return os;
}

void print_int_list(const std::vector<int> &v, bool blank_after_each) {
  for (size_t i = 0; i < v.size(); ++i) printf(blank_after_each ? "%d " : i == 0 ? "%d" : " %d", v[i]);
}

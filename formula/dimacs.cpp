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

#include "formula/report_form.h"

namespace pqe_core {

// Does nothing here. A test build of a program defines it to freeze the
// process while a file is written, open and filled but not closed.
extern "C" __attribute__((weak)) void pqe_writing_stop_point() {}

namespace {

// Largest header count: literal indices up to 2*nvars+1 must fit in an int.
const int64_t kMaxHeaderCount = (INT_MAX - 1) / 2;

// The reading steps below stop at the first error by throwing it; the entry
// points turn it into a return value.
[[noreturn]] void fail(ReadFault fault, const std::string &text, bool on_stderr = false) {
  throw ReadError{text, on_stderr, fault, "", false};
}

// For a text that names the file itself.
[[noreturn]] void fail_naming(ReadFault fault, const std::string &text, bool on_stderr = false) {
  throw ReadError{text, on_stderr, fault, "", true};
}

std::string cannot_open_text(const std::string &path) { return "cannot open file " + path; }

// Opens a file to read; nullptr with err when it cannot, a folder included.
FILE *open_for_reading(const std::string &path, ReadError &err) {
  const std::string folder = folder_text(path);
  FILE *fp = folder.empty() ? fopen(path.c_str(), "re") : nullptr;
  if (fp == nullptr) err = ReadError{folder.empty() ? cannot_open_text(path) : folder, false, kOpenFault, path, true};
  return fp;
}

std::string clause_words(int64_t cube_num) {
  return std::string(report_form().clause_word) + " number " + std::to_string(cube_num);
}

// A NUL byte is no text: refused at once, before an endless file (a
// device) fills the memory.
int get_text_char(FILE *fp) {
  const int ch = getc(fp);
  if (ch == '\0') fail(kNotTextFault, "a NUL byte: this is not a text file", true);
  if (ch == EOF && ferror(fp)) fail(kReadFailFault, std::string("cannot read it: ") + strerror(errno));
  return ch;
}

// A CR ends a line as a LF does; a CRLF pair is one line end.
bool is_line_end(int ch, FILE *fp) {
  if (ch == '\n') return true;
  if (ch != '\r') return false;
  const int next = getc(fp);
  if (next != '\n' && next != EOF) ungetc(next, fp);
  return true;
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

// The longest line kept whole before the clauses: a header is short, and
// a line that never ends must not fill the memory.
const size_t kMaxLineKept = 65536;

// The longest comment line: one that never ends is refused.
const int64_t kMaxCommentLine = int64_t(1) << 24;

// Skips the rest of a comment line.
void skip_line(FILE *fp) {
  int ch;
  for (int64_t n = 0; (ch = get_text_char(fp)) != EOF && !is_line_end(ch, fp); ++n)
    if (n == kMaxCommentLine)
      fail(kFormatFault, "a comment line is longer than " + std::to_string(kMaxCommentLine) + " characters", true);
}

// Reads one line with its line end; false at end of file. A line longer
// than kMaxLineKept is refused.
bool read_line(FILE *fp, const std::string &name, std::string &line) {
  line.clear();
  int ch;
  while ((ch = get_text_char(fp)) != EOF) {
    if (line.size() == kMaxLineKept)
      fail_naming(kFormatFault, "a line of " + name + " before its clauses is longer than " +
                                    std::to_string(kMaxLineKept) + " characters",
                  true);
    line.push_back(static_cast<char>(ch));
    if (is_line_end(ch, fp)) break;
  }
  return !line.empty();
}

[[noreturn]] void wrong_format(const std::string &line) { fail(kFormatFault, "wrong format " + line); }

// Parses "p cnf <nvars> <ncubes>" into two counts checked against their
// range. Other text after the two counts is ignored, but not a number:
// clauses written on the header line would be lost.
void parse_header(const std::string &line, const std::string &name, int &nvars, int &ncubes) {
  std::istringstream in(line.substr(1));
  std::string cnf, vars_tok, cubes_tok, rest;
  if (!(in >> cnf >> vars_tok >> cubes_tok) || cnf != "cnf" ||
      !is_int_token(vars_tok) || !is_int_token(cubes_tok))
    wrong_format(line);
  while (in >> rest)
    if (is_int_token(rest))
      fail_naming(kHeaderTextFault, "the header line of " + name + " holds " + rest +
                                        " after its two counts: each clause goes on the lines after the header",
                  true);
  int64_t v, c;
  if (!to_int64(vars_tok, v) || !to_int64(cubes_tok, c) || v < 0 || c < 0 ||
      v > kMaxHeaderCount || c > kMaxHeaderCount)
    fail(kHeaderRangeFault, "the counts of the header (" + vars_tok + " and " + cubes_tok +
                               ") must lie between 0 and " + std::to_string(kMaxHeaderCount));
  nvars = static_cast<int>(v);
  ncubes = static_cast<int>(c);
}

// Skips comment lines up to the header and parses it.
void read_header(FILE *fp, const std::string &name, int &nvars, int &ncubes) {
  int ch;
  while ((ch = get_text_char(fp)) == 'c') skip_line(fp);
  if (ch == EOF) fail(kEofFault, "eof is encountered");
  ungetc(ch, fp);
  std::string line;
  read_line(fp, name, line);
  if (line[0] != 'p') wrong_format(line);
  parse_header(line, name, nvars, ncubes);
}

// The longest token kept whole: no literal has more characters. A longer
// one is kept cut, and shown with "..." after it.
const size_t kMaxTokenShown = 40;

// The clause stream after the header: white-space separated tokens, with
// lines that start with 'c' skipped as comments.
class TokenReader {
 public:
  explicit TokenReader(FILE *fp) : fp_(fp) {}

  // Reads the next token; false at end of file. A token longer than
  // kMaxTokenShown is cut there (cut is set) and the rest is left unread:
  // it is no literal anyway, and an endless one is refused at once.
  bool next(std::string &tok, bool &cut) {
    tok.clear();
    cut = false;
    int ch;
    while ((ch = get_text_char(fp_)) != EOF) {
      if (ch == 'c' && line_start_) {
        skip_line(fp_);
        continue;
      }
      if (!isspace(ch)) break;
      line_start_ = is_line_end(ch, fp_);
    }
    if (ch == EOF) return false;
    do {
      if (tok.size() == kMaxTokenShown) {
        cut = true;
        return true;
      }
      tok.push_back(static_cast<char>(ch));
      ch = get_text_char(fp_);
    } while (ch != EOF && !isspace(ch));
    line_start_ = is_line_end(ch, fp_);
    return true;
  }

 private:
  FILE *fp_;
  bool line_start_ = true;  // the header line has been read with its newline
};

// Converts a token of the clause stream to a literal or the closing 0.
int to_literal(const std::string &tok, bool cut, int64_t cube_num) {
  const std::string shown = cut ? tok + "..." : tok;
  if (!is_int_token(tok))
    fail(kBadTokenFault, "wrong format in " + clause_words(cube_num) + ": " + shown + " is not an integer", true);
  int64_t val;
  // A literal must have a negation: -INT_MIN is not an int.
  if (cut || !to_int64(tok, val) || val < -INT_MAX || val > INT_MAX)
    fail(kLiteralRangeFault, "literal " + shown + " of " + clause_words(cube_num) + " is out of range", true);
  return static_cast<int>(val);
}

// The clause being read, with the literals seen so far.
struct OpenClause {
  CUBE lits;
  std::set<int> seen;
  bool open = false;  // a literal has been read since the last 0
  bool drop = false;
};

// Adds a nonzero literal to the clause; false if the clause is not clean.
bool add_literal(OpenClause &cl, int lit, int64_t cube_num, int nvars, const ReadWarning &warn) {
  cl.open = true;
  if (cl.seen.count(-lit)) {
    if (warn) warn(clause_words(cube_num) + " is empty!");
    cl.drop = true;
    return false;
  }
  if (cl.seen.count(lit)) {
    if (report_form().warn_repeated_literal && warn)
      warn(clause_words(cube_num) + " contains identical literals");
    return false;
  }
  cl.seen.insert(lit);
  cl.lits.push_back(lit);
  if (std::llabs(lit) > nvars)
    fail(kVarRangeFault,
         std::string(report_form().var_range_words) + " (" + std::to_string(lit) +
             ") exceeds the declared number of variables (" + std::to_string(nvars) + ")",
         true);
  return true;
}

// The clauses after the header; returns whether every clause was clean.
bool read_clauses(FILE *fp, const std::string &name, int declared_vars, int declared_cubes, ClauseCount count,
                  DNF &F, const ReadWarning &warn) {
  TokenReader reader(fp);
  OpenClause cl;
  bool clean = true;
  int64_t cube_num = 1, kept = 0;
  std::string tok;
  bool cut = false;
  while (reader.next(tok, cut)) {
    const int lit = to_literal(tok, cut, cube_num);
    if (lit != 0) {
      clean &= add_literal(cl, lit, cube_num, declared_vars, warn);
      continue;
    }
    if (!cl.drop) {
      F.push_back(std::move(cl.lits));
      ++kept;
    }
    ++cube_num;
    cl = OpenClause();
  }
  // A clause cut short at the end of the file would change the formula:
  // taking it or leaving it out are both guesses.
  if (cl.open)
    fail_naming(kUnterminatedFault,
                "the last clause (" + clause_words(cube_num) + ") of " + name + " is not ended by 0", true);
  const std::string word = report_form().clause_word;
  if (kept > declared_cubes)
    fail(kTooManyCubesFault, "the seen number of " + word + "s (" + std::to_string(kept) +
                                ") exceeds the declared number of " + word + "s (" +
                                std::to_string(declared_cubes) + ")",
         true);
  // Clauses seen, dropped ones included: a clause always true is still one
  // of the clauses declared. Fewer hints at a file cut short or a line end
  // that hid clauses.
  if (count == ClauseCount::EXACT && cube_num - 1 < declared_cubes)
    fail_naming(kTooFewCubesFault, "the header of " + name + " declares " + std::to_string(declared_cubes) + " " +
                                       word + "s, but the file holds " + std::to_string(cube_num - 1),
                true);
  return clean;
}

// The quantifier prefix of a QDIMACS file: the quantified (e) and the
// universal (a) variables, with the order of the blocks as letters ("ae").
struct Prefix {
  std::vector<int> exists, forall;
  std::string order;
};

// The part of a prefix line that a message shows.
const size_t kMaxLineShown = 200;

// The next character of a prefix line, also kept in text (up to
// kMaxLineShown of them); EOF at the line's end.
int prefix_char(FILE *fp, std::string &text) {
  const int ch = get_text_char(fp);
  if (ch == EOF) return EOF;
  if (text.size() < kMaxLineShown) text.push_back(static_cast<char>(ch));
  return is_line_end(ch, fp) ? EOF : ch;
}

// A bad token: the message shows the line, read on as far as is shown.
[[noreturn]] void bad_prefix_line(FILE *fp, std::string &text) {
  while (text.size() < kMaxLineShown && prefix_char(fp, text) != EOF) {
  }
  if (text.size() == kMaxLineShown) text += "...";
  wrong_format(text);
}

// Reads the rest of an e or a line a token at a time: an endless line is
// refused at its first bad token and never held whole.
void read_prefix_line(FILE *fp, char kind, int nvars, const std::string &name, Prefix &pre, std::set<int> &seen) {
  std::string text(1, kind), tok;
  bool ended = false;
  for (int ch = 0; ch != EOF;) {
    tok.clear();
    while ((ch = prefix_char(fp, text)) != EOF && !isspace(ch)) {
      if (tok.size() == kMaxTokenShown) bad_prefix_line(fp, text);
      tok.push_back(static_cast<char>(ch));
    }
    if (tok.empty()) continue;
    if (ended || !is_int_token(tok)) bad_prefix_line(fp, text);
    int64_t v = 0;
    if (!to_int64(tok, v) || v < 0 || v > nvars)
      fail_naming(kVarRangeFault, "variable " + tok + " of the " + kind + " line of " + name +
                              " is not one of the declared variables 1 to " + std::to_string(nvars), true);
    if (v == 0) {
      ended = true;
      continue;
    }
    if (!seen.insert(static_cast<int>(v)).second)
      fail_naming(kVarRangeFault, "variable " + tok + " is quantified twice in " + name, true);
    (kind == 'e' ? pre.exists : pre.forall).push_back(static_cast<int>(v));
  }
  if (!ended)
    fail_naming(kFormatFault, "the " + std::string(1, kind) + " line of " + name + " is not ended by 0", true);
  if (pre.order.empty() || pre.order.back() != kind) pre.order.push_back(kind);
}

// Reads the prefix lines after the header, up to the first clause.
Prefix read_prefix(FILE *fp, int nvars, const std::string &name) {
  Prefix pre;
  std::set<int> seen;
  int ch;
  while ((ch = get_text_char(fp)) != EOF) {
    if (isspace(ch)) continue;
    if (ch != 'a' && ch != 'e' && ch != 'c') {
      ungetc(ch, fp);
      break;
    }
    if (ch == 'c')
      skip_line(fp);
    else
      read_prefix_line(fp, static_cast<char>(ch), nvars, name, pre, seen);
  }
  // Exists X [F] with an outer block of universal variables: eliminating the
  // inner block gives the same formula for every value of the outer one, so
  // those variables are free.
  if (pre.order != "" && pre.order != "e" && pre.order != "a" && pre.order != "ae")
    fail_naming(kFormatFault, "the quantifier prefix of " + name + " alternates as " + pre.order +
                          ": only an outer a block and an inner e block are supported", true);
  return pre;
}

// Every variable of F or of the a block that is not quantified.
std::vector<int> free_of(const DNF &F, const Prefix &pre) {
  std::set<int> quantified(pre.exists.begin(), pre.exists.end()), free(pre.forall.begin(), pre.forall.end());
  for (const CUBE &C : F)
    for (int lit : C)
      if (!quantified.count(std::abs(lit))) free.insert(std::abs(lit));
  return std::vector<int>(free.begin(), free.end());
}

bool is_number_list_char(int ch) { return ch == '+' || ch == '-' || (ch >= '0' && ch <= '9'); }

int to_list_number(const std::string &tok, bool cut, const std::string &path) {
  const std::string shown = cut ? tok + "..." : tok;
  if (!is_int_token(tok)) fail_naming(kListNumberFault, "wrong number " + shown + " in file " + path);
  int64_t val;
  if (cut || !to_int64(tok, val) || val < INT_MIN || val > INT_MAX)
    fail_naming(kListNumberFault, "number " + shown + " in file " + path + " is out of range");
  return static_cast<int>(val);
}

// One token of a number list, as read_number describes; throws on a bad one.
int next_number(FILE *fp, int &num, const std::string &path) {
  num = 0;
  std::string tok;
  bool cut = false;  // as in TokenReader
  int ch;
  // A CR ends a line as a LF does. A token too long for a number is
  // refused at once: an endless one must not keep the reader busy.
  while ((ch = get_text_char(fp)) != EOF && ch != ' ' && ch != '\n' && ch != '\r') {
    if (!is_number_list_char(ch))
      fail_naming(kListCharFault, "wrong character (code " + std::to_string(ch) + ") in file " + path);
    if (tok.size() == kMaxTokenShown) {
      cut = true;
      break;
    }
    tok.push_back(static_cast<char>(ch));
  }
  if (tok.empty()) return ch == EOF ? 0 : 2;
  num = to_list_number(tok, cut, path);
  return ch == EOF ? 3 : 1;
}

void read_number_list(FILE *fp, const std::string &path, std::vector<int> &nums) {
  for (;;) {
    int ch;
    while ((ch = getc(fp)) == ' ') {
    }
    if (ch != EOF) ungetc(ch, fp);
    int num = 0;
    const int res = next_number(fp, num, path);
    if (res == 1 || res == 3) nums.push_back(num);
    if (res == 0 || res == 3) break;
  }
}

// Runs a reading step on an open file, closes it and reports the error.
// A failed read (a folder opened as a file) looks like the end of the file
// to the steps: it is reported as what it is.
template <class Step>
bool closing_after(FILE *fp, const std::string &name, ReadError &err, Step step) {
  bool ok = true;
  try {
    step();
  } catch (const ReadError &e) {
    err = e;
    ok = false;
  }
  if (ok && ferror(fp)) {
    err = ReadError{"cannot read it", false, kReadFailFault, "", false};
    ok = false;
  }
  err.file = name;
  fclose(fp);
  return ok;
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
  EndingSignalsHeld held;
  FILE *fp = make_temp_beside(path, tmp);
  if (fp != nullptr) watch_temp(tmp);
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

void write_numbers(FILE *fp, const std::vector<int> &A) {
  for (size_t i = 0; i < A.size(); ++i) fprintf(fp, i == 0 ? "%d" : " %d", A[i]);
  fputs("\n", fp);
}

// A file written whole under a temporary name, then put in place of the
// file path names (through its links).
template <class Write>
bool write_replacing(const std::string &path, Write write) {
  const std::string target = follow_links(path);
  std::string tmp;
  FILE *fp = open_temp_beside(target, tmp);
  if (fp == nullptr) return false;
  write(fp);
  return commit_temp(fp, tmp, target);
}

// A plain file, closed on exec: a process started by another thread must
// not inherit it. write returns false when it was cut short.
template <class Write>
bool write_plain(const std::string &path, Write write) {
  FILE *fp = fopen(path.c_str(), "we");
  if (fp == nullptr) return false;
  const bool whole = write(fp);
  fflush(fp);
  pqe_writing_stop_point();
  return finish_file(fp) && whole;
}

// Clauses between two looks at a stop request while a formula is written.
const size_t kWritePollEvery = 4096;

// Writes F; false when stop said true first.
bool write_clauses(FILE *fp, const DNF &F, int nvars, const std::function<bool()> &stop) {
  fprintf(fp, "p cnf %d %d\n", nvars, static_cast<int>(F.size()));
  for (size_t k = 0; k < F.size(); ++k) {
    if (stop && k % kWritePollEvery == 0 && stop()) return false;
    const CUBE &C = F[k];
    for (size_t i = 0; i < C.size(); ++i) fprintf(fp, i == 0 ? "%d" : " %d", C[i]);
    fputs(C.empty() ? "0\n" : " 0\n", fp);
  }
  return true;
}

}  // namespace

void write_dnf(FILE *fp, const DNF &F, int nvars) { write_clauses(fp, F, nvars, {}); }

namespace {

extern "C" ssize_t read_from_stream(void *cookie, char *buf, size_t size) {
  std::istream &in = *static_cast<std::istream *>(cookie);
  // No exception may cross the C library (a folder read as a file may
  // throw, so may a stream that asks for exceptions).
  bool failed = true;
  try {
    in.read(buf, static_cast<std::streamsize>(size));
    failed = in.bad();
  } catch (...) {
  }
  if (!failed) return in.gcount();
  errno = EIO;
  return -1;
}

}  // namespace

FILE *open_stream(std::istream &in) {
  cookie_io_functions_t io = {};
  io.read = read_from_stream;
  return fopencookie(&in, "r", io);
}

std::string folder_text(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return cannot_open_text(path) + ": " + strerror(EISDIR);
}

std::string ReadError::message() const {
  std::string m = names_file || file.empty() ? text : file + ": " + text;
  while (!m.empty() && m.back() == '\n') m.pop_back();
  return m;
}

FILE *make_temp_beside(const std::string &path, std::string &tmp) {
  tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; give it the mode of the file it
  // replaces, else the mode fopen would.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  const mode_t mode = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0666 & ~mask;
  FILE *fp = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
  if (fp == nullptr) {
    const int saved = errno;  // the caller reports why
    close(fd);
    unlink(tmp.c_str());
    errno = saved;
  }
  return fp;
}

std::string follow_links(const std::string &path) {
  std::string p = path;
  // As many links as the system itself follows before it gives up.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(p.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) return p;
    to.resize(static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    p = to[0] == '/' || slash == std::string::npos ? to : p.substr(0, slash + 1) + to;
  }
  return p;
}

bool parse_dimacs(FILE *fp, const std::string &name, DNF &F, int &nvars, bool &clean, ReadError &err,
                  const ReadWarning &warn, ClauseCount count) {
  return closing_after(fp, name, err, [&] {
    int declared_vars = 0, declared_cubes = 0;
    read_header(fp, name, declared_vars, declared_cubes);
    clean = read_clauses(fp, name, declared_vars, declared_cubes, count, F, warn);
    nvars = declared_vars;
  });
}

bool parse_qdimacs(FILE *fp, const std::string &name, DNF &F, int &nvars, std::vector<int> &free_vars,
                   ReadError &err, const ReadWarning &warn) {
  return closing_after(fp, name, err, [&] {
    int declared_vars = 0, declared_cubes = 0;
    read_header(fp, name, declared_vars, declared_cubes);
    const Prefix pre = read_prefix(fp, declared_vars, name);
    read_clauses(fp, name, declared_vars, declared_cubes, ClauseCount::EXACT, F, warn);
    nvars = declared_vars;
    free_vars = free_of(F, pre);
  });
}

bool parse_dimacs_file(const std::string &path, DNF &F, int &nvars, bool &clean, ReadError &err,
                       const ReadWarning &warn, ClauseCount count) {
  FILE *fp = open_for_reading(path, err);
  return fp != nullptr && parse_dimacs(fp, path, F, nvars, clean, err, warn, count);
}

bool parse_numbers(FILE *fp, const std::string &path, std::vector<int> &nums, ReadError &err) {
  return closing_after(fp, path, err, [&] { read_number_list(fp, path, nums); });
}

bool parse_numbers_file(const std::string &path, std::vector<int> &nums, ReadError &err) {
  FILE *fp = open_for_reading(path, err);
  return fp != nullptr && parse_numbers(fp, path, nums, err);
}

int parse_number(FILE *fp, int &num, const std::string &path, ReadError &err) {
  try {
    return next_number(fp, num, path);
  } catch (const ReadError &e) {
    err = e;
    return -1;
  }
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
  return write_replacing(path, [&](FILE *fp) { write_dnf(fp, F, nvars); });
}

int find_max_var(const DNF &F) {
  int max_var = 0;
  for (const CUBE &C : F)
    for (int lit : C) max_var = std::max(max_var, std::abs(lit));
  return max_var;
}

bool write_array_file(const std::string &path, const std::vector<int> &A) {
  return write_replacing(path, [&](FILE *fp) { write_numbers(fp, A); });
}

bool write_private_dnf(const std::string &path, const DNF &F, int nvars, const std::function<bool()> &stop) {
  return write_plain(path, [&](FILE *fp) { return write_clauses(fp, F, nvars, stop); });
}

bool write_private_array(const std::string &path, const std::vector<int> &A) {
  return write_plain(path, [&](FILE *fp) {
    write_numbers(fp, A);
    return true;
  });
}

std::ostream &operator<<(std::ostream &os, const std::vector<int> &v) {
  for (size_t i = 0; i < v.size(); ++i) os << (i == 0 ? "" : " ") << v[i];
  return os;
}

std::ostream &operator<<(std::ostream &os, const std::deque<int> &q) {
  for (int x : q) os << x << ' ';
  return os;
}

}  // namespace pqe_core

#include "app/problem_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <streambuf>

#include "formula/dimacs.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::ReadError;
using pqe_core::folder_text;
using pqe_core::parse_dimacs_file;
using pqe_core::parse_numbers_file;
using pqe_core::open_stream;

namespace app {
namespace {

const std::string kQdimacsEnding = ".qdimacs";
const std::string kCnfEnding = ".cnf";
const std::string kResultEnding = ".res.cnf";

bool ends_with(const std::string &s, const std::string &end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string without(const std::string &s, const std::string &end) { return s.substr(0, s.size() - end.size()); }

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool is_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An input that reads nothing more once the stop says true (stopped is
// then set): the readers see its end, and the caller must not trust what
// they read. A failed read is a stream error.
class StoppableInput : public std::streambuf {
 public:
  StoppableInput(int fd, const std::function<bool()> &stop, bool &stopped) : fd_(fd), stop_(stop), stopped_(stopped) {}

 protected:
  int_type underflow() override {
    if (stopped_ || (stop_ && (stopped_ = stop_()))) return traits_type::eof();
    ssize_t n;
    do {
      n = ::read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::ios_base::failure(strerror(errno));
    if (n == 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  int fd_;
  const std::function<bool()> &stop_;
  bool &stopped_;
  char buf_[65536];
};

// The programs' readers word a missing file the same way.
int open_input(const std::string &path) {
  const std::string folder = folder_text(path);
  if (!folder.empty()) throw pqe::InputError(folder);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw pqe::InputError("cannot open file " + path);
  return fd;
}

// An input file (closed with the object), or standard input (descriptor 0).
class Input {
 public:
  Input(int fd, const std::function<bool()> &stop, bool &stopped) : fd_(fd), buf_(fd, stop, stopped), in_(&buf_) {}
  ~Input() {
    if (fd_ > 0) close(fd_);
  }
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;
  std::istream &stream() { return in_; }
  // A FILE for the shared readers, which close it.
  FILE *file() {
    FILE *fp = open_stream(in_);
    if (fp == nullptr) throw std::bad_alloc();
    return fp;
  }

 private:
  int fd_;
  StoppableInput buf_;
  std::istream in_;
};

// The inputs of one problem and whether the stop cut them short.
struct Reading {
  const std::function<bool()> &stop;
  bool stopped = false;
  // Asked every few thousand clauses where no input is read.
  bool stopping(size_t i) { return stopped = stopped || (stop && i % 4096 == 0 && stop()); }
};

void read_targets_file(pqe::Problem &p, const std::string &path, Reading &r) {
  Input in(open_input(path), r.stop, r.stopped);
  p.read_targets(in.stream(), path);
}

// A number list through the shared reader.
std::vector<int> read_numbers(const std::string &path, Reading &r) {
  std::vector<int> nums;
  ReadError err;
  Input in(open_input(path), r.stop, r.stopped);
  if (!parse_numbers(in.file(), path, nums, err)) throw pqe::InputError(err.message());
  return nums;
}

// root.cnf and root.txt through the shared readers, which drop a clause
// holding v and -v as the library's reader of a root does, so that target
// indices count the same clauses; the targets come from targets_file. One
// file is open at a time, as few descriptors as the library's reader takes.
pqe::Problem read_root(const std::string &root, const std::string &targets_file, Reading &r) {
  DNF F;
  int num_vars = 0;
  bool clean = true;
  ReadError err;
  {
    Input cnf(open_input(root + kCnfEnding), r.stop, r.stopped);
    if (!parse_dimacs(cnf.file(), root + kCnfEnding, F, num_vars, clean, err, {}))
      throw pqe::InputError(err.message());
  }
  const std::vector<int> free_vars = read_numbers(root + ".txt", r);
  pqe::Problem p;
  p.set_num_vars(num_vars);
  for (size_t i = 0; i < F.size(); ++i) {
    if (r.stopping(i)) return p;
    p.add_clause(F[i]);
  }
  for (int v : free_vars) p.add_free(v);
  read_targets_file(p, targets_file.empty() ? root + ".clauses" : targets_file, r);
  return p;
}

pqe::Problem read_qdimacs(int fd, const std::string &name, const std::string &targets_file, Reading &r) {
  Input in(fd, r.stop, r.stopped);
  pqe::Problem p = pqe::Problem::read_qdimacs(in.stream(), name);
  if (targets_file.empty())
    p.target_all();
  else
    read_targets_file(p, targets_file, r);
  return p;
}

pqe::Problem read_source(const ProblemSource &s, const std::string &targets_file, Reading &r) {
  switch (s.kind) {
    case ProblemSource::ROOT:
      return read_root(s.path, targets_file, r);
    case ProblemSource::QDIMACS_FILE:
      return read_qdimacs(open_input(s.path), s.path, targets_file, r);
    case ProblemSource::STANDARD_INPUT:
      break;
  }
  return read_qdimacs(0, "standard input", targets_file, r);
}

}  // namespace

ProblemSource classify_problem(const std::string &arg) {
  if (arg == "-") return {ProblemSource::STANDARD_INPUT, ""};
  if (ends_with(arg, kQdimacsEnding)) return {ProblemSource::QDIMACS_FILE, arg};
  // Every root that was ever accepted stays a root.
  if (exists(arg + kCnfEnding)) return {ProblemSource::ROOT, arg};
  if (ends_with(arg, kCnfEnding)) return {ProblemSource::ROOT, without(arg, kCnfEnding)};
  if (is_file(arg)) return {ProblemSource::QDIMACS_FILE, arg};
  return {ProblemSource::ROOT, arg};
}

bool read_problem(const ProblemSource &s, const std::string &targets_file, pqe::Problem &p,
                  const std::function<bool()> &stop) {
  Reading r{stop};
  try {
    p = read_source(s, targets_file, r);
  } catch (const pqe::InputError &) {
    // Input cut short by the stop reads as malformed: the stop tells.
    if (!r.stopped) throw;
  }
  return !r.stopped;
}

std::string quantifier_warning(const ProblemSource &s, const pqe::Problem &p) {
  if (s.kind == ProblemSource::ROOT || p.num_clauses() == 0) return "";
  const std::vector<int> &free = p.free_vars();
  for (const pqe::Clause &C : p.clauses())
    for (int lit : C)
      if (!std::binary_search(free.begin(), free.end(), std::abs(lit))) return "";
  const std::string name = s.kind == ProblemSource::STANDARD_INPUT ? "standard input" : s.path;
  return name + " has no quantified variable (no e line): every variable is free and H is F itself";
}

std::string default_result_name(const ProblemSource &s) {
  switch (s.kind) {
    case ProblemSource::ROOT:
      return s.path + kResultEnding;
    case ProblemSource::QDIMACS_FILE:
      return (ends_with(s.path, kQdimacsEnding) ? without(s.path, kQdimacsEnding) : s.path) + kResultEnding;
    case ProblemSource::STANDARD_INPUT:
      break;
  }
  return "-";
}

}  // namespace app

/*
 * Stores a split as a folder of files and later joins the cubes' results from it. Emitting plans
 * the cubes, writes the whole problem and one problem per cube, adds results for the cubes already
 * settled, and writes the manifest last. Joining reads the manifest, checks each cube's result
 * against it and combines them. Digests tie the two halves together: the manifest records one for
 * the whole problem and one per cube, and a result file opens with a stamp that must carry its
 * cube's digest.
 */
#include "pqe_solve/split_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formula/dimacs.h"
#include "pqe_solve/split_run.h"

using pqe_core::CUBE;
using pqe_core::DNF;
using pqe_core::PqeProblem;
using pqe_core::ReadError;
using pqe_core::free_mask;
using pqe_core::parse_dimacs_file;
using pqe_core::write_private_array;
using pqe_core::write_private_dnf;
using pqe_core::operator<<;

namespace {

namespace fs = std::filesystem;

const char kManifestHead[] = "pqe-split 1";
const char kFinished[] = "c pqe-solve result: finished";
const char kNotFinished[] = "c pqe-solve result: not finished";
const char kProblemLine[] = "c problem: ";

// Cube 7 becomes cube_00007. The padding keeps names in numeric order up to 99999; a larger index
// just gets longer, and the buffer has room for it.
std::string cube_root(size_t i) {
  char name[32];
  snprintf(name, sizeof name, "cube_%05zu", i);
  return name;
}

// FNV-1a over the numbers of the problem's data, each with its length.
class Digest {
 public:
  // Takes the eight bytes lowest first by shifting, so the digest does not depend on the machine's
  // byte order.
  void add(int64_t x) {
    for (int b = 0; b < 8; b++) {
      h_ ^= static_cast<uint64_t>(x >> (8 * b)) & 0xff;
      h_ *= 1099511628211ULL;
    }
  }
  // The length goes in first so that neighbouring lists cannot run together: {1, 2}, {3} feeds 2 1
  // 2 1 3, while {1}, {2, 3} feeds 1 1 2 2 3.
  void add(const std::vector<int> &v) {
    add(static_cast<int64_t>(v.size()));
    for (int x : v) add(x);
  }
  std::string hex() const {
    char text[20];
    snprintf(text, sizeof text, "%016" PRIx64, h_);
    return text;
  }

 private:
  uint64_t h_ = 14695981039346656037ULL;
};

void write_or_throw(bool written, const std::string &path) {
  if (!written) throw pqe::InputError("cannot write " + path + ": " + strerror(errno));
}

void write_problem(const PqeProblem &d, const std::string &root) {
  write_or_throw(write_private_dnf(root + ".cnf", d.F, d.num_vars), root + ".cnf");
  write_or_throw(write_private_array(root + ".txt", d.free_vars), root + ".txt");
  write_or_throw(write_private_array(root + ".clauses", d.targets), root + ".clauses");
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream out(path);
  out << text;
  // Flushing before the check brings out a write error that would otherwise surface only in the
  // destructor, where nobody could see it.
  out.flush();
  write_or_throw(static_cast<bool>(out), path);
}

// The cube's problem as written, read back: its digest is what a solver
// that reads the files stamps.
std::string written_digest(const std::string &root) { return problem_digest(pqe::Problem::read_files(root)); }

// Removes the folder it made unless told that it is complete.
class NewFolder {
 public:
  // mkdir fails on an existing path, and a constructor that throws never gets its destructor run,
  // so a folder that was there before is not removed.
  explicit NewFolder(const std::string &dir) : dir_(dir) {
    if (mkdir(dir.c_str(), 0777) != 0)
      throw pqe::InputError("cannot make folder " + dir + ": " + strerror(errno) +
                            (errno == EEXIST ? " (--emit makes a new folder)" : ""));
  }
  // Runs on early returns and on exceptions alike. The error_code form of remove_all reports
  // failure without throwing, which matters while another exception is unwinding.
  ~NewFolder() {
    std::error_code ignored;
    if (!kept_) fs::remove_all(dir_, ignored);
  }
  void keep() { kept_ = true; }

 private:
  std::string dir_;
  bool kept_ = false;
};

std::string path_in(const std::string &dir, const std::string &name) { return dir + "/" + name; }

// What the manifest says of each cube.
struct ManifestCube {
  size_t index = 0;
  std::string digest;
  CUBE lits;
};

struct Manifest {
  // Digest of the whole problem, which a join compares with the problem it was given.
  std::string problem;
  std::vector<ManifestCube> cubes;
};

[[noreturn]] void bad_manifest(const std::string &path, int line, const std::string &why) {
  throw pqe::InputError(path + ": line " + std::to_string(line) + ": " + why);
}

Manifest read_manifest(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw pqe::InputError("cannot open file " + path);
  Manifest m;
  std::string text;
  int line = 0;
  bool headed = false;
  while (std::getline(in, text)) {
    line++;
    // A comment is a lone "c" or starts with "c and a space", so a "cube" line is not taken for
    // one.
    if (text.empty() || text == "c" || text.compare(0, 2, "c ") == 0) continue;
    std::istringstream words(text);
    std::string kind;
    words >> kind;
    // The head must be the first line that is neither empty nor a comment; no other line is
    // accepted before it.
    if (!headed) {
      if (text != kManifestHead) bad_manifest(path, line, "expected '" + std::string(kManifestHead) + "'");
      headed = true;
    } else if (kind == "problem") {
      if (!(words >> m.problem)) bad_manifest(path, line, "expected the problem's digest");
    } else if (kind == "cube") {
      // The line "cube 1 <digest> 3 -7 0" gives index 1 and the literals {3, -7}; the closing 0 is
      // not stored. Indices must count up from 0 without gaps or repeats, because the index also
      // names the cube's files.
      ManifestCube c;
      int lit = 0;
      if (!(words >> c.index >> c.digest) || c.index != m.cubes.size())
        bad_manifest(path, line, "expected cube " + std::to_string(m.cubes.size()) + " and its digest");
      while (words >> lit && lit != 0) c.lits.push_back(lit);
      std::string rest;
      if (lit != 0 || words >> rest) bad_manifest(path, line, "expected the cube's literals ending in 0");
      m.cubes.push_back(c);
    } else {
      bad_manifest(path, line, "unknown line '" + text + "'");
    }
  }
  if (!headed || m.problem.empty() || m.cubes.empty()) bad_manifest(path, line, "incomplete manifest");
  return m;
}

// The stamp of a result file: whether it says finished, and its digest;
// false when the file does not open with one.
bool read_stamp(const std::string &path, bool &finished, std::string &digest) {
  // The stamp has to be the first two lines, exactly as result_stamp writes them. On false,
  // finished and digest are left as they were.
  std::ifstream in(path);
  std::string first, second;
  if (!std::getline(in, first) || !std::getline(in, second)) return false;
  if (first != kFinished && first != kNotFinished) return false;
  if (second.compare(0, strlen(kProblemLine), kProblemLine) != 0) return false;
  finished = first == kFinished;
  digest = second.substr(strlen(kProblemLine));
  return true;
}

// The faults of the cubes' results, by kind, each naming its cubes.
struct Faults {
  // Faults are gathered over all cubes instead of stopping at the first, so one message can say
  // "missing: cube_00001.res.cnf, cube_00004.res.cnf; unfinished: cube_00002.res.cnf". An empty
  // text() means no cube had a fault.
  std::string missing, unfinished, foreign, malformed;

  static void add(std::string &list, const std::string &what) { list += (list.empty() ? "" : ", ") + what; }
  std::string text() const {
    std::string t;
    const std::pair<const char *, const std::string *> kinds[] = {
        {"missing", &missing}, {"unfinished", &unfinished}, {"foreign (a result of another problem)", &foreign},
        {"malformed", &malformed}};
    for (const auto &[name, list] : kinds)
      if (!list->empty()) t += std::string(t.empty() ? "" : "; ") + name + ": " + *list;
    return t;
  }
};

// Reads one cube's result into H, or notes its fault.
void read_cube_result(const std::string &dir, const ManifestCube &c, const std::vector<char> &free, DNF &H,
                      Faults &faults) {
  // A cube gets at most one fault, from the first check that fails. The digest is compared before
  // the finished flag, so a result of another problem counts as foreign whether it finished or
  // not. After a fault H may be partly filled; join_split throws before using it.
  const std::string name = cube_root(c.index) + ".res.cnf";
  const std::string path = path_in(dir, name);
  bool finished = false;
  std::string digest;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Faults::add(faults.missing, name);
  if (!read_stamp(path, finished, digest)) return Faults::add(faults.malformed, name + " (no stamp: solve with --stamp)");
  if (digest != c.digest) return Faults::add(faults.foreign, name);
  if (!finished) return Faults::add(faults.unfinished, name);
  int nvars = 0;
  bool clean = true;
  ReadError err;
  if (!parse_dimacs_file(path, H, nvars, clean, err, [](const std::string &) {}))
    return Faults::add(faults.malformed, name + " (" + err.message() + ")");
  // A result may speak only of free variables. The size test comes first because free is indexed
  // by variable and a literal in the file may lie beyond its end.
  for (const CUBE &C : H)
    for (int lit : C)
      if (static_cast<size_t>(std::abs(lit)) >= free.size() || !free[std::abs(lit)])
        return Faults::add(faults.malformed, name + " (literal " + std::to_string(lit) + " is not over a free variable)");
}

}  // namespace

// Covers the variable count, clauses, free variables and targets in their stored order, so the
// same clauses in another order give another digest. Emitting, stamping and joining all use this
// one function, and a change to what it hashes invalidates folders and stamps already written.
std::string problem_digest(const pqe::Problem &p) {
  const PqeProblem d = problem_data(p);
  Digest h;
  h.add(d.num_vars);
  h.add(static_cast<int64_t>(d.F.size()));
  for (const CUBE &C : d.F) h.add(C);
  h.add(d.free_vars);
  h.add(d.targets);
  return h.hex();
}

// Both lines are DIMACS comments, so the stamp can stand at the top of a CNF file. Its wording has
// to stay in step with read_stamp.
std::string result_stamp(const pqe::Problem &p, bool finished) {
  return std::string(finished ? kFinished : kNotFinished) + "\n" + kProblemLine + problem_digest(p) + "\n";
}

// The manifest is the last file emit_split writes, so being able to open it is taken as the sign
// of a split folder. The returned root has no extension; the problem's three files add their own.
std::string split_problem_root(const std::string &dir) {
  const std::string manifest = path_in(dir, "manifest");
  if (!std::ifstream(manifest)) throw pqe::InputError("cannot open file " + manifest + ": not the folder of a split (made by --emit)");
  return path_in(dir, "problem");
}

// Returns false when asked to terminate, during planning or between cubes, and throws when a file
// or the folder cannot be written. The folder is made only after planning, so a stopped plan
// creates nothing; later exits let NewFolder remove what was written.
bool emit_split(const pqe::Problem &p, const pqe::Options &o, int depth, const std::string &dir, FILE *report) {
  const Clock::time_point start = Clock::now();
  const PqeProblem data = problem_data(p);
  const SplitPlan plan = plan_split(data, split_settings(depth, o, start));
  if (plan.stopped) return false;
  NewFolder folder(dir);
  const std::string whole = path_in(dir, "problem");
  write_problem(data, whole);
  std::string manifest = "c the cubes of a split by pqe-solve --split " + std::to_string(depth) +
                         "; join their results with pqe-solve --join\n" + kManifestHead + "\nproblem " +
                         written_digest(whole) + "\n";
  std::string todo;
  size_t settled = 0;
  for (size_t i = 0; i < plan.cubes.size(); i++) {
    if (o.terminate && o.terminate()) return false;
    const SplitCube &c = plan.cubes[i];
    const std::string root = path_in(dir, cube_root(i));
    // The cube's files hold the original problem plus the cube's literals as unit clauses, not the
    // simplified form, so they can be solved on their own. For the cube {3, -7} the clauses 3 and
    // -7 are appended.
    write_problem(restricted(data, c.lits), root);
    const pqe::Problem cube = pqe::Problem::read_files(root);
    std::ostringstream line;
    line << "cube " << i << " " << problem_digest(cube) << " ";
    for (int lit : c.lits) line << lit << " ";
    manifest += line.str() + "0\n";
    // Only unsettled cubes go on the list to solve; a settled one gets its finished result file
    // here, stamped like a solver's, so a join treats both alike.
    if (!c.settled) {
      todo += cube_root(i) + "\n";
      continue;
    }
    settled++;
    std::ostringstream result;
    result << result_stamp(cube, true) << "p cnf " << data.num_vars << " " << c.H.size() << "\n";
    for (const CUBE &C : c.H) result << C << " 0\n";
    write_text(root + ".res.cnf", result.str());
  }
  write_text(path_in(dir, "cubes"), todo);
  write_text(path_in(dir, "manifest"), manifest);
  // Only now, with every file written, is the folder kept.
  folder.keep();
  fprintf(report, "split: %zu cube(s), %zu settled by simplification, %zu to solve\n", plan.cubes.size(), settled,
          plan.cubes.size() - settled);
  fprintf(report, "written: %s (manifest, cubes to solve listed in %s)\n", dir.c_str(), path_in(dir, "cubes").c_str());
  return true;
}

// Throws unless the problem matches the manifest, every cube has a usable result and the join
// itself succeeds; a Result that is returned is therefore FINISHED.
pqe::Result join_split(const std::string &dir, const pqe::Problem &p, const pqe::Options &o) {
  const Clock::time_point start = Clock::now();
  const std::string manifest_path = path_in(dir, "manifest");
  const Manifest m = read_manifest(manifest_path);
  if (m.problem != problem_digest(p))
    throw pqe::InputError("cannot join " + dir + ": " + path_in(dir, "problem") + " is not the problem of " + manifest_path);
  const std::vector<char> free = free_mask(problem_data(p));
  std::vector<SolvedCube> cubes(m.cubes.size());
  Faults faults;
  for (size_t i = 0; i < m.cubes.size(); i++) {
    cubes[i].lits = m.cubes[i].lits;
    read_cube_result(dir, m.cubes[i], free, cubes[i].H, faults);
  }
  // All cubes are read before this check, so the message covers every fault, and nothing is joined
  // from an incomplete set.
  if (!faults.text().empty()) throw pqe::InputError("cannot join " + dir + ": " + faults.text());
  pqe::Result r;
  std::string why;
  r.clauses = joined_result(cubes, problem_data(p), o, budget_left(o, start), why);
  // joined_result reports failure through why, so its clauses count only when why is still empty.
  if (!why.empty()) throw pqe::InputError("cannot join " + dir + ": in " + manifest_path + ", " + why);
  r.status = pqe::Status::FINISHED;
  r.stats.winner = "join of " + std::to_string(cubes.size()) + " cubes";
  r.stats.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

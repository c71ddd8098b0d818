// Formula files, console output, marker tables and cube helpers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "formula/console.h"
#include "formula/cube_util.h"
#include "formula/hsh_tbl.h"
#include "formula/problem.h"
#include "formula/program_io.h"
#include "tests/test_support.h"
#include "tests/program_texts.h"

using namespace pqe_core;

namespace fs = std::filesystem;

namespace {

// Takes on one program's texts for the lifetime of the guard; kemvo's after.
class ProgramGuard {
 public:
  // Switches the process-wide program setting, so texts, statuses and reader behaviour all follow
  // it. One guard at a time is the rule: the destructor goes to KEMVO and not to the program
  // spoken before, so an inner guard would leave an outer scope speaking as KEMVO.
  explicit ProgramGuard(Program p) { speak_as(p); }
  ~ProgramGuard() { speak_as(Program::KEMVO); }
};

// A private directory for the files of one test.
class ScratchDir {
 public:
  // ADD_FAILURE records the problem and goes on; the fatal ASSERT_ macros return from the
  // enclosing function and cannot be used in a constructor.
  ScratchDir() : dir_(test_support::make_scratch_dir("formula_test_")) {
    if (dir_.empty()) ADD_FAILURE() << "cannot make a scratch directory";
  }
  // The folder goes with the object, so whatever a test wants to read from it must be read while
  // the object is still in scope.
  ~ScratchDir() { fs::remove_all(dir_); }

  std::string write(const std::string &name, const std::string &text) const {
    const std::string path = (dir_ / name).string();
    // Binary mode and the string's own length keep CR, CRLF and NUL bytes exactly as the test
    // wrote them. The stream is a temporary, closed at the end of this statement, so the text is
    // on disk before the path is handed back.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

using test_support::slurp;

// How a child process that ran one call ended.
struct Outcome {
  int status;  // exit status, or -signal; 254 if the call returned
  std::string out;
  std::string err;
};

// Runs fn in a child process and collects its exit status and both streams.
Outcome run_in_child(const std::function<void()> &fn) {
  ScratchDir dir;
  const std::string out_path = dir.path("out"), err_path = dir.path("err");
  // Both streams are flushed before fork; text still buffered here would be inherited by the child
  // and could come out twice.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The redirection happens in the child alone, so the test's own streams stay as they are.
    // Status 253 marks a failed redirection, apart from the 254 used when fn returns.
    if (!freopen(out_path.c_str(), "w", stdout) || !freopen(err_path.c_str(), "w", stderr))
      _exit(253);
    fn();
    // _exit skips the flushing that exit does, so stdout is flushed by hand. It also keeps the
    // child from running the parent's exit handlers or carrying on with the rest of the tests.
    fflush(stdout);
    _exit(254);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // Folds both kinds of ending into one int: exit(3) gives 3, while a child killed by signal 6
  // gives -6, so a crash cannot pass for an exit status.
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
  // The result is built before the locals are destroyed, so both files are read while the scratch
  // folder still exists.
  return {status, slurp(out_path), slurp(err_path)};
}

std::string report_header(const char *src, int line) {
  return std::string(src) + ", line " + std::to_string(line) + ", assertion failure\ngcount = 0\n";
}

std::string replace_all(std::string s, const std::string &from, const std::string &to) {
  // The search resumes behind the inserted text, so a replacement that itself contains the pattern
  // is not replaced again. The pattern must not be empty, since an empty one matches at every
  // position.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

// ---------------------------------------------------------------- reader

struct ReadCase {
  // One accepted input. The clauses in expected are those the reader adds, and ret is 1 as soon as
  // a clause was dropped or shortened. The two programs differ in their messages only: lunsk+ says
  // nothing about a repeated literal.
  const char *name;
  std::string text;
  DNF expected;
  int nvars;
  int ret;
  std::string kemvo_err;
  std::string lunsk_err;
};

// A clause with a complementary pair is left out but still uses up its number, and a repeated
// literal is kept once. Reporting does not stop at the first defect: for "1 -1 1 -1 0" kemvo is
// expected to print three messages and lunsk+ two, all naming cube 2.
TEST(DimacsReader, KeepsCleanClausesAndReportsDirtyOnes) {
  // The comment is 20,000 characters long and ends in what looks like a header. A reader that cut
  // long lines into pieces could take the tail for "p cnf 9 9" and report 9 variables instead of
  // 2.
  const std::string long_comment = "c" + std::string(20000, '7') + " p cnf 9 9\n";
  const std::vector<ReadCase> cases = {
      {"comments before header and between clauses",
       "c first\nc second\np cnf 3 3\n1 -2 0\nc 5 0 inside\n3 0\n", {{1, -2}, {3}}, 3, 0, "", ""},
      {"clauses span lines and share lines", "p  cnf  4  3\n1\n-2\t0 3 -4 0\n\n0\n",
       {{1, -2}, {3, -4}, {}}, 4, 0, "", ""},
      {"fewer clauses than declared", "p cnf 5 10\n5 0\n", {{5}}, 5, 0, "", ""},
      {"empty formula", "p cnf 0 0\n", {}, 0, 0, "", ""},
      {"header without newline", "p cnf 2 0", {}, 2, 0, "", ""},
      {"text after the two counts", "p cnf 6 2 extra words\n6 0\n-1 0\n", {{6}, {-1}}, 6, 0, "", ""},
      {"complementary literals drop the clause", "p cnf 3 2\n1 -1 2 0\n3 0\n", {{3}}, 3, 1,
       "cube number 1 is empty!\n", "cube number 1 is empty!\n"},
      {"repeated literal kept once", "p cnf 2 1\n1 2 1 0\n", {{1, 2}}, 2, 1,
       "cube number 1 contains identical literals\n", ""},
      {"repetition after a complementary pair", "p cnf 2 3\n2 0\n1 -1 1 -1 0\n2 0\n", {{2}, {2}}, 2,
       1,
       "cube number 2 is empty!\ncube number 2 contains identical literals\ncube number 2 is "
       "empty!\n",
       "cube number 2 is empty!\ncube number 2 is empty!\n"},
      {"dropped clauses do not count against the header", "p cnf 2 1\n1 -1 0\n2 0\n", {{2}}, 2, 1,
       "cube number 1 is empty!\n", "cube number 1 is empty!\n"},
      {"long comment lines", long_comment + "p cnf 2 1\n" + long_comment + "1 2 0\n", {{1, 2}}, 2, 0,
       "", ""},
  };
  for (Program prog : {Program::KEMVO, Program::LUNSK}) {
    ProgramGuard guard(prog);
    for (const ReadCase &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (prog == Program::LUNSK ? " (lunsk)" : " (kemvo)"));
      ScratchDir dir;
      const std::string path = dir.write("f.cnf", c.text);
      DNF F = {{9}};  // the reader appends
      // Starts at a value no header can give, so the case with 0 variables also proves that the
      // reader sets it.
      int nvars = -1;
      // These inputs let the reader return, so it can run inside the test process with stderr
      // captured. Inputs that make it exit go through read_in_child instead.
      testing::internal::CaptureStderr();
      const int ret = read_dimacs_file(path, F, nvars);
      const std::string err = testing::internal::GetCapturedStderr();
      // The clause put in beforehand must survive in front of the ones read.
      DNF expected = {{9}};
      expected.insert(expected.end(), c.expected.begin(), c.expected.end());
      EXPECT_EQ(F, expected);
      EXPECT_EQ(nvars, c.nvars);
      EXPECT_EQ(ret, c.ret);
      EXPECT_EQ(err, prog == Program::LUNSK ? c.lunsk_err : c.kemvo_err);
    }
  }
}

// One refused input. Either out or err holds the message, depending on the stream the reader uses
// for that fault; PATH in err stands for the file's real path, known only once the scratch folder
// exists.
struct ReadErrorCase {
  const char *name;
  std::string text;
  std::string out;  // kemvo's stdout; lunsk+ prints the failure report first
  std::string err;
  // The line number lunsk+ prints in its report header. It is part of the expected output and is
  // tied to the kind of fault, e.g. 56 for a malformed header and 121 for too many clauses.
  int lunsk_line;
  std::string lunsk_err;  // when it differs from kemvo's
};

// The program's reader on path, in a child: its output and status.
Outcome read_in_child(Program prog, const std::string &path) {
  return run_in_child([&] {
    // Set inside the child, so the parent goes on speaking as before and needs no guard.
    speak_as(prog);
    DNF F;
    int nvars = 0;
    read_dimacs_file(path, F, nvars);
  });
}

TEST(DimacsReader, RejectsBadInputWithMessageAndStatus) {
  // Far longer than a message may quote. The expected texts show the first 40 characters of the
  // token and then "...", which is why 39 digits follow the "-" or the "x" in the cases below.
  const std::string huge = std::string(60000, '9');
  // The texts with a NUL byte are built with an explicit length (16 and 18 bytes), because a
  // string made from the bare literal would end at the NUL and the case would test something else.
  // The accepted counts run from 0 to 1073741823, which is 2^30 - 1; the cases try -1, one above
  // the limit, and a number too long for 64 bits.
  const std::vector<ReadErrorCase> cases = {
      {"empty file", "", "eof is encountered\n", "", 41, ""},
      {"comments only", "c nothing\nc else", "eof is encountered\n", "", 41, ""},
      {"empty first line", "\np cnf 1 1\n1 0\n", "wrong format \n\n", "", 56, ""},
      {"other line before header", "1 2 0\np cnf 2 1\n", "wrong format 1 2 0\n\n", "", 56, ""},
      {"header missing a count", "p cnf 3\n", "wrong format p cnf 3\n\n", "", 56, ""},
      {"header of another kind", "p dnf 3 2\n", "wrong format p dnf 3 2\n\n", "", 56, ""},
      {"header count with junk", "p cnf 3 2x\n", "wrong format p cnf 3 2x\n\n", "", 56, ""},
      {"header lone sign", "p cnf - 2\n", "wrong format p cnf - 2\n\n", "", 56, ""},
      {"text after the counts, too many clauses", "p cnf 2 1 extra\n1 0\n2 0\n", "",
       "the seen number of cubes (2) exceeds the declared number of cubes (1)\n", 121, ""},
      {"a literal after the counts", "p cnf 2 1 7\n3 0\n", "",
       "the header line of PATH holds 7 after its two counts: each clause goes on the lines after the header\n",
       56, ""},
      {"a clause on the header line", "p cnf 2 1 extra -1 0\n", "",
       "the header line of PATH holds -1 after its two counts: each clause goes on the lines after the header\n",
       56, ""},
      {"negative count", "p cnf -1 2\n",
       "the counts of the header (-1 and 2) must lie between 0 and 1073741823\n", "", 63, ""},
      {"count above the limit", "p cnf 1073741824 1\n",
       "the counts of the header (1073741824 and 1) must lie between 0 and 1073741823\n", "", 63, ""},
      {"count beyond 64 bits", "p cnf 1 99999999999999999999\n",
       "the counts of the header (1 and 99999999999999999999) must lie between 0 and 1073741823\n",
       "", 63, ""},
      {"literal beyond nvars", "p cnf 2 1\n1 -3 0\n", "",
       "variable index (-3) exceeds the declared number of variables (2)\n", 107,
       "variable number (-3) exceeds the declared number of variables (2)\n"},
      {"more clauses than declared", "p cnf 5 1\n1 0\n2 0\n", "",
       "the seen number of cubes (2) exceeds the declared number of cubes (1)\n", 121, ""},
      {"junk token", "p cnf 2 2\n1 0\n2 x 0\n", "",
       "wrong format in cube number 2: x is not an integer\n", 94, ""},
      {"comment marker inside a line", "p cnf 2 1\n1 c 0\n", "",
       "wrong format in cube number 1: c is not an integer\n", 94, ""},
      {"lone minus", "p cnf 2 1\n1 - 0\n", "", "wrong format in cube number 1: - is not an integer\n",
       94, ""},
      {"trailing percent line", "p cnf 2 1\n1 0\n%\n0\n", "",
       "wrong format in cube number 2: % is not an integer\n", 94, ""},
      {"literal beyond 32 bits", "p cnf 2 1\n2147483648 0\n", "",
       "literal 2147483648 of cube number 1 is out of range\n", 88, ""},
      {"over-long literal", "p cnf 2 1\n-" + huge + " 0\n", "",
       "literal -" + huge.substr(0, 39) + "... of cube number 1 is out of range\n", 88, ""},
      {"over-long junk", "p cnf 2 1\nx" + huge + " 0\n", "",
       "wrong format in cube number 1: x" + huge.substr(0, 39) + "... is not an integer\n", 94, ""},
      {"a NUL byte", std::string("p cnf 2 1\n1 \0 0\n", 16), "", "a NUL byte: this is not a text file\n", 94, ""},
      {"a NUL byte in a comment", std::string("c \0\np cnf 2 1\n1 0\n", 18), "",
       "a NUL byte: this is not a text file\n", 94, ""},
  };
  for (Program prog : {Program::KEMVO, Program::LUNSK}) {
    for (const ReadErrorCase &c : cases) {
      const bool lunsk = prog == Program::LUNSK;
      SCOPED_TRACE(std::string(c.name) + (lunsk ? " (lunsk)" : " (kemvo)"));
      ScratchDir dir;
      const std::string path = dir.write("f.cnf", c.text);
      const Outcome o = read_in_child(prog, path);
      // The failure status depends on the program alone, not on the kind of fault.
      EXPECT_EQ(o.status, lunsk ? 100 : 1);
      // For lunsk+ the report header goes to stdout even when the message itself goes to stderr,
      // so stdout is never empty there.
      EXPECT_EQ(o.out, lunsk ? report_header("r1ead_dimacs", c.lunsk_line) + c.out : c.out);
      // An empty lunsk_err means both programs word the fault alike, so kemvo's text is used for
      // both.
      EXPECT_EQ(o.err, replace_all(lunsk && !c.lunsk_err.empty() ? c.lunsk_err : c.err, "PATH", path));
    }
  }
}

// CR, CRLF and LF line ends read alike; a file with fewer clauses than its
// header declares (a CR-only file once read as none) is refused by the
// strict reader and taken by the solvers' own.
TEST(DimacsReader, LineEndsReadAlikeAndTheClauseCountIsChecked) {
  // The formula each row must give, whatever its line ends. The always-true clause "2 -2 0" is
  // missing from it and still counts for the strict reader: two clauses kept and one dropped match
  // the declared 3. Without such a line the count is 2 against 3, and the file is refused.
  const DNF two = {{1, 2}, {-1, 2}};
  const struct {
    const char *name;
    std::string text;
    DNF F;          // what every reader gives, or the solvers' readers alone
    bool strict_ok;  // the strict reader accepts it
  } cases[] = {
      {"LF", "c x\np cnf 2 2\n1 2 0\n-1 2 0\n", two, true},
      {"CR", "c x\rp cnf 2 2\r1 2 0\r-1 2 0\r", two, true},
      {"CRLF", "c x\r\np cnf 2 2\r\n1 2 0\r\n-1 2 0\r\n", two, true},
      {"CR with a comment among the clauses", "p cnf 2 2\r1 2 0\rc 3 0\r-1 2 0", two, true},
      {"an always-true clause counts", "p cnf 2 3\n1 2 0\n2 -2 0\n-1 2 0\n", two, true},
      {"fewer clauses than declared", "p cnf 2 3\n1 2 0\n-1 2 0\n", two, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.write("f.cnf", c.text);
    for (Program prog : {Program::KEMVO, Program::LUNSK}) {
      ProgramGuard guard(prog);
      DNF F;
      int nvars = 0;
      // Captured only to keep the message about the always-true clause out of the test log; its
      // wording is checked in the tests above.
      testing::internal::CaptureStderr();
      read_dimacs_file(path, F, nvars);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(F, c.F);
      EXPECT_EQ(nvars, 2);
    }
    // The strict reader runs as SOLVE, whose messages speak of clauses where the other two say
    // cubes. It reports by its return value and err instead of exiting, so no child is needed.
    ProgramGuard guard(Program::SOLVE);
    DNF F;
    int nvars = 0;
    bool clean = true;
    ReadError err;
    EXPECT_EQ(parse_dimacs_file(path, F, nvars, clean, err, {}), c.strict_ok);
    if (c.strict_ok) {
      EXPECT_EQ(F, c.F);
    } else {
      EXPECT_EQ(err.message(), "the header of " + path + " declares 3 clauses, but the file holds 2");
    }
  }
}

// A folder where a file is read opens, but reads as an error: every reader
// names it instead of taking it for an empty file.
TEST(DimacsReader, AFolderIsNoFile) {
  ScratchDir dir;
  // Joining an empty name gives the folder itself with a trailing separator, and the messages must
  // repeat that spelling.
  const std::string folder = dir.path("");
  DNF F;
  int nvars = 0;
  bool clean = true;
  std::vector<int> nums;
  ReadError err;
  EXPECT_FALSE(parse_dimacs_file(folder, F, nvars, clean, err, {}));
  EXPECT_EQ(err.message(), "cannot open file " + folder + ": Is a directory");
  EXPECT_FALSE(parse_numbers_file(folder, nums, err));
  EXPECT_EQ(err.message(), "cannot open file " + folder + ": Is a directory");
  // The solvers' own reader ends the process on this fault, so it runs in a child, unlike the two
  // parse functions above that return false.
  const Outcome o = read_in_child(Program::KEMVO, folder);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "cannot open file " + folder + ": Is a directory\n");
}

// A last clause without its 0 was once dropped silently, which changes the
// formula; every program now stops on it, naming the file and the clause.
TEST(DimacsReader, RejectsALastClauseWithoutItsZero) {
  // The third field is the number of the unfinished clause as the message must give it. It counts
  // from 1, so "1 0" followed by "-1 2" names clause 2. A newline or a comment after the literals
  // does not end the clause.
  const struct {
    const char *name, *text, *cube;
  } cases[] = {
      {"literals at the end", "p cnf 2 2\n1 0\n-1 2", "2"},
      {"newline after them", "p cnf 2 2\n1 0\n-1 2\n", "2"},
      {"comment after them", "p cnf 2 2\n1 0\n-1 2\nc end\n", "2"},
      {"the only clause", "p cnf 1 1\n1", "1"},
  };
  for (Program prog : {Program::KEMVO, Program::LUNSK, Program::SOLVE}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(prog)));
      ScratchDir dir;
      const std::string path = dir.write("f.cnf", c.text);
      const Outcome o = read_in_child(prog, path);
      // One sentence serves the three programs; just the noun changes, "clause" for SOLVE and
      // "cube" for the others.
      const std::string message = std::string("the last clause (") + (prog == Program::SOLVE ? "clause" : "cube") +
                                  " number " + c.cube + ") of " + path + " is not ended by 0\n";
      // Each program has its own status for bad input: 100 for lunsk+, 3 for SOLVE and 1 for
      // kemvo.
      EXPECT_EQ(o.status, prog == Program::LUNSK ? 100 : prog == Program::SOLVE ? 3 : 1);
      EXPECT_EQ(o.out, prog == Program::LUNSK ? report_header("r1ead_dimacs", 121) : "");
      EXPECT_EQ(o.err, message);
    }
  }
}

// Everything one call of parse_qdimacs gives back, so that the two tests below can check a success
// and a refusal through the same helper. ok stays false if the file could not be opened.
struct QdimacsRead {
  bool ok = false;
  DNF F;
  int nvars = 0;
  std::vector<int> free_vars;
  ReadError err;
};

// The text read as the file f.qdimacs.
QdimacsRead read_qdimacs_text(const std::string &text) {
  QdimacsRead r;
  ScratchDir dir;
  FILE *fp = fopen(dir.write("f.qdimacs", text).c_str(), "r");
  // Not an ASSERT_, because the fatal macros need a function returning void and this one returns
  // the result.
  if (fp == nullptr) ADD_FAILURE() << "cannot open f.qdimacs";
  // The plain name is passed instead of the scratch path, so the expected messages do not depend
  // on where the folder lies.
  if (fp != nullptr) r.ok = parse_qdimacs(fp, "f.qdimacs", r.F, r.nvars, r.free_vars, r.err, {});
  return r;
}

// A variable is free if it stands in an outer a block, or if it occurs in a clause without being
// quantified. In the second case 4 is free through its a line and 3 through the clause, while 2
// appears in neither and is left out although the header declares 4 variables. The list is
// expected in ascending order.
TEST(QdimacsReader, ReadsThePrefixAsQuantifiedAndFreeVariables) {
  const struct {
    const char *name, *text;
    DNF F;
    std::vector<int> free_vars;
  } cases[] = {
      {"e block", "c x\np cnf 4 2\ne 1 2 0\n1 3 0\n-2 4 0\n", {{1, 3}, {-2, 4}}, {3, 4}},
      {"outer a block is free", "p cnf 4 1\na 4 0\ne 1 0\n1 3 0\n", {{1, 3}}, {3, 4}},
      {"blocks of one kind merge", "p cnf 3 1\ne 1 0\ne 2 0\n1 2 3 0\n", {{1, 2, 3}}, {3}},
      {"no prefix: all free", "p cnf 2 1\n1 -2 0\n", {{1, -2}}, {1, 2}},
      {"comment among the prefix", "p cnf 2 1\ne 1 0\nc note\n  1 2 0\n", {{1, 2}}, {2}},
      {"always-true clause dropped", "p cnf 2 2\ne 1 0\n1 -1 0\n2 0\n", {{2}}, {2}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QdimacsRead r = read_qdimacs_text(c.text);
    EXPECT_TRUE(r.ok) << r.err.text;
    EXPECT_EQ(r.F, c.F);
    EXPECT_EQ(r.free_vars, c.free_vars);
  }
}

// The accepted prefix is at most one a block followed by an e block, after neighbouring blocks of
// one kind are merged. Any a block inside an e block is refused, and the message spells the
// pattern found, such as "ea" or "aea".
TEST(QdimacsReader, RejectsWhatItCannotRepresent) {
  const struct {
    const char *text, *message;
  } cases[] = {
      {"p cnf 3 1\ne 1 0\na 2 0\n1 2 0\n", "alternates as ea"},
      {"p cnf 3 1\na 1 0\ne 2 0\na 3 0\n1 2 0\n", "alternates as aea"},
      {"p cnf 3 1\ne 1 2\n1 2 0\n", "the e line of f.qdimacs is not ended by 0"},
      {"p cnf 3 1\ne 4 0\n1 2 0\n", "variable 4 of the e line of f.qdimacs is not one of"},
      {"p cnf 3 1\ne 1 0\na 1 0\n1 2 0\n", "variable 1 is quantified twice"},
      {"p cnf 3 1\ne 1 0\n1 2", "the last clause (cube number 1) of f.qdimacs is not ended by 0"},
      {"p cnf 3 1\ne 1 x 0\n1 2 0\n", "wrong format e 1 x 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const QdimacsRead r = read_qdimacs_text(c.text);
    EXPECT_FALSE(r.ok);
    // Looks for a fragment, since several of these messages go on after the part given in the
    // table.
    EXPECT_NE(r.err.text.find(c.message), std::string::npos) << r.err.text;
  }
}

TEST(DimacsReader, ReaderClosesTheFileItWasGiven) {
  ScratchDir dir;
  const std::string path = dir.write("f.cnf", "p cnf 1 1\n1 0\n");
  FILE *fp = fopen(path.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  DNF F;
  int nvars = 0;
  // The stream is handed over here and not touched afterwards; closing it a second time would be
  // undefined behaviour. Compare read_number, which leaves its stream open for the caller to go on
  // reading and to close.
  EXPECT_EQ(read_dimacs1(fp, F, nvars), 0);
  EXPECT_EQ(F, DNF({{1}}));
  EXPECT_EQ(nvars, 1);
}

TEST(InputFiles, UnopenableFileIsReported) {
  ScratchDir dir;
  const std::string path = dir.path("missing.txt");
  // Both readers are wrapped as calls without arguments, so the same checks run on each. The lists
  // and formulas they fill are locals, as nothing is read when the open fails.
  const std::vector<std::pair<const char *, std::function<void()>>> readers = {
      {"formula", [&] {
         DNF F;
         int n = 0;
         read_dimacs_file(path, F, n);
       }},
      {"number list", [&] {
         std::vector<int> v;
         read_numbers(path, v);
       }},
  };
  for (const auto &r : readers) {
    SCOPED_TRACE(r.first);
    // No speak_as here: the child inherits KEMVO, the setting the guards leave behind.
    const Outcome k = run_in_child([&] { r.second(); });
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(k.out, "cannot open file " + path + "\n");
    const Outcome l = run_in_child([&] {
      speak_as(Program::LUNSK);
      r.second();
    });
    EXPECT_EQ(l.status, 100);
    EXPECT_EQ(l.out, report_header("r1ead_dimacs", 27) + "cannot open file " + path + "\n");
  }
}

// ---------------------------------------------------------------- number lists

TEST(NumberList, ReadsSignedNumbersBetweenBlanksAndNewlines) {
  // Blanks, LF, CR and CRLF all separate numbers, in runs of whatever length, and a file without
  // numbers is an empty list and no error. A leading sign and leading zeros are taken, and both
  // ends of the 32-bit range must get through.
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"3 5\n\n7", {3, 5, 7}},
      {"", {}},
      {"\n\n  \n", {}},
      {"  3   5  \n\n 7 \n", {3, 5, 7}},
      {"+4 -2\n0\n", {4, -2, 0}},
      {"-2147483648 2147483647", {-2147483648, 2147483647}},
      {"00012", {12}},
      {"3\r\n5\r7", {3, 5, 7}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("text: " + c.first);
    ScratchDir dir;
    std::vector<int> nums = {99};  // the reader appends
    read_numbers(dir.write("f.txt", c.first), nums);
    std::vector<int> expected = {99};
    expected.insert(expected.end(), c.second.begin(), c.second.end());
    EXPECT_EQ(nums, expected);
  }
}

// Two kinds of fault with their own report lines: 150 for a character that cannot be part of a
// list, 162 for a token of digits and signs that is no number or does not fit an int. A tab is
// refused here (code 9), although the formula reader takes one between literals.
TEST(NumberList, RejectsBadTokens) {
  const std::string huge = std::string(60000, '1');
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"3\t5\n", "wrong character (code 9) in file <path>\n", 150},
      {"3,5", "wrong character (code 44) in file <path>\n", 150},
      {"1 2 x", "wrong character (code 120) in file <path>\n", 150},
      {"-", "wrong number - in file <path>\n", 162},
      {"4 +\n", "wrong number + in file <path>\n", 162},
      {"3-4", "wrong number 3-4 in file <path>\n", 162},
      {"--1", "wrong number --1 in file <path>\n", 162},
      {"2147483648", "number 2147483648 in file <path> is out of range\n", 162},
      {huge + "\n", "number " + huge.substr(0, 40) + "... in file <path> is out of range\n", 162},
  };
  for (Program prog : {Program::KEMVO, Program::LUNSK}) {
    for (const auto &[text, message, line] : cases) {
      const bool lunsk = prog == Program::LUNSK;
      SCOPED_TRACE("text: " + text.substr(0, 20) + (lunsk ? " (lunsk)" : " (kemvo)"));
      ScratchDir dir;
      const std::string path = dir.write("f.clauses", text);
      const Outcome o = run_in_child([&] {
        speak_as(prog);
        std::vector<int> nums;
        read_numbers(path, nums);
      });
      const std::string expected = replace_all(message, "<path>", path);
      EXPECT_EQ(o.status, lunsk ? 100 : 1);
      EXPECT_EQ(o.out, lunsk ? report_header("r1ead_dimacs", line) + expected : expected);
    }
  }
}

// The codes expected from read_number are 0 for end of file with nothing read, 1 for a number
// followed by a separator, 2 for a separator with no number before it, and 3 for a number ended by
// the end of the file.
TEST(NumberList, ReadNumberReportsHowTheTokenEnded) {
  struct Case {
    std::string text;
    int ret;
    int num;
    int next;  // the character left for the next call
  };
  const std::vector<Case> cases = {
      {"", 0, 0, EOF}, {"\n5", 2, 0, '5'}, {" 5", 2, 0, '5'},
      {"-17\n8", 1, -17, '8'}, {"42 8", 1, 42, '8'}, {"+6", 3, 6, EOF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("text: " + c.text);
    ScratchDir dir;
    FILE *fp = fopen(dir.write("f.txt", c.text).c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // A value that occurs in no case, so the rows expecting 0 show that num is set even when no
    // number was found.
    int num = 12345;
    EXPECT_EQ(read_number(fp, num, "f.txt"), c.ret);
    EXPECT_EQ(num, c.num);
    // Proves that exactly one separator is consumed: after "-17" and its newline the next
    // character is '8', and after a lone blank it is '5'.
    EXPECT_EQ(getc(fp), c.next);
    fclose(fp);
  }
}

// Commas are skipped wherever they stand, even with no digit near them. The bounds come in pairs:
// the largest 64-bit value passes and the next one fails, and 99 zeros pass while 100 fail, so the
// length of the text is limited as well as its value.
TEST(OptionNumber, AcceptsDigitsAndCommasOnly) {
  const std::vector<std::tuple<std::string, bool, long long>> cases = {
      {"2,500", true, 2500},
      {"1,000,000", true, 1000000},
      {"0", true, 0},
      {",7,", true, 7},
      {"9223372036854775807", true, 9223372036854775807LL},
      {std::string(99, '0'), true, 0},
      {"9223372036854775808", false, 0},
      {std::string(100, '0'), false, 0},
      {"12a", false, 0},
      {"-3", false, 0},
      {"+3", false, 0},
      {"", true, 0},  // no digits convert to 0
      {",,", true, 0},
      {"1 000", false, 0},
  };
  for (const auto &[text, ok, value] : cases) {
    SCOPED_TRACE("text: " + text);
    // Starts at the opposite of the expected answer, so the check fails if the function leaves the
    // flag alone.
    bool got_ok = !ok;
    const long long got = read_int_num(text.c_str(), got_ok);
    EXPECT_EQ(got_ok, ok);
    // The returned number is compared on success only; callers have to look at the flag first.
    if (ok) {
      EXPECT_EQ(got, value);
    }
  }
}

// ---------------------------------------------------------------- writers

TEST(DimacsWriter, WritesHeaderAndClauses) {
  // No clauses and one empty clause mean opposite things, true and false, and must stay
  // distinguishable: the first writes just the header, the second a line holding only 0. The
  // header's 4 is the count passed in, not the largest variable used.
  const std::vector<std::tuple<const char *, DNF, std::string>> cases = {
      {"empty result", {}, "p cnf 4 0\n"},
      {"only the empty clause", {{}}, "p cnf 4 1\n0\n"},
      {"clauses", {{1, -2}, {}, {-4}}, "p cnf 4 3\n1 -2 0\n0\n-4 0\n"},
  };
  for (const auto &[name, F, text] : cases) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::string path = dir.path("r.cnf");
    ASSERT_TRUE(print_dnf(F, path, 4));
    EXPECT_EQ(slurp(path), text);
  }
}

// Writing and reading must keep the order of clauses and of literals, and the count of 5 must
// survive although no clause goes beyond variable 3.
TEST(DimacsWriter, WrittenFormulaReadsBack) {
  const DNF F = {{3, -1}, {2}, {-3, 1, 2}};
  ScratchDir dir;
  const std::string path = dir.path("r.cnf");
  ASSERT_TRUE(print_dnf(F, path, 5));
  DNF G;
  int nvars = 0;
  EXPECT_EQ(read_dimacs_file(path, G, nvars), 0);
  EXPECT_EQ(G, F);
  EXPECT_EQ(nvars, 5);
}

// The one-argument print_dnf has no variable count to go by, so its header uses the largest
// variable in either sign: {1, -7} and {3} give 7. Empty clauses add to the clause count but not
// to this maximum, and an empty formula gives 0.
TEST(DimacsWriter, ConsoleFormHeaderCountsLargestVariable) {
  const std::vector<std::tuple<DNF, int, std::string>> cases = {
      {{}, 0, "p cnf 0 0\n"},
      {{{1, -7}, {3}}, 7, "p cnf 7 2\n1 -7 0\n3 0\n"},
      {{{-12}, {}}, 12, "p cnf 12 2\n-12 0\n0\n"},
  };
  for (const auto &[F, max_var, text] : cases) {
    EXPECT_EQ(find_max_var(F), max_var);
    testing::internal::CaptureStdout();
    print_dnf(F);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  }
}

TEST(ResultFiles, FailedWritesAreReported) {
  ScratchDir dir;
  const std::string no_dir = dir.path("no/such/dir/r.cnf");
  const DNF F = {{1, 2}};
  // The parent folders do not exist, so here the open itself fails; the limited child below covers
  // failure after a successful open.
  EXPECT_FALSE(print_dnf(F, no_dir, 2));
  EXPECT_FALSE(write_array_file(no_dir, {1}));
  // A file-size limit lets the open succeed and makes the writing fail; the
  // child reports through its exit status, and no file is left in place.
  const std::string limited = dir.path("limited.cnf");
  // 4096 clauses of 8 bytes each ("1 2 3 0" and a newline) make 32 KB, far above the 16 bytes
  // allowed below.
  const DNF big(4096, CUBE{1, 2, 3});
  const pid_t pid = fork();
  if (pid == 0) {
    // By default SIGXFSZ would kill the child at the limit. Ignored, it turns into a failed write,
    // which is the error path under test. Setting it in a child keeps the limit away from the test
    // process, where lowering the hard limit could not simply be undone.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {16, 16};
    setrlimit(RLIMIT_FSIZE, &rl);
    const bool dnf_ok = print_dnf(big, limited, 3);
    const bool array_ok = write_array_file(limited, std::vector<int>(4096, 7));
    // Status 0 needs both writers to report failure; one of them claiming success gives 1.
    _exit(!dnf_ok && !array_ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(limited));
}

// Polls dir until a file whose name starts with prefix appears; false if the
// child pid ends first.
bool wait_for_file(const std::string &dir, const std::string &prefix, pid_t pid, int &wstatus) {
  // Polling has no time limit of its own: it ends when the file shows up or when the child is
  // gone.
  for (;;) {
    for (const auto &e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
    // WNOHANG makes this a mere look. When it does find the child ended, it also reaps it and
    // fills wstatus, so after a false result the caller must not wait for that pid again.
    if (waitpid(pid, &wstatus, WNOHANG) == pid) return false;
    usleep(100);
  }
}

// A run ended by one of these signals while a result is being written
// removes the temporary file and still ends by the signal; a signal the
// process ignores stays ignored.
TEST(ResultFiles, EndingSignalWhileWritingLeavesNoTemporaryFile) {
  // Large enough that the writing lasts far longer than the polling.
  const DNF big(1, CUBE(4000000, -1234567));
  const std::vector<int> big_array(4000000, 1234567);
  // Each row picks the signal, the writer under test (the array writer or the formula writer) and
  // whether the child ignores the signal before it starts writing.
  struct Case {
    int sig;
    bool array;
    bool ignored;
  };
  const Case cases[] = {{SIGTERM, false, false}, {SIGINT, false, false}, {SIGXCPU, false, false},
                        {SIGTERM, true, false},  {SIGXCPU, true, false}, {SIGTERM, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.array ? ", array file" : ", formula") +
                 (c.ignored ? ", ignored" : ""));
    ScratchDir dir;
    const std::string path = dir.path("r.cnf");
    const pid_t pid = fork();
    if (pid == 0) {
      // The default action of SIGXCPU dumps core; a limit of 0 keeps the child from leaving a core
      // file of its large memory.
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (c.ignored) signal(c.sig, SIG_IGN);
      const bool ok = c.array ? write_array_file(path, big_array) : print_dnf(big, path, 1234567);
      _exit(ok ? 0 : 1);
    }
    int wstatus = 0;
    // The trailing dot matters: the temporary name starts with "r.cnf.", so the finished r.cnf
    // does not match and the signal is sent only once a temporary file has been seen.
    ASSERT_TRUE(wait_for_file(dir.path(""), "r.cnf.", pid, wstatus)) << "the child ended before writing";
    kill(pid, c.sig);
    waitpid(pid, &wstatus, 0);
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(dir.path(""))) left.push_back(e.path().filename().string());
    if (c.ignored) {
      // An ignored signal must not disturb the writing: the child succeeds, and the temporary file
      // has given way to the final name alone.
      EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
      EXPECT_EQ(left, std::vector<std::string>{"r.cnf"});
      // "p cnf 1234567 1\n", the literals with blanks between them, " 0\n".
      EXPECT_EQ(fs::file_size(path), 16u + 4000000u * 9 - 1 + 3);
    } else {
      // The process must die by the signal itself and not exit with a code, so that whoever
      // started it still sees the true cause.
      EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == c.sig) << "status " << wstatus;
      // The message is evaluated only when the check fails, so front() is never called on an empty
      // list.
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

// An empty array still gives a line, a bare newline, and reading that back gives an empty list
// again. The round trip ties write_array_file to read_numbers.
TEST(ArrayFile, WritesBlankSeparatedLine) {
  const std::vector<std::pair<std::vector<int>, std::string>> cases = {
      {{}, "\n"},
      {{0}, "0\n"},
      {{3, -1, 12}, "3 -1 12\n"},
  };
  for (const auto &[A, text] : cases) {
    ScratchDir dir;
    const std::string path = dir.path("r.txt");
    ASSERT_TRUE(write_array_file(path, A));
    EXPECT_EQ(slurp(path), text);
    std::vector<int> back;
    read_numbers(path, back);
    EXPECT_EQ(back, A);
  }
}

// Blanks go between elements with none at the end, so text can follow directly, as the '|' after
// the deque shows. The stream operator and print_int_list must agree on this form.
TEST(ListPrinters, ElementsSeparatedBySingleBlanks) {
  const std::vector<std::pair<std::vector<int>, std::string>> cases = {
      {{}, ""}, {{5}, "5"}, {{1, -2, 30}, "1 -2 30"}};
  for (const auto &[v, text] : cases) {
    std::ostringstream os;
    os << v;
    EXPECT_EQ(os.str(), text);
    testing::internal::CaptureStdout();
    print_int_list(v);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  }
  std::ostringstream os;
  os << std::deque<int>{4, -1} << '|' << std::deque<int>{};
  EXPECT_EQ(os.str(), "4 -1 |");
}

// ---------------------------------------------------------------- console

TEST(Console, CountersPrintWithThousandsSeparators) {
  // %m is this printer's own conversion, a 64-bit counter with commas; in the C library's printf
  // of some platforms the same letters print an error text. The cases sit around the places where
  // a comma or an inner zero appears, as in 999, 1,000 and 1,000,005.
  const std::vector<std::tuple<const char *, std::vector<int64_t>, std::string>> cases = {
      {"gcount = %m\n", {1234567}, "gcount = 1,234,567\n"},
      {"%m", {0}, "0"},
      {"%m", {999}, "999"},
      {"%m", {1000}, "1,000"},
      {"%m", {1000005}, "1,000,005"},
      {"%m", {3000000000LL}, "3,000,000,000"},
      {"%m", {INT64_MAX}, "9,223,372,036,854,775,807"},
      {"a %m (%m) b\n", {1, 20000}, "a 1 (20,000) b\n"},
      {"no conversion\n", {}, "no conversion\n"},
  };
  for (const auto &[fmt, vals, text] : cases) {
    SCOPED_TRACE(text);
    testing::internal::CaptureStdout();
    my_printf_values(fmt, vals.data(), static_cast<int>(vals.size()));
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  }
  // The template widens every argument to 64 bits.
  testing::internal::CaptureStdout();
  // The last two values do not fit a signed 32-bit int. Had the unsigned one passed through int,
  // it would print as -294,967,296.
  my_printf("%m %m %m\n", 7, 3000000000LL, static_cast<unsigned>(4000000000U));
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "7 3,000,000,000 4,000,000,000\n");
}

// A format may hold no conversion but %m. A '%' at the very end is caught too, since the character
// after it is the terminating zero. EXPECT_DEATH runs the statement in a child and matches the
// text against its stderr.
TEST(ConsoleDeath, OnlyTheCounterConversionIsAllowed) {
  EXPECT_DEATH(my_printf("%d\n", 5), "spec == 'm'");
  EXPECT_DEATH(my_printf("100%"), "spec == 'm'");
}

TEST(Console, FailureReportPrintsHeaderDetailsAndExits) {
  for (Program prog : {Program::KEMVO, Program::LUNSK}) {
    const Outcome o = run_in_child([&] {
      speak_as(prog);
      // Changed in the child only, so the bare report further down still shows gcount = 0. The
      // value needs more than 32 bits and is printed here without commas.
      gcount = 3000000000LL;
      failure_report("x1src", 17, [] { printf("detail %d\n", 5); });
    });
    EXPECT_EQ(o.status, prog == Program::LUNSK ? 100 : 1);
    EXPECT_EQ(o.out, "x1src, line 17, assertion failure\ngcount = 3000000000\ndetail 5\n");
    EXPECT_EQ(o.err, "");
  }
  // Without a details callback the report ends after the header lines, and the process still
  // exits.
  const Outcome bare = run_in_child([] { failure_report("y2src", 4); });
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.out, "y2src, line 4, assertion failure\ngcount = 0\n");
}

TEST(Console, RuntimeGrowsWithWork) {
  double user0 = -1, sys0 = -1;
  get_runtime(user0, sys0);
  EXPECT_GE(user0, 0.0);
  EXPECT_GE(sys0, 0.0);
  double user1 = user0, sys1 = sys0;
  // The loop ends as soon as the clock moves; the deadline keeps a machine that gives the test no
  // CPU time from hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // volatile keeps the compiler from dropping the loop, which would leave no user time to measure.
  volatile uint64_t sink = 0;
  while (user1 <= user0 && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 1000000; ++i) sink = sink + i;
    get_runtime(user1, sys1);
  }
  EXPECT_GT(user1, user0);
  // Only "not smaller" is asked of the system time, because the busy loop does its work in user
  // mode.
  EXPECT_GE(sys1, sys0);
}

// The search asks about its time limit every 256 steps; the answer may skip
// the system call, but never past a limit the CPU time has crossed.
TEST(Console, UserTimeAboveAnswersLikeTheClock) {
  EXPECT_FALSE(user_time_above(1e6));
  // A limit below zero is passed even by a process that has used no measurable time.
  EXPECT_TRUE(user_time_above(-1));
  double user0 = 0, sys0 = 0;
  get_runtime(user0, sys0);
  EXPECT_FALSE(user_time_above(1e6));  // the shortcut's base is now
  double user = user0, sys = sys0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  volatile uint64_t sink = 0;
  // Burns at least 0.05 s of user time, so that a limit can be placed between the base and now.
  // With user0 = 1.00 the loop ends at 1.05 or later, and the limit 1.02 below must be reported as
  // crossed although the last answer was no.
  while (user < user0 + 0.05 && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 1000000; ++i) sink = sink + i;
    get_runtime(user, sys);
  }
  // If the time did not pass, the checks below would prove nothing, so the test stops here.
  ASSERT_GE(user, user0 + 0.05);
  EXPECT_TRUE(user_time_above(user0 + 0.02));  // crossed since the base was read
  EXPECT_FALSE(user_time_above(user + 100));
}

// ---------------------------------------------------------------- marker table

TEST(MarkerTable, NewGenerationForgetsMarks) {
  // An element is marked when its stamp equals the current marker. Moving the marker on therefore
  // forgets all marks at once without touching the stamps.
  hsh_tbl t;
  t.init(5);
  EXPECT_EQ(t.marker, 1);
  EXPECT_EQ(t.size(), 5);
  EXPECT_FALSE(t.in_use);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(t.marked(i));
  t.change_marker();
  t.mark(2);
  EXPECT_TRUE(t.marked(2));
  EXPECT_FALSE(t.marked(3));
  t.add_elem();  // a new element starts marked in the open generation
  EXPECT_EQ(t.size(), 6);
  EXPECT_TRUE(t.marked(5));
  t.change_marker();
  EXPECT_FALSE(t.marked(2));
  EXPECT_FALSE(t.marked(5));
  t.mark(0);
  // clean sets the marker back to 1, so it has to clear the stamps as well; a stamp left from an
  // earlier generation could otherwise match again. The size is kept.
  t.clean();
  EXPECT_EQ(t.marker, 1);
  EXPECT_EQ(t.size(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(t.marked(i));
}

TEST(MarkerTable, WrapAroundClearsEveryStamp) {
  hsh_tbl t;
  t.init(3);
  t.mark(0);  // stamp 1: must not reappear when the marker wraps to 1
  // The marker starts at 1, so 999,999 steps bring it to 1,000,000, the last value before the
  // wrap. The change after that gives 1 again.
  for (int i = 0; i < 999999; ++i) t.change_marker();
  EXPECT_EQ(t.marker, 1000000);
  t.mark(1);
  EXPECT_TRUE(t.marked(1));
  t.change_marker();
  EXPECT_EQ(t.marker, 1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(t.marked(i)) << i;
  // The stamps themselves must be zero, not merely different from the marker, or they would match
  // in a later generation.
  EXPECT_EQ(t.Marks, std::vector<int>({0, 0, 0}));
}

TEST(MarkerTable, UseFlagFollowsTheProtocol) {
  hsh_tbl t;
  t.init(2);
  // The order a user of the table keeps: open a generation, claim the table, mark, release it. The
  // second round shows that a released table can be claimed again.
  t.change_marker();
  t.started_using();
  EXPECT_TRUE(t.in_use);
  t.done_using();
  EXPECT_FALSE(t.in_use);
  t.change_marker();
  t.started_using();
  t.done_using();
}

TEST(MarkerTableDeath, NestedUseIsCaught) {
  hsh_tbl t;
  t.init(2);
  // The flag stays set for both checks, as each death test runs in a child. While one user holds
  // the table, a new generation would wipe its marks and a second claim would mix them with its
  // own.
  t.started_using();
  EXPECT_DEATH(t.change_marker(), "!in_use");
  EXPECT_DEATH(t.started_using(), "in_use == false");
}

// ---------------------------------------------------------------- cube helpers

TEST(CubeHelpers, AddArrayAppendsInOrder) {
  std::vector<int> A = {1, 2};
  add_array(A, {});
  add_array(A, {5, -3, 5});
  EXPECT_EQ(A, std::vector<int>({1, 2, 5, -3, 5}));
}

TEST(CubeHelpers, RemoveLitKeepsTheOrderOfTheRest) {
  const std::vector<std::tuple<CUBE, int, CUBE>> cases = {
      {{4, -2, 7}, 4, {-2, 7}},
      {{4, -2, 7}, -2, {4, 7}},
      {{4, -2, 7}, 7, {4, -2}},
      {{-1}, -1, {}},
  };
  // Copied by value, since remove_lit changes the cube in place and the table is const.
  for (auto [C, l, expected] : cases) {
    remove_lit(C, l, 172);
    EXPECT_EQ(C, expected);
  }
}

TEST(CubeHelpers, RemoveLitOfMissingLiteralIsReported) {
  // The cube holds -2 but not 2: the sign counts, and a missing literal ends the program instead
  // of being ignored. The line number comes from engine_texts(), read after speak_as, so it is 172
  // for kemvo and 195 for lunsk+.
  const auto call = [] {
    CUBE C = {1, -2, 3};
    remove_lit(C, 2, engine_texts().lines.remove_lit);
  };
  const Outcome k = run_in_child(call);
  EXPECT_EQ(k.status, 1);
  EXPECT_EQ(k.out, report_header("g1en_cnfl_cube", 172) +
                       "remove_lit: assertion failure\n"
                       "explanation: cube E: 1 -2 3 does not contain literal 2\n");
  const Outcome l = run_in_child([&] {
    speak_as(Program::LUNSK);
    call();
  });
  EXPECT_EQ(l.status, 100);
  EXPECT_EQ(l.out, report_header("g1en_cnfl_cube", 195) +
                       "explanation: cube E: 1 -2 3 does not contain literal 2\n");
}

TEST(CubeHelpers, AddNewLitsSkipsMarkedVariablesOfEitherSign) {
  hash_table_lits.init(6);
  // The table is a global shared with other tests, so a fresh generation is opened before marking.
  // Variable v has the slot v - 1.
  hash_table_lits.change_marker();
  hash_table_lits.mark(2 - 1);  // variable 2 is already collected
  CUBE A = {8};
  // Going through {1, -2, 3, -5, 1} without 3: 1 is added and marked, -2 is skipped as variable 2
  // is marked, 3 is the literal left out, -5 is added, and the second 1 is now marked.
  add_new_lits(A, {1, -2, 3, -5, 1}, 3);
  EXPECT_EQ(A, CUBE({8, 1, -5}));
  // The marks carry over between calls, so -1 and 5 are skipped although their signs differ from
  // those collected, and only 6 is new.
  add_new_lits(A, {-1, 4, 5, 6}, 4);
  EXPECT_EQ(A, CUBE({8, 1, -5, 6}));
  EXPECT_TRUE(hash_table_lits.marked(6 - 1));
  // The literal left out is not marked, so its variable can still be collected from another cube
  // later.
  EXPECT_FALSE(hash_table_lits.marked(3 - 1));
  EXPECT_FALSE(hash_table_lits.marked(4 - 1));
  // The literal to leave out must occur with its exact sign: {1, 2} holds 1 but not -1, and that
  // trips the assertion.
  EXPECT_DEATH(add_new_lits(A, {1, 2}, -1), "found");
}

// Appends to R and tells whether the literal was there. When it is absent, the whole cube is still
// copied and the answer is false, where add_new_lits would stop the program.
TEST(CubeHelpers, QuickResCopiesAllButTheLiteral) {
  const std::vector<std::tuple<CUBE, int, CUBE, bool>> cases = {
      {{1, -2, 3}, -2, {9, 1, 3}, true},
      {{1, -2, 3}, 2, {9, 1, -2, 3}, false},
      {{}, 1, {9}, false},
      {{4}, 4, {9}, true},
  };
  for (const auto &[C, l, expected, found] : cases) {
    CUBE R = {9};
    EXPECT_EQ(quick_res(R, C, l), found);
    EXPECT_EQ(R, expected);
  }
}

// The entry -1 means "deleted"; the rest closes up in place and keeps its order. 0 is a valid
// entry and stays.
TEST(CubeHelpers, RemoveMarkedElemsSqueezesOutMinusOnes) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
      {{-1, 3, -1, -1, 5, -1}, {3, 5}},
      {{-1}, {}},
      {{0, 2, -1}, {0, 2}},
  };
  for (auto [list, expected] : cases) {
    remove_marked_elems(list);
    EXPECT_EQ(list, expected);
  }
}

// The function may be called only if something was marked. A list without -1 trips the assertion,
// and so does an empty list; -2 does not count as a mark.
TEST(CubeHelpersDeath, RemoveMarkedElemsNeedsAMarkedEntry) {
  std::vector<int> plain = {1, -2, 3};
  std::vector<int> empty;
  EXPECT_DEATH(remove_marked_elems(plain), "shift > 0");
  EXPECT_DEATH(remove_marked_elems(empty), "shift > 0");
}

TEST(CubeHelpers, AddUnmarkedCubesTakesEachIndexOnce) {
  hash_table_cubes.init(5);
  hash_table_cubes.change_marker();
  hash_table_cubes.mark(1);
  std::vector<int> A = {4};
  // Of {3, 1, 3, 0} the 1 is already marked and the second 3 was marked by the first, leaving 3
  // and 0. The next call then skips 0 and adds 2. Only the marks decide, not what A already holds.
  add_unmarked_cubes(A, {3, 1, 3, 0});
  add_unmarked_cubes(A, {0, 2});
  EXPECT_EQ(A, std::vector<int>({4, 3, 0, 2}));
}

// Slot v - 1 of N lists the cubes holding -v, and of P those holding v. Variable 2 occurs negated
// in cube 0 and plain in cubes 1 and 2, hence {0} and {1, 2}. Both tables are sized to the number
// of variables beforehand, and the empty cube 3 appears in neither.
TEST(CubeHelpers, OccurrenceListsFollowCubeOrder) {
  const DNF F = {{1, -2}, {-1, 2, 3}, {2}, {}};
  DNF N(3), P(3);
  initialize_cube_vects(F, N, P);
  EXPECT_EQ(N, DNF({{1}, {0}, {}}));
  EXPECT_EQ(P, DNF({{0}, {1, 2}, {1}}));
}

// Takes a variable, not a literal, so 2 removes -2. The rest is appended to what A already holds,
// and a cube without the variable trips the assertion.
TEST(CubeHelpers, CreateNewSeqDropsTheVariableInEitherSign) {
  CUBE A = {7};
  create_new_seq(A, {1, -2, 3}, 2);
  EXPECT_EQ(A, CUBE({7, 1, 3}));
  create_new_seq(A, {-4, 5}, 5);
  EXPECT_EQ(A, CUBE({7, 1, 3, -4}));
  EXPECT_DEATH(create_new_seq(A, {1, 3}, 2), "found");
}

TEST(CubeHelpers, MembershipBySignOrByVariable) {
  const CUBE C = {3, -5};
  EXPECT_TRUE(contains_lit(C, 3));
  EXPECT_TRUE(contains_lit(C, -5));
  EXPECT_FALSE(contains_lit(C, -3));
  EXPECT_FALSE(contains_lit({}, 1));
  EXPECT_TRUE(contains_var(C, 3));
  EXPECT_TRUE(contains_var(C, 5));
  EXPECT_FALSE(contains_var(C, 4));
  EXPECT_FALSE(contains_var({}, 1));
}

// The one reading path: the three files in their order, then each program's
// checks in theirs, with the lists left as the checks say.
TEST(ReadProblemFiles, ChecksRunInOrderAndShapeTheLists) {
  // The fields are, in order, the check on the free variables, whether a target is required, the
  // check on the targets, and how the clause count is compared with the header.
  const ProblemChecks kemvo_like = {ListCheck::NONE, true, ListCheck::IN_RANGE_ONCE, ClauseCount::AT_MOST};
  const ProblemChecks lunsk_like = {ListCheck::IN_RANGE_ONCE, false, ListCheck::IN_RANGE, ClauseCount::AT_MOST};
  // The formula has 3 variables and 2 clauses, so free variables may be 1 to 3 and targets, which
  // count from 0, may be 0 or 1. Several rows break both lists to show which fault wins: with "4"
  // and "5" the free variable is reported, and kemvo's row with "9" gets as far as target 2
  // because its free variables are not checked at this point.
  const struct {
    const char *name;
    const char *txt, *clauses;
    const ProblemChecks &checks;
    bool ok;
    ProblemError::Kind kind;
    int value;
    std::vector<int> free_vars, targets;
  } cases[] = {
      {"data: both lists sorted, repeats gone", "3 1 3", "1 0 1", kDataChecks, true, ProblemError::READ, 0,
       {1, 3}, {0, 1}},
      {"data: the free variables first", "4", "5", kDataChecks, false, ProblemError::FREE_VAR, 4, {}, {}},
      {"data: then the targets", "1", "-1 2", kDataChecks, false, ProblemError::TARGET, -1, {}, {}},
      {"kemvo: free variables left for later", "9 9", "1 1 0", kemvo_like, true, ProblemError::READ, 0, {9, 9},
       {1, 0}},
      {"kemvo: no target", "1", "", kemvo_like, false, ProblemError::NO_TARGET, 0, {}, {}},
      {"kemvo: a target out of range", "9", "0 2", kemvo_like, false, ProblemError::TARGET, 2, {}, {}},
      {"lunsk+: free variables once, targets as listed", "3 1 3", "1 0 1", lunsk_like, true, ProblemError::READ,
       0, {3, 1}, {1, 0, 1}},
      {"lunsk+: no target is fine", "1", "", lunsk_like, true, ProblemError::READ, 0, {1}, {}},
      {"lunsk+: a free variable out of range", "0", "7", lunsk_like, false, ProblemError::FREE_VAR, 0, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("f.cnf", "p cnf 3 2\n1 2 0\n-2 3 0\n");
    dir.write("f.txt", c.txt);
    dir.write("f.clauses", c.clauses);
    PqeProblem p;
    ProblemError e;
    ASSERT_EQ(read_problem_files(dir.path("f"), c.checks, p, e, ReadWarning()), c.ok);
    // The lists are compared on success, the fault and the offending value on refusal.
    if (c.ok) {
      EXPECT_EQ(p.F, (DNF{{1, 2}, {-2, 3}}));
      EXPECT_EQ(p.free_vars, c.free_vars);
      EXPECT_EQ(p.targets, c.targets);
    } else {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.value, c.value);
    }
  }
}

TEST(ReadProblemFiles, AReadingErrorNamesItsFile) {
  const struct {
    const char *missing;
    ProblemError::File file;
  } cases[] = {{"f.cnf", ProblemError::CNF}, {"f.txt", ProblemError::TXT}, {"f.clauses", ProblemError::CLAUSES}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.missing);
    ScratchDir dir;
    // Writes the two files that are not under test. The target "1" would be out of range in a
    // formula of one clause, yet a missing f.txt must still be reported as a reading error: all
    // files are read before the lists are checked.
    for (const char *name : {"f.cnf", "f.txt", "f.clauses"})
      if (std::string(name) != c.missing) dir.write(name, name == std::string("f.cnf") ? "p cnf 1 1\n1 0\n" : "1");
    PqeProblem p;
    ProblemError e;
    ASSERT_FALSE(read_problem_files(dir.path("f"), kDataChecks, p, e, ReadWarning()));
    EXPECT_EQ(e.kind, ProblemError::READ);
    EXPECT_EQ(e.file, c.file);
    // The fault code tells a file that cannot be opened from one with bad contents. A missing file
    // gives the bare message, without the system's reason that a folder adds.
    EXPECT_EQ(e.read.fault, kOpenFault);
    EXPECT_EQ(e.read.text, "cannot open file " + dir.path(c.missing));
  }
}

}  // namespace

#include "tests/pqe_check.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace pqe_check {
namespace {

// ---------------------------------------------------------------- readers

bool read_text(const std::string &path, std::string &text, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  text = buf.str();
  return true;
}

// The whole token must be a decimal integer within [lo, hi].
bool to_int(const std::string &tok, long lo, long hi, int &out) {
  if (tok.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(tok.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

struct Dimacs {
  int num_vars = 0;
  Cnf clauses;
};

// Skips comment lines and reads the header "p cnf <vars> <clauses>"; the
// stream is left at the first clause.
bool parse_header(std::istream &in, const std::string &path, int &nvars, int &nclauses,
                  std::string &error) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == 'c') continue;
    std::istringstream words(line);
    std::string p, cnf, v, c, extra;
    if (words >> p >> cnf >> v >> c && !(words >> extra) && p == "p" && cnf == "cnf" &&
        to_int(v, 0, INT_MAX, nvars) && to_int(c, 0, INT_MAX, nclauses))
      return true;
    error = path + ": bad line before the clauses: '" + line + "'";
    return false;
  }
  error = path + ": no header";
  return false;
}

bool parse_dimacs(const std::string &path, Dimacs &d, std::string &error) {
  std::string text;
  if (!read_text(path, text, error)) return false;
  std::istringstream in(text);
  int declared = 0;
  if (!parse_header(in, path, d.num_vars, declared, error)) return false;
  d.clauses.clear();
  Clause current;
  bool open = false;
  std::string tok;
  while (in >> tok) {
    int lit = 0;
    if (!to_int(tok, -static_cast<long>(d.num_vars), d.num_vars, lit)) {
      error =
          path + ": '" + tok + "' is not a literal of " + std::to_string(d.num_vars) + " variables";
      return false;
    }
    open = lit != 0;
    if (lit != 0) {
      current.push_back(lit);
      continue;
    }
    d.clauses.push_back(current);
    current.clear();
  }
  if (open) {
    error = path + ": the last clause is not closed by 0";
    return false;
  }
  if (static_cast<long>(d.clauses.size()) != declared) {
    error = path + ": " + std::to_string(d.clauses.size()) + " clauses, header declares " +
            std::to_string(declared);
    return false;
  }
  return true;
}

bool parse_numbers(const std::string &path, long lo, long hi, std::vector<int> &nums,
                   std::string &error) {
  std::string text;
  if (!read_text(path, text, error)) return false;
  std::istringstream in(text);
  std::set<int> seen;
  std::string tok;
  nums.clear();
  while (in >> tok) {
    int v = 0;
    if (!to_int(tok, lo, hi, v)) {
      error = path + ": '" + tok + "' is not a number in " + std::to_string(lo) + ".." +
              std::to_string(hi);
      return false;
    }
    if (!seen.insert(v).second) {
      error = path + ": " + tok + " is listed twice";
      return false;
    }
    nums.push_back(v);
  }
  return true;
}

// The solvers' reader drops or shortens such clauses, which would shift the
// target indices; the problems we build never have them.
bool has_repeated_variable(const Clause &c) {
  std::set<int> vars;
  for (int lit : c)
    if (!vars.insert(std::abs(lit)).second) return true;
  return false;
}

// ---------------------------------------------------------- truth tables

using Word = uint64_t;

// Values of the six lowest assignment bits across the 64 bits of a word.
constexpr Word kLowPatterns[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                  0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                  0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// A clause whose literals are coded as 2 * bit position + (1 if negative).
using Coded = std::vector<int>;

// Assignments are numbered so that the quantified variables take the low
// bits: one free assignment is then a contiguous run of numbers.
struct Layout {
  int nx = 0;
  int n = 0;
  std::vector<int> pos;          // per variable, its bit; index 0 unused
  std::vector<int> free_sorted;  // free variables in increasing order
};

Layout make_layout(int num_vars, const std::vector<bool> &is_free) {
  Layout l;
  l.n = num_vars;
  l.pos.assign(num_vars + 1, 0);
  for (int v = 1; v <= num_vars; v++)
    if (!is_free[v]) l.pos[v] = l.nx++;
  int next = l.nx;
  for (int v = 1; v <= num_vars; v++)
    if (is_free[v]) {
      l.pos[v] = next++;
      l.free_sorted.push_back(v);
    }
  return l;
}

Coded code_clause(const Clause &c, const Layout &l) {
  Coded coded;
  for (int lit : c) coded.push_back(2 * l.pos[std::abs(lit)] + (lit < 0 ? 1 : 0));
  return coded;
}

Word eval_cnf(const std::vector<Coded> &cnf, const Word *masks) {
  Word all = ~Word(0);
  for (const Coded &c : cnf) {
    Word w = 0;
    for (int code : c) w |= (code & 1) ? ~masks[code >> 1] : masks[code >> 1];
    all &= w;
    if (all == 0) break;
  }
  return all;
}

bool bit_of(uint64_t assignment, int pos) { return (assignment >> pos) & 1; }

// Assignment numbers (-1 = none) of a free assignment where F is
// satisfiable but H is false, and of the first where only F \ G is
// satisfiable and H is true.
struct Counterexamples {
  int64_t not_implied = -1;
  int64_t too_weak = -1;
};

// Where H is false, per free assignment (the assignment number shifted
// right by nx). A clause is false on a subcube: its literals fix some bits,
// the rest are free. The six low bits are set within a word by patterns, the
// free high bits are enumerated, so a long clause costs little.
std::vector<Word> falsified_table(const Cnf &h, const Layout &l) {
  const int ny = l.n - l.nx;
  const uint64_t nwords = ny > 6 ? uint64_t(1) << (ny - 6) : 1;
  std::vector<Word> table(nwords, 0);
  for (const Clause &c : h) {
    uint64_t fixed = 0, value = 0;  // the bits, and the values that make c false
    bool tautology = false;
    for (int lit : c) {
      const uint64_t bit = uint64_t(1) << (l.pos[std::abs(lit)] - l.nx);
      const uint64_t false_value = lit < 0 ? bit : 0;
      tautology = tautology || ((fixed & bit) && (value & bit) != false_value);
      fixed |= bit;
      value |= false_value;
    }
    if (tautology) continue;
    Word in_word = ~Word(0);
    for (int b = 0; b < 6; b++)
      if ((fixed >> b) & 1) in_word &= ((value >> b) & 1) ? kLowPatterns[b] : ~kLowPatterns[b];
    const uint64_t high_free = (nwords - 1) & ~(fixed >> 6), high_value = value >> 6;
    for (uint64_t s = high_free;; s = (s - 1) & high_free) {
      table[high_value | s] |= in_word;
      if (s == 0) break;
    }
  }
  return table;
}

class TruthTables {
 public:
  TruthTables(const Problem &p, const Cnf &h, const Layout &l)
      : l_(l), h_false_(falsified_table(h, l)) {
    std::set<int> targets(p.targets.begin(), p.targets.end());
    for (size_t i = 0; i < p.clauses.size(); i++)
      (targets.count(static_cast<int>(i)) ? targets_ : rest_)
          .push_back(code_clause(p.clauses[i], l));
  }

  Counterexamples scan() const {
    Counterexamples found;
    const uint64_t nwords = l_.n > 6 ? uint64_t(1) << (l_.n - 6) : 1;
    const Word valid = l_.n >= 6 ? ~Word(0) : (Word(1) << (1u << l_.n)) - 1;
    // Quantified part wider than a word: a free assignment spans a group of words.
    const uint64_t group_words = l_.nx > 6 ? uint64_t(1) << (l_.nx - 6) : 1;
    const Word leaders = l_.nx > 6 ? 1 : leader_bits() & valid;
    Word masks[kMaxVars];
    Word acc_all = 0, acc_rest = 0;
    for (uint64_t w = 0; w < nwords; w++) {
      fill_masks(w, masks);
      Word rest = eval_cnf(rest_, masks) & valid;
      Word all = rest ? eval_cnf(targets_, masks) & rest : 0;
      if (l_.nx > 6) {
        acc_all |= all;
        acc_rest |= rest;
        if ((w + 1) % group_words != 0) continue;
        all = acc_all ? 1 : 0;
        rest = acc_rest ? 1 : 0;
        acc_all = acc_rest = 0;
      } else {
        fold_groups(all);
        fold_groups(rest);
      }
      // Only where F \ G is satisfiable can H be wrong.
      for (Word cand = rest & leaders; cand != 0; cand &= cand - 1) {
        const int b = __builtin_ctzll(cand);
        const uint64_t a = w * 64 + b;
        const bool f_sat = (all >> b) & 1;
        const bool h_true = !h_false(a >> l_.nx);
        if (f_sat && !h_true) {
          found.not_implied = static_cast<int64_t>(a);
          return found;
        }
        if (!f_sat && h_true && found.too_weak < 0) found.too_weak = static_cast<int64_t>(a);
      }
    }
    return found;
  }

 private:
  void fill_masks(uint64_t w, Word *masks) const {
    for (int p = 0; p < l_.n; p++)
      masks[p] = p < 6 ? kLowPatterns[p] : (((w >> (p - 6)) & 1) ? ~Word(0) : 0);
  }

  // First bit of every group of 2^nx bits.
  Word leader_bits() const {
    Word m = 0;
    for (int i = 0; i < 64; i += 1 << l_.nx) m |= Word(1) << i;
    return m;
  }

  // Leaves in the first bit of each group the OR of the group's bits.
  void fold_groups(Word &f) const {
    for (int s = 1; s < (1 << l_.nx); s <<= 1) f |= f >> s;
  }

  bool h_false(uint64_t y) const { return (h_false_[y >> 6] >> (y & 63)) & 1; }

  const Layout &l_;
  const std::vector<Word> h_false_;
  std::vector<Coded> rest_, targets_;
};

std::string free_values(const Layout &l, uint64_t assignment) {
  std::string s;
  for (int v : l.free_sorted) {
    if (!s.empty()) s += ' ';
    s += std::to_string(bit_of(assignment, l.pos[v]) ? v : -v);
  }
  return s.empty() ? "(no free variables)" : s;
}

size_t first_false_clause(const Cnf &h, const Layout &l, uint64_t assignment) {
  for (size_t i = 0; i < h.size(); i++) {
    bool sat = false;
    for (int lit : h[i]) sat = sat || bit_of(assignment, l.pos[std::abs(lit)]) == (lit > 0);
    if (!sat) return i;
  }
  return h.size();
}

Verdict wrong(const std::string &reason) { return Verdict{false, reason}; }

// Checks the problem itself and condition (a); fills is_free.
Verdict check_shape(const Problem &p, const Cnf &h, std::vector<bool> &is_free) {
  if (p.num_vars < 0 || p.num_vars > kMaxVars)
    return wrong("problem has " + std::to_string(p.num_vars) + " variables, more than the " +
                 std::to_string(kMaxVars) + " the truth tables handle");
  is_free.assign(p.num_vars + 1, false);
  for (int v : p.free_vars) {
    if (v < 1 || v > p.num_vars) return wrong("bad problem: free variable " + std::to_string(v));
    is_free[v] = true;
  }
  for (int t : p.targets)
    if (t < 0 || t >= static_cast<int>(p.clauses.size()))
      return wrong("bad problem: target index " + std::to_string(t));
  for (const Clause &c : p.clauses)
    for (int lit : c)
      if (lit == 0 || std::abs(lit) > p.num_vars)
        return wrong("bad problem: literal " + std::to_string(lit));
  for (size_t i = 0; i < h.size(); i++)
    for (int lit : h[i]) {
      const int v = std::abs(lit);
      if (lit == 0 || v > p.num_vars || !is_free[v])
        return wrong("result clause " + std::to_string(i) + " (" + clause_text(h[i]) +
                     ") has the variable " + std::to_string(v) + ", which is not free");
    }
  return Verdict{true, ""};
}

}  // namespace

std::string clause_text(const Clause &c) {
  std::string s;
  for (int lit : c) s += std::to_string(lit) + " ";
  return s + "0";
}

Verdict check_result(const Problem &p, const Cnf &h) {
  std::vector<bool> is_free;
  Verdict shape = check_shape(p, h, is_free);
  if (!shape.ok) return shape;
  const Layout l = make_layout(p.num_vars, is_free);
  const Counterexamples cex = TruthTables(p, h, l).scan();
  if (cex.not_implied >= 0) {
    const size_t i = first_false_clause(h, l, cex.not_implied);
    return wrong("result clause " + std::to_string(i) + " (" + clause_text(h[i]) +
                 ") is not implied by F: F is satisfiable under the free values " +
                 free_values(l, cex.not_implied));
  }
  if (cex.too_weak >= 0)
    return wrong("result too weak: under the free values " + free_values(l, cex.too_weak) +
                 " F without the targets is satisfiable and the result holds, but F is "
                 "unsatisfiable");
  return Verdict{true, ""};
}

bool read_problem(const std::string &root, Problem &p, std::string &error) {
  Dimacs d;
  if (!parse_dimacs(root + ".cnf", d, error)) return false;
  for (size_t i = 0; i < d.clauses.size(); i++)
    if (has_repeated_variable(d.clauses[i])) {
      error = root + ".cnf: clause " + std::to_string(i) + " (" + clause_text(d.clauses[i]) +
              ") repeats a variable";
      return false;
    }
  p.num_vars = d.num_vars;
  p.clauses = std::move(d.clauses);
  return parse_numbers(root + ".txt", 1, p.num_vars, p.free_vars, error) &&
         parse_numbers(root + ".clauses", 0, static_cast<long>(p.clauses.size()) - 1, p.targets,
                       error);
}

bool read_result(const std::string &path, Cnf &h, std::string &error) {
  Dimacs d;
  if (!parse_dimacs(path, d, error)) return false;
  h = std::move(d.clauses);
  return true;
}

Verdict check_result_file(const Problem &p, const std::string &path) {
  Dimacs d;
  std::string error;
  if (!parse_dimacs(path, d, error)) return wrong("unreadable result: " + error);
  // The solvers write the header with the variable count of the input.
  if (d.num_vars != p.num_vars)
    return wrong("result header declares " + std::to_string(d.num_vars) +
                 " variables, the problem has " + std::to_string(p.num_vars));
  return check_result(p, d.clauses);
}

}  // namespace pqe_check

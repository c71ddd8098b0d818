// The options of both programs and the command-line helpers their parsers
// share.
#pragma once
#include <cstdint>
#include <string>

enum XvarDecMode {
  XVAR_RAND = 0,
  XVAR_TRIV = 1,
  XVAR_MAX_ACT_SGNL_CUBES = 2,
  XVAR_MAX_ACT_CUBES = 3,
  XVAR_LIT_ACTIVITY = 4
};

enum YvarDecMode {
  YVAR_RAND = 0,
  YVAR_TRIV = 1,
  YVAR_MAX_ACT_CUBES = 2,
  YVAR_LIT_ACTIVITY3 = 3,
  YVAR_LIT_ACTIVITY5 = 4
};

// How the engine searches: the real differences between the two programs'
// searches. Not a command-line option: each front end sets it once
// (ExQuant::search_mode), and init_solver_state leaves it.
enum class SearchMode {
  // One search over the whole problem that proves every target redundant
  // (kemvo): the engine builds the occurrence lists, the targets are signal
  // cubes from the start, the Y heuristic decides the free variables, the
  // search ends when the path is empty, and 'm' limits the D-sequents.
  WHOLE,
  // Local searches, one per boundary point (lunsk+): the caller builds the
  // occurrence lists and picks the signal cubes of each search, the targets
  // are primary cubes (and so are cubes derived from them), the free
  // variables take the values of the boundary point in Yas, a search ends
  // when its free side is done, Y-cubes may be signal cubes, and a single
  // active signal cube is satisfied through its most propagating literal.
  LOCAL
};

// Every option of both programs, with its one default: init_solver_state
// restores these before the options are parsed.
struct EngineOptions {
  bool verbose = false;  // trace from the start (both: 'v')
  XvarDecMode xvar_dec_mode = XVAR_MAX_ACT_SGNL_CUBES;  // heuristic for X variables (both: 'd')
  YvarDecMode yvar_dec_mode = YVAR_LIT_ACTIVITY5;       // heuristic for Y variables (kemvo: 'D')
  int64_t max_num_dseqs = 1000000000000LL;  // stop above this many D-sequents (kemvo: 'm')
  int64_t seed_value = 0;                   // seed of lrand48 (kemvo: 'S')
  std::string out_root;  // root of the result file, empty = root.res (kemvo: 'n')
  bool check_sgnl_ycube = true;         // stop on a target Y-cube; false: set it aside (kemvo: 'r')
  bool only_check_sgnl_ycube = false;   // stop after that check (kemvo: 'R')
  bool ignore_wrong_yvars = false;      // drop bad free variables instead of stopping (kemvo: 'i')
  int64_t max_num_ycubes = -1;          // stop above this many derived Y-cubes, -1 = none (kemvo: 'e')
  int Time_limit = 1000000;             // user CPU seconds (both: 't')
  bool prepr_mode = false;              // preprocess and stop (kemvo: 'p', 'pb', 'pr')
  bool prepr_bcp = false;               // ... with unit propagation on X-cubes
  bool prepr_red = false;               // ... with the search for redundant clauses
  bool keep_noise = true;               // false: the result omits noise cubes (kemvo: 'N')
  int64_t start_gcount = -1;            // step at which the trace starts, -1 = never (both: 'G', 'g')
  int64_t range_gcount = -1;            // steps the trace stays on, -1 = no end (both: 'g')
  int64_t max_gen_ycubes = -1;          // lunsk+: stop after this many result clauses, <= 0 = none ('e')
  int64_t max_gcount = -1;              // lunsk+: stop the local search above this step, <= 0 = none ('m')
};

// The X-variable heuristic a letter names (r, s, t, m, l); false for any
// other letter.
bool xvar_mode_of_letter(char letter, XvarDecMode &mode);

// A whole word as a signed decimal number: an optional sign, digits and
// nothing else (no blanks), within 64 bits.
bool whole_int64(const char *text, int64_t &out);

// Every file name derived from root (root + suffix, the longest suffix
// given) fits the 100-character name buffer of the file formats.
bool fits_file_name(const std::string &root, const char *longest_suffix);

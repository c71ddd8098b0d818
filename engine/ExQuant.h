// The D-sequent search engine: one object holds a whole run of either solver.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/lit_cube_set.h"
#include "engine/options.h"
#include "formula/console.h"
#include "formula/cube_util.h"
#include "formula/hsh_tbl.h"
#include "engine/texts.h"
#include "formula/types.h"
#include "engine/solver_handle.h"

using namespace pqe_core;

namespace Minisat {
struct Lit;
template <class T> class vec;
}  // namespace Minisat

enum AlgState {
  BACKTRACKING = 0,
  BCP = 1,
  BCP_CNFL = 2,
  BPE = 3,
  DECISION_MAKING = 4,
  FINISH = 5,
  RESOURCE_EXCEEDED = 6
};

enum CubeState : uint8_t { ACTIVE = 0, SATISFIED = 1, REDUNDANT = 2, CNFL_RED = 3 };

// One byte, like CubeState: Cube_info takes 12 bytes a cube, not 16.
enum CubeType : uint8_t { INITIAL = 0, Y_CUBE = 1, X_CUBE = 2, NONE = 3 };

enum Branch { LEFT = 0, RIGHT = 1 };

// One node of the search path.
struct Node {
  int var = 0;        // 1-based variable assigned here
  bool lval = false;  // value of var on the LEFT branch
  Branch branch = LEFT;  // the branch the search is on
  int left_ecube = -1;   // cube found empty on the left branch (or implying cube)
  int right_ecube = -1;  // cube found empty on the right branch
};

struct VarState {
  unsigned val : 2;            // 0 false, 1 true, 2 unassigned
  unsigned xvar : 1;           // 1 = quantified (X), 0 = free (Y)
  unsigned in_sgnl_array : 1;  // listed in Sgnl_xvars or Sgnl_yvars
};

struct CubeInfo {
  CubeState state = ACTIVE;
  CubeType type = INITIAL;
  unsigned signal : 1;  // must be proved redundant (a target or derived from one)
  unsigned prim : 1;    // lunsk+: primary signal cube
  unsigned ped_partners : 30;  // partner count at the last squeeze test of its Ped list (never above the count)
  int depth = 0;        // depth where it got its signal status; -1 for targets and kept cubes
  CubeInfo() : signal(0), prim(0), ped_partners(0) {}
};

// The cube indices of the literal -v (index 0) or v (index 1) of a variable.
inline int lit_sign_ind(int lit) { return lit > 0 ? 1 : 0; }

// The counters that the statistics print; initialize clears them all.
struct EngineStats {
  int64_t num_cnfls = 0;        // conflicts (both)
  int64_t num_xdecs = 0;        // decisions on X variables (both)
  int64_t num_ydecs = 0;        // decisions on Y variables (both)
  int64_t num_resolutions = 0;  // resolutions of cubes (both)
  int64_t num_dseqs = 0;        // D-sequents derived; kemvo's 'm' limit counts them
  int64_t num_fwd_blocked_dseqs = 0;  // D-sequents of blocked cubes, found forward (both)
  int64_t num_bwd_blocked_dseqs = 0;  // D-sequents of blocked cubes, found backward (both)
  int64_t num_init_blocked_dseqs = 0; // D-sequents of cubes blocked by the initial protection (both)
  int64_t num_expl_left_dseqs = 0;    // left D-sequents of satisfied cubes built explicitly (both)
  int64_t num_sat_cube_dseqs = 0;     // D-sequents of satisfied cubes (both)
  int64_t num_fcube_dseqs = 0;        // D-sequents from a falsified cube (both)
  int64_t num_nonconfl_nodes = 0;     // nodes that reached BPE: no conflict refuted both branches (both)
  int64_t num_hybrid_nodes = 0;       // nodes with exactly one branch refuted by an empty cube (both)
  int64_t num_unsat_sat_dseqs = 0;    // D-sequents joined by join_unsat_sat (both)
  int64_t num_sat_unsat_dseqs = 0;    // D-sequents joined by join_sat_unsat (both)
  int64_t num_sat_sat_dseqs = 0;      // D-sequents joined by join_sat_sat (both)
  int64_t num_res_xvars = 0;    // resolutions of D-sequents on an X branch variable (both)
  int64_t num_res_yvars = 0;    // the same on a Y branch variable (both)
  int64_t num_res_xvars1 = 0;   // as num_res_xvars, for right D-sequents without the right literal
  int64_t num_res_yvars1 = 0;   // as num_res_yvars, for right D-sequents without the right literal
  int max_num_sgnl_cubes = 0;   // largest num_sgnl_cubes so far (both)
  int64_t num_rem_bpoints = 0;    // lunsk+: removable boundary points
  int64_t num_unrem_bpoints = 0;  // lunsk+: unremovable boundary points
  int64_t num_gen_ycubes = 0;     // lunsk+: clauses added to Sol_cubes
};

// Owns the whole solver's state. Cube indices are 0-based positions in F;
// "per variable" vectors are indexed by variable - 1, "per cube" by cube
// index, "per depth" by search-tree depth. Fields serve both programs
// unless marked kemvo or lunsk+.
class ExQuant : public EngineOptions, public EngineStats {
 public:
  // ---- the formula and the problem ----
  DNF F;                                // every cube: the input clauses first, then derived ones
  int num_vars = 0;                     // variables 1..num_vars (the DIMACS header)
  int init_ncubes = 0;                  // number of cubes of the input formula
  std::vector<int> Init_sgnl_cubes;     // cube indices of the target clauses
  std::vector<int> Sgnl_ycubes;         // kemvo: target clauses that are Y-cubes, set aside ('r')
  // kemvo: cubes that preprocessing reduced to free variables (or shrank by a
  // target-forced assignment): they must stay in the result like Sgnl_ycubes.
  std::vector<int> Prepr_ycubes;
  std::vector<int> Xvars;               // 1-based X variables that occur in F
  std::vector<int> Yvars;               // 1-based free variables (root.txt); then those in F
  int num_missing_vars = 0;             // variables in no cube of F
  bool bcp_unsat = false;               // kemvo: preprocessing found a conflict
  bool bcp_solved = false;              // kemvo: preprocessing left no target clause
  std::vector<CubeInfo> Cube_info;      // per cube: state, type, signal flags
  std::vector<uint8_t> Noise;           // per cube: 1 = may be left out of the result
  DNF Lit_cubes0;                       // per variable: cube indices of the cubes with -v
  DNF Lit_cubes1;                       // per variable: cube indices of the cubes with v
  std::vector<int> Lit_activity0;       // per variable: activity of -v
  std::vector<int> Lit_activity1;       // per variable: activity of v
  int64_t init_ycubes = 0;             // Y-cubes of the input formula
  int64_t num_ycubes = 0;               // Y-cubes of F
  int64_t num_req_ycubes = 0;          // Y-cubes counted against kemvo's 'e' limit

  // ---- the search ----
  AlgState alg_state = DECISION_MAKING;       // state of the search loop
  AlgState prev_alg_state = DECISION_MAKING;  // state before the last transition
  bool yvar_mode = false;                     // decisions on Y variables (else on X)
  int yvar_scan_start = 0;                    // 0-based position in Yvars of the last scan
  std::vector<Node> Tree_path;                // per depth: the node of the search path
  int curr_depth = -1;                        // depth of the last node, -1 = empty path
  std::vector<VarState> Var_state;            // per variable: value and kind
  std::vector<int> Assgn_depth;               // per variable: depth of its node, -1 = none
  std::vector<int> Formula_size;              // per variable: size of F when its node was made
  int num_assgn_xvars = 0;                    // assigned X variables
  int num_assgn_yvars = 0;                    // assigned Y variables
  std::vector<int> Impl_queue;      // pairs (cube index or -1, literal) to propagate; last pair first
  int bcp_mode = 0;                 // 0..3: how propagation takes the first entry of Impl_queue
  int empty_cube_index = -1;        // cube found empty by the last propagation step
  std::vector<int> Unit_xcubes;     // cube indices of unit X-cubes
  std::vector<int> Unit_ycubes;     // cube indices of unit Y-cubes
  std::vector<int> Last_cnfl_cubes; // recently derived cubes, searched for unit cubes
  DNF Sat_cubes;                    // per depth: cubes satisfied by the assignment there
  std::vector<int> Bcp_check_cubes; // cubes to examine for new redundant cubes after propagation
  std::vector<int> Ycube_inds;      // Y-cubes in increasing index: the candidates of Unit_ycubes
  std::vector<int> One_xlit_cubes;  // cubes with one X literal, increasing: unit X-cubes when no X is assigned
  std::vector<int> Ecube_depth_cnt; // per depth + 1: literals of the conflict cube being built assigned there
  CUBE Cnfl_cube;                   // reused: the conflict cube bcp_cnfl_state builds
  CUBE Undone_lits;                 // reused: the literals a conflict jump unassigns
  std::vector<int> Blocked_buf;     // reused: cubes found blocked at the end of a step

  // ---- D-sequents ----
  DNF Act_dseqs;                     // per cube: literals of its current D-sequent
  std::vector<DNF> Left_dseqs;       // per cube: D-sequents built on left branches
  DNF Sat_vars;                      // per cube: the 1-based branch variable of each left D-sequent
  DNF Left_red_cubes;                // per depth: cubes collected by form_left_red_cubes
  std::vector<int> State_lit;        // per cube: satisfying or branch literal, 0 = by resolution
  std::vector<int> Red_cube_depth;   // per cube: depth where it became redundant or satisfied, -1 = none
  std::vector<LitCubeSet> Seqs_to_check0;  // per variable: cubes whose D-sequent holds -v
  std::vector<LitCubeSet> Seqs_to_check1;  // per variable: cubes whose D-sequent holds v
  CUBE Dseq_buf;                     // reused storage of the D-sequent a join or a blocked cube is building
  CUBE Res_base;                     // reused: a join's left empty cube without its branch literal
  std::vector<int> Red_cands;        // reused: a join's candidate cubes taken from a literal's index

  // ---- signal cubes and protection ----
  int num_act_sgnl_cubes = 0;              // active signal cubes; 0 = every target is done
  int num_sgnl_cubes = 0;                  // signal cubes
  DNF Sgnl_cubes_at_depth;                 // per depth: cubes that got signal status there
  std::vector<int> Sgnl_xvars;             // 1-based X variables of active signal cubes (-1 = dead)
  std::vector<int> Sgnl_yvars;             // 1-based Y variables of active signal cubes (-1 = dead)
  int num_sgnl_xvars = 0;                  // live entries of Sgnl_xvars
  int num_sgnl_yvars = 0;                  // live entries of Sgnl_yvars
  std::vector<int> Act_sgnl_cubes_cnt0;    // per variable: active signal cubes with -v
  std::vector<int> Act_sgnl_cubes_cnt1;    // per variable: active signal cubes with v
  std::vector<int> Bcp_sgnl_cubes;         // signal cubes met in propagation, to confirm
  DNF Ping;                                // per cube, per literal position: protecting cube, -1 = none
  DNF Ped;                                 // per cube: pairs (cube, position) that it protects
  bool init_prot_phase = true;             // until the initial protection is assigned

  // ---- lunsk+ only ----
  std::vector<int> Target_cubes;      // target clauses as read from root.clauses
  std::deque<int> Prim_sgnl_cubes;    // targets still to prove, taken from the back
  std::set<int> New_prim_cubes;       // primary cubes derived since the queue was last fed
  DNF Sol_cubes;                      // the result: implied clauses over the free variables
  SolverPtr Fslvr;                    // solver over all of F and Sol_cubes
  std::vector<char> Is_xvar;          // per variable: 1 = quantified
  std::deque<int> Yas;                // free-variable literals of the current boundary point

  // ---- how the engine searches, set once by the front end ----
  SearchMode search_mode = SearchMode::WHOLE;
  bool local_search() const { return search_mode == SearchMode::LOCAL; }

  // ---- engine state (init.cpp, state.cpp) ----
  // Restores every option's default and the flags a run starts with.
  void init_solver_state();
  Node &curr_node();
  Node &var_node(int var_ind);
  void initialize();
  void form_Xvars_Yvars();
  void set_init_counts();
  void add_xvar_to_array(int var_ind);
  void add_yvar_to_array(int var_ind);
  void rem_yvar_from_array(int var_ind);
  void squeeze_vars(std::vector<int> &Vars);
  int distance(const CUBE &C1, const CUBE &C2);
  bool is_xvar(int var) const { return Var_state[var - 1].xvar == 1; }
  bool assigned(int var) const { return Var_state[var - 1].val < 2; }
  // NONE for an empty cube, X_CUBE when any variable is quantified, else Y_CUBE.
  CubeType cube_type(const CUBE &C) const;
  // Occurrence list of a literal. Both accessors pick the array, not the
  // element, by sign: a conditional move, as the signs come in no pattern.
  std::vector<int> &lit_cubes(int lit) { return (lit > 0 ? Lit_cubes1 : Lit_cubes0)[abs(lit) - 1]; }
  // Cubes whose D-sequent contains a literal.
  LitCubeSet &seqs_to_check(int lit) { return (lit > 0 ? Seqs_to_check1 : Seqs_to_check0)[abs(lit) - 1]; }
  // The left literal of a node, and the literal its variable now has.
  static int left_lit(const Node &n) { return n.lval ? n.var : -n.var; }
  int curr_lit(const Node &n) const { return Var_state[n.var - 1].val == 1 ? n.var : -n.var; }

  // ---- search loop (loop.cpp) ----
  int ds_kemvo();
  void set_verbose();

  // ---- search tree (tree.cpp) ----
  void create_node(int cube_ind, int lit);
  void push_left_dseq(int cube_ind, const CUBE &dseq, int var);
  void make_node_assgn(int assgn);
  void unassign_var(int depth);
  void unassign_var(Node &n);
  void delete_node(int &depth);
  void drop_node(int &depth);
  bool yvar_node(int depth);
  void init_queue_dec_assgn(Node &n);
  void add_dseqs_dec_node(int assgn);
  void add_lit_presence(int cube_ind, const CUBE &dseq);
  void remove_lit_presence(int cube_ind);
  void update_lit_presence(int cube_ind, int lit, const CUBE &old_dseq, const CUBE &new_dseq);
  void update_lit_activity(const CUBE &lits);
  void decrease_lit_activity();
  int max_cube_recovery_depth(const CUBE &lits);

  // ---- decision making (decide.cpp) ----
  AlgState dec_making_state_xvar();
  AlgState dec_making_state_yvar();
  int rand_xvar_assgn();
  int triv_xvar_assgn();
  int find_sgnl_xvar_assgn();
  int find_xvar_assgn1();
  int find_xvar_assgn2();
  int rand_yvar_assgn();
  int triv_yvar_assgn();
  int find_yvar_assgn2();
  int find_yvar_assgn3();
  int find_yvar_assgn4();
  int find_yvar_assgn5();
  void switch_into_xvar_mode();
  void update_var_mode();
  int active_cube_count(const std::vector<int> &cubes);
  void print_xvar_dec_mode();
  void print_yvar_dec_mode();
  void queue_decision(int lit);
  // lunsk+: the free variables are decided from the boundary point in Yas;
  // a single active signal cube is satisfied through its most propagating
  // literal.
  int find_bp_assgn();
  int find_max_propag();
  int find_act_sgnl_cube();

  // ---- unit cubes and propagation (propagate.cpp) ----
  AlgState bcp_state();
  int run_bcp();
  int make_one_assignment(int lit, const std::vector<int> &L1, const std::vector<int> &L2);
  void form_unit_xcube_queue();
  void form_unit_ycube_queue();
  void note_unit_cand(int cube_ind);
  void create_impl_var_node(int cube_ind, int lit);
  bool unit_cube_assgn_xvar();
  bool unit_cube_assgn_yvar();
  void update_last_cnfl_cubes();
  void print_bcp_assgn(int lit);
  void print_bcp_unit_cube(int cube_ind);

  // ---- conflicts and conflict cubes (conflict.cpp) ----
  AlgState bcp_cnfl_state(std::vector<int> &restored);
  void gen_cnfl_cube(CUBE &E, int &confl_jump_depth, int &sgnl_cube_depth, bool &noise, bool &prim);
  int fnd_ecube_dpth(const CUBE &E);
  int fnd_cnfl_jmp_dpth(int depth);
  void add_cube(const CUBE &C, int sgnl_cube_depth, bool noise, bool prim = false);
  void undo_red_cubes(Node &n, std::vector<int> &restored);
  void recover_sat_cubes(std::vector<int> &restored);
  void add_unassgn_literal(CUBE &lits, Node &n);
  void find_red_cubes_to_update(Node &n, std::vector<int> &out);
  void recover_active_cubes(const std::vector<int> &cubes, std::vector<int> &restored);
  void update_vars_cubes(Node &n, std::vector<int> &restored);
  void init_queue_impl_assgn(Node &n, int cube_ind);
  void add_cubes_to_protect(std::vector<int> &cands, const CUBE &lits);
  void recover_prot_cubes(std::vector<int> &cands, int depth);
  void recover_prot_cubes(Node &n, std::vector<int> &cands, int depth);

  // ---- D-sequent records (dseq.cpp) ----
  void set_new_act_dseq(int cube_ind, const CUBE &dseq, bool update);
  void check_red_cube_in(int cube_ind, int lit, int depth, bool scores);
  void check_sat_cube_in(int cube_ind, int lit);
  void check_red_cube_out(int cube_ind);
  void recover_active_cube(int cube_ind);
  void find_candidate_red_cubes(std::vector<int> &out, const LitCubeSet &map);
  void copy_lits(CUBE &out, const CUBE &dseq);
  void seq_gen_red_cube1(CUBE &out, int lit);
  void seq_gen_red_cube2(CUBE &out, int cube_ind, int lit);
  void seq_gen_ecube(Node &n);
  void proc_cubes_sat_rbranch(Node &n, const CUBE &R, int red_depth);
  bool resolve(CUBE &out, const CUBE &A1, const CUBE &A2, int lit);
  int64_t total_num_res_dseqs() const;
  int64_t num_blocked_cube_dseqs() const;
  // Counts a D-sequent just installed: progress lines, num_dseqs, literal activity.
  void count_new_dseq(const CUBE &dseq);
  // Whether a decision heuristic of this run reads Lit_activity0/1.
  bool lit_activity_read() const;

  // ---- backtracking (backtrack.cpp) ----
  AlgState backtrack_state_xvar();
  AlgState backtrack_state_yvar();
  AlgState bpe_state(std::vector<int> &restored);
  bool update_dseqs_cubes(Node &n);
  void form_left_red_cubes(Node &n, std::vector<int> &others);
  void recover_active_cubes1(std::vector<int> &cubes, const std::vector<int> &partners);
  void recover_sat_sgnl_cubes(std::vector<int> &cubes);
  void update_sat_ycubes(std::vector<int> &cubes);
  void finish_proc_sat_cubes();
  void flip_branch(Node &n);
  void confirm_active_cubes(const std::vector<int> &cubes, std::vector<int> &out, int depth);
  bool check_spec_cond(Node &n);
  void new_late_cubes(Node &n, const std::vector<int> &restored, std::vector<int> &out);
  void make_cubes_red(Node &n, const std::vector<int> &cubes);

  // ---- joining D-sequents (join.cpp) ----
  void join_dseqs(Node &n);
  void join_unsat_sat(Node &n);
  void join_sat_unsat(Node &n, std::vector<int> &out);
  void join_sat_sat(Node &n);
  void rem_old_left_dseqs(int cube_ind, int var);
  void finish_update_left_dseqs(int cube_ind);
  void mark_sat_cubes(const std::vector<int> &cubes);
  void compute_late_cubes(Node &n, std::vector<int> &out);
  void proc_late_cubes(Node &n, const std::vector<int> &cubes);
  void proc_missed_cubes(Node &n);
  // A non-signal cube met where D-sequents are saved or joined: drops its
  // D-sequent and gives it the state the current assignment implies.
  void reset_unjoined_cube(int cube_ind);

  // ---- signal cubes (signal.cpp) ----
  void increase_sgnl_cube_scores(int cube_ind);
  void decrease_sgnl_cube_scores(int cube_ind);
  int act_sgnl_cubes_cnt(int var_ind) const {
    return Act_sgnl_cubes_cnt0[var_ind] + Act_sgnl_cubes_cnt1[var_ind];
  }
  void add_bcp_sgnl_cubes(int lit, int depth);
  void confirm_sgnl_cubes(const std::vector<int> &cubes, std::vector<int> &R, int depth);
  void revoke_sgnl_status();
  void recover_sat_media_cubes();
  void set_correct_cube_state(int cube_ind);
  void set_new_sgnl_cube(int cube_ind, int depth);
  void make_bcp_sgnl_cube(int cube_ind, int depth);  // add_bcp_sgnl_cubes' step for one cube

  // ---- cube protection (protect.cpp) ----
  bool assgn_init_prot_cubes();
  void form_init_prot_cubes();
  bool protect_one_cube_lit(int cube_ind, int pos);
  bool fnd_ping_cubes(int cube_ind, int &lit);
  void update_prot_cube_info(int cube_ind, int pos, int prot);
  void squeeze_Ped(int prot);
  void extract_pair(int &cube_ind, int &pos, int prot);
  void check_for_new_red_cubes(std::vector<int> &W);
  void check_for_new_red_cubes1(std::vector<int> &W);
  void find_new_protection(std::vector<int> &W, int prot);
  void find_new_protection1(std::vector<int> &W, int prot);
  bool recover_protection(int cube_ind, int depth, int &lit, int &red_depth);
  void confirm_active_cubes1(const std::vector<int> &cubes, std::vector<int> &R, int depth);
  // An active signal cube whose protection cannot be recovered at depth is
  // blocked: it becomes redundant and joins R.
  void confirm_cube(int cube_ind, int depth, std::vector<int> &R);
  // Makes an active signal cube redundant as blocked at lit, from red_depth on.
  void make_blocked_cube_red(int cube_ind, int lit, int red_depth);

  // ---- result and statistics (result.cpp) ----
  void form_result(DNF &H);
  void print_info(int n);
  void print_stat();
  void print_solver_state();
  void print_prepr_results1();
  void print_prepr_results2();
  int real_num_assgn_int_vars();
  void print_out_array(const std::string &path, const std::vector<int> &A);
  // Writes H as a result file with num_vars; stops the program if it cannot.
  void write_dnf_file(const DNF &H, const std::string &path);

  // ---- trace printing (trace.cpp) ----
  void print_lit(int lit);
  void print_cube1(const CUBE &C, bool newline);
  void print_cube(int cube_ind);
  void print_dseq2(const CUBE &D, int i);
  void print_dseq3(int cube_ind);
  void print_Assgns_cut(const CUBE &C);
  void print_Assgns_cut2(const CUBE &C);
  void print_cube_state(int cube_ind, bool with_dseq);
  void print_cube_state0(int cube_ind);
  void print_sgnl_status(int cube_ind, bool show_depth, int indent);
  void print_sgnl_cubes(bool active_only);
  void print_alg_state(bool rule);
  void print_tree_path();
  void print_var_mode(int indent);
  // lunsk+'s printers of variables and of the protection table.
  void print_var(int var_ind, bool with_sign);
  void print_assgn_vars();
  void print_all_var_assgns();
  void print_ping();
  void print_ping_row(int cube_ind);
  void print_var_state(int var);

  // ---- kemvo front end (dseq_program/; its option parser is kemvo.h's) ----
  void print_descr();
  bool check_init_sgnl_cubes();
  void rem_sgnl_ycubes();
  void check_yvars();
  void rem_wrong_yvars();
  int proc_unit_X_cubes(DNF &H);

  // ---- SAT-assisted program (sat_program/; its option parser is lunsk.h's) ----
  // The driver.
  void print_header();
  void read_input(const std::string &root);
  bool lunsk_plus();
  bool check_time();
  void print_stat1();
  // Run initialization.
  bool init();
  // Redundancy proofs by boundary points.
  bool prove_red(int cube_ind);
  void build_form(Msolver *Slvr, int cube_ind);
  void form_assumps1(CUBE &y, Msolver *Slvr);
  void gen_impl_cls(CLAUSE &B, const Minisat::vec<Minisat::Lit> &assumps);
  // Blocking clauses by local search.
  bool blocking_clause(CLAUSE &B, int cube_ind);
  void fill_yas(Msolver *Slvr);
  void init_sgnl_cubes(int cube_ind);
  void form_blocking_clause(CLAUSE &B, int cube_ind);
  void add_cause_lit(CLAUSE &B, int cube_ind);
  void loc_init(CLAUSE &B, int cube_ind);
  void delete_tree();
  // Primary signal cubes.
  void upd_prim_cubes_info(int cube_ind);
  void mark_glob_red(int cube_ind);
  void upd_prim_sgnl_cubes();
};

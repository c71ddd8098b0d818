// The words and report lines of the search in which the programs differ.
// Each front end keeps one table of them with its report form and hands it
// over at start (use_program_texts); the engine asks the table, never which
// program it is in. The real differences of the search are not here: they
// are the search mode (engine/options.h).
#pragma once
#include "formula/report_form.h"

using namespace pqe_core;

// The lines the failure reports of the search name, per check.
struct SearchReportLines {
  int empty_path, left_dseq, active_partner, unsat_sgnl_cube, unsat_ycube, early_active;  // backtracking
  int bad_jump, remove_lit;                                   // conflicts
  int no_yvar, bpe;                                           // decisions
  int resolve;                                                // D-sequent records
  int unsat_sat_res, unsat_sat_lit, sat_unsat_left, late_cube, sat_sat;  // joins
  int ping;                                                   // protection
  int score, confirm;                                         // signal cubes
};

struct EngineTexts {
  SearchReportLines lines;
  // The sources named by the reports whose source differs.
  const char *no_yvar_src, *resolve_src, *confirm_src;
  // The word for clauses over the free variables in progress lines.
  const char *ycubes;
  // The heading of the Y heuristic in the statistics.
  const char *yvar_mode_heading;
  // The report of a literal missing from a D-sequent in join_unsat_sat
  // (printf: the literal, the cube), and the two first lines of the report
  // of a late cube without a left sequent (printf: cube and variable, cube).
  const char *missing_lit_words;
  const char *no_left_seq_words, *left_seqs_heading;
  // Statistics lines (my_printf): the decisions (Y, then X), the left
  // D-sequents built explicitly, the sum of D-sequents, those of satisfied
  // cubes and those resolving out X variables.
  const char *decisions_stat, *left_dseqs_stat, *dseq_sum_stat, *sat_dseqs_stat, *res_xvars_stat;
  // The trace prints a cube's state below the cube, not beside it.
  bool cube_state_below;
  // The trace shows every propagation and decision step and the signal
  // cubes being confirmed.
  bool trace_steps;
  // The trace window of 'g' opens as far before its start step as it lasts
  // after it.
  bool trace_window_around;
};

// One program's table.
struct ProgramTexts {
  const ReportForm *report;
  const EngineTexts *search;
};

// The texts of this process from now on (the report form included); t and
// what it points to must outlive their use.
void use_program_texts(const ProgramTexts &t);
// The engine's texts: those last handed over.
const EngineTexts &engine_texts();

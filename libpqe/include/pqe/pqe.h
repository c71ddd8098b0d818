/* libpqe's C interface, in the manner of IPASIR: a solver handle takes the
 * clauses literal by literal, then solves and hands out H clause by clause.
 * Every call on a handle is safe after any error: the error is reported by
 * the return value and pqe_error(), and the handle stays usable. A NULL
 * handle or string is an error of the call (PQE_BAD_INPUT), never a crash.
 * A handle is used by one thread at a time; separate handles may be used
 * from several threads at once. */
#ifndef PQE_H
#define PQE_H

#include "pqe/pqe_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pqe_solver pqe_solver;

/* Return values of the calls that can fail and of pqe_solve. */
enum {
  PQE_OK = 0,
  PQE_FINISHED = 0, /* H is complete */
  PQE_LIMIT = 1,    /* the time limit was reached: H holds what was found */
  PQE_STOPPED = 2,  /* the terminate callback stopped it: likewise */
  PQE_FAILED = 3,   /* every strategy failed; pqe_error() says why */
  PQE_BAD_INPUT = 4 /* a bad call or bad input; pqe_error() says what */
};

/* Verdicts of pqe_verify. */
enum { PQE_VERIFIED = 0, PQE_WRONG = 1, PQE_UNKNOWN = 2 };

PQE_API const char *pqe_signature(void); /* "libpqe <version>" */

PQE_API pqe_solver *pqe_init(void);
PQE_API void pqe_release(pqe_solver *s);

/* Adds a literal to the clause being built; 0 ends the clause. A refused
 * literal (0 is never refused; INT_MIN, or beyond the count of
 * pqe_set_num_vars) drops the clause being built whole: its other literals
 * up to its 0 are refused too, it takes no index, and pqe_solve and
 * pqe_verify refuse with the reason until pqe_clear_error is called, so that
 * a caller who checks no return value never solves a problem it did not
 * write. */
PQE_API int pqe_add(pqe_solver *s, int lit);
/* Marks the last clause ended by pqe_add as a target; the clauses are
 * numbered from 0 in the order they were ended. */
PQE_API int pqe_target(pqe_solver *s);
/* Declares variable v free (every other variable is quantified).
 * pqe_free is the older name of the same call. */
PQE_API int pqe_declare_free(pqe_solver *s, int v);
PQE_API int pqe_free(pqe_solver *s, int v);
/* Forgets the clauses dropped by pqe_add, so that pqe_solve goes on
 * without them, and empties pqe_error(). */
PQE_API int pqe_clear_error(pqe_solver *s);
/* Variables above n are refused from here on; 0 (the default) takes any. */
PQE_API int pqe_set_num_vars(pqe_solver *s, int n);

/* Reads a problem, replacing the handle's: the three files root.cnf,
 * root.txt, root.clauses, or one QDIMACS file (no targets: add them with
 * pqe_target_index or pqe_read_targets). */
PQE_API int pqe_read_files(pqe_solver *s, const char *root);
PQE_API int pqe_read_qdimacs(pqe_solver *s, const char *path);
PQE_API int pqe_read_targets(pqe_solver *s, const char *path);
PQE_API int pqe_target_index(pqe_solver *s, int index);
/* Every clause a target: full quantifier elimination. */
PQE_API int pqe_target_all(pqe_solver *s);

/* Options of the next pqe_solve. */
PQE_API int pqe_set_jobs(pqe_solver *s, int jobs);               /* 0: the cores */
PQE_API int pqe_set_strategies(pqe_solver *s, const char *list); /* "bp,kemvo"; NULL: the default */
PQE_API int pqe_set_helper_dir(pqe_solver *s, const char *dir);  /* NULL: beside the library */
/* A setting by name, for the next pqe_solve or pqe_verify: "bdd.nodes",
 * "5000"; "jobs", "2"; "verify.method", "sat" (every door takes the same
 * names and values). An unknown name or a bad value is PQE_BAD_INPUT, and
 * pqe_error() gives the message every door gives. */
PQE_API int pqe_set(pqe_solver *s, const char *name, const char *value);
/* Every strategy, and the default portfolio, as comma-separated names:
 * "bp,bdd,kemvo,lunsk". */
PQE_API const char *pqe_strategies(void);
PQE_API const char *pqe_default_strategies(void);
/* Called often during pqe_solve and pqe_verify, maybe from another thread;
 * a nonzero return stops it. NULL: never stopped. */
PQE_API void pqe_set_terminate(pqe_solver *s, void *state, int (*terminate)(void *state));
/* Called with each clause as it is found, 0-terminated, on the thread of
 * pqe_solve; each is implied by Exists X [F]. A finished result's H is the
 * winner's: it may leave out clauses that a losing strategy sent here.
 * NULL: no calls. */
PQE_API void pqe_set_clause_callback(pqe_solver *s, void *state, void (*on_clause)(void *state, const int *clause));

/* Solves; limit in wall-clock seconds, 0 for none (negative or NaN:
 * PQE_BAD_INPUT). Refused while a clause is still open. */
PQE_API int pqe_solve(pqe_solver *s, double limit);
/* H of the last pqe_solve: the number of clauses, and clause i as a
 * 0-terminated array valid until the next pqe_solve or pqe_release (NULL
 * when i is out of range). */
PQE_API int pqe_num_clauses(pqe_solver *s);
PQE_API const int *pqe_clause(pqe_solver *s, int i);
/* The strategy that finished the last solve, or "simplification"; "" when
 * none finished. */
PQE_API const char *pqe_winner(pqe_solver *s);
/* The failures of the strategies in the last pqe_solve, each
 * "strategy <name> failed: <why>": their number, and failure i (NULL when
 * i is out of range), valid until the next pqe_solve or pqe_release. */
PQE_API int pqe_num_failures(pqe_solver *s);
PQE_API const char *pqe_failure(pqe_solver *s, int i);
/* What went wrong at no cost to H in the last pqe_solve (a temporary
 * directory that could not be removed), as pqe_num_failures and
 * pqe_failure give the failures. */
PQE_API int pqe_num_warnings(pqe_solver *s);
PQE_API const char *pqe_warning(pqe_solver *s, int i);
/* A figure of the simplification in the last pqe_solve, by name: "units",
 * "subsumed", "eliminated", "blocked", "clauses_before", "clauses_after",
 * "vars_before", "vars_after", "clauses_of_h"; -1 for an unknown name.
 * pqe_figure_name(i) lists the names (NULL past the last). */
PQE_API long long pqe_figure(pqe_solver *s, const char *name);
PQE_API const char *pqe_figure_name(int i);
/* Writes H of the last pqe_solve to path in DIMACS CNF, the header counting
 * the problem's variables; the file appears whole or not at all. */
PQE_API int pqe_write_result(pqe_solver *s, const char *path);
/* Wall-clock and CPU seconds of the last pqe_solve (CPU: this process and
 * its helpers during the call). */
PQE_API double pqe_wall_seconds(pqe_solver *s);
PQE_API double pqe_cpu_seconds(pqe_solver *s);

/* Checks H given as clauses, each 0-terminated, against the handle's
 * problem; limit in seconds, 0 for none. Returns a verdict, or
 * PQE_BAD_INPUT. The terminate callback can stop it (PQE_UNKNOWN). */
PQE_API int pqe_verify(pqe_solver *s, const int *const *clauses, int num_clauses, double limit);

/* The message of the last call that returned a status other than PQE_OK:
 * an error, a solve that did not finish, a verdict other than VERIFIED; ""
 * after a call that returned PQE_OK. Calls that return no status (the
 * getters, the callbacks' setters) leave it as it is. Valid until the next
 * call on the handle. */
PQE_API const char *pqe_error(pqe_solver *s);

#ifdef __cplusplus
}
#endif

#endif

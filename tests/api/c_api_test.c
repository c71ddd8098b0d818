/* pqe.h used from C: problems built literal by literal, H read clause by
 * clause, the callbacks, and bad calls followed by good ones. The problems
 * are small enough that their answers are known: each H is evaluated on
 * every assignment of the free variables and compared with Exists X[F].
 * Prints "N passed, N failed" and exits 1 on a failure. */
#include <stdio.h>
#include <string.h>

#include "pqe/pqe.h"

static int passed, failed;

static void expect(int ok, const char *what, pqe_solver *s) {
  if (ok) {
    passed++;
    return;
  }
  failed++;
  printf("FAILED: %s (%s)\n", what, s ? pqe_error(s) : "");
}

/* Ends a clause of the given literals (0-terminated). */
static int add_clause(pqe_solver *s, const int *lits) {
  for (; *lits != 0; lits++)
    if (pqe_add(s, *lits) != PQE_OK) return 0;
  return pqe_add(s, 0) == PQE_OK;
}

/* Whether the assignment (bit v-1 of bits is variable v) satisfies every
 * clause of H, read through pqe_clause. */
static int h_holds(pqe_solver *s, unsigned bits) {
  int i;
  for (i = 0; i < pqe_num_clauses(s); i++) {
    const int *lit = pqe_clause(s, i);
    int sat = 0;
    for (; *lit != 0; lit++) {
      int v = *lit > 0 ? *lit : -*lit;
      int value = (bits >> (v - 1)) & 1u;
      if (value == (*lit > 0)) sat = 1;
    }
    if (!sat) return 0;
  }
  return 1;
}

/* H must equal want(y2, y3) on the four assignments of the free variables
 * 2 and 3 (variable 1 is the only quantified one) and mention no other. */
static int h_is(pqe_solver *s, int (*want)(int y2, int y3)) {
  unsigned bits;
  int i;
  for (i = 0; i < pqe_num_clauses(s); i++) {
    const int *lit = pqe_clause(s, i);
    for (; *lit != 0; lit++)
      if (*lit != 2 && *lit != -2 && *lit != 3 && *lit != -3) return 0;
  }
  for (bits = 0; bits < 8; bits += 2)
    if (h_holds(s, bits) != want((bits >> 1) & 1u, (bits >> 2) & 1u)) return 0;
  return 1;
}

static int y2_or_y3(int y2, int y3) { return y2 || y3; }
static int never(int y2, int y3) { return (void)y2, (void)y3, 0; }

struct seen {
  int calls;
};

static void count_clause(void *state, const int *clause) {
  (void)clause;
  ((struct seen *)state)->calls++;
}

static int polls;
static int keep_going(void *state) {
  (void)state;
  polls++;
  return 0;
}

/* F = (x1 | y2) & (-x1 | y3), the first clause the target: Exists X[F] is
 * (y2 | y3) and F without the target says nothing, so H is (y2 | y3). */
static void solves_a_known_problem(void) {
  static const int c0[] = {1, 2, 0}, c1[] = {-1, 3, 0};
  struct seen seen = {0};
  pqe_solver *s = pqe_init();
  expect(s != NULL, "pqe_init", s);
  expect(pqe_set_num_vars(s, 3) == PQE_OK, "set_num_vars", s);
  expect(add_clause(s, c0), "clause 0", s);
  expect(pqe_target(s) == PQE_OK, "target", s);
  expect(add_clause(s, c1), "clause 1", s);
  expect(pqe_free(s, 2) == PQE_OK && pqe_free(s, 3) == PQE_OK, "free", s);
  pqe_set_clause_callback(s, &seen, count_clause);
  pqe_set_terminate(s, NULL, keep_going);
  expect(pqe_solve(s, 60) == PQE_FINISHED, "solve", s);
  expect(h_is(s, y2_or_y3), "H is y2 | y3", s);
  expect(seen.calls <= pqe_num_clauses(s) + 1, "callback calls", s);
  expect(strlen(pqe_winner(s)) > 0, "winner", s);
  expect(pqe_clause(s, pqe_num_clauses(s)) == NULL, "clause past the end", s);
  pqe_release(s);
}

/* F = (x1 | y2) & (-x1) & (-y2), every clause a target: F is
 * unsatisfiable, so H is false. Bad calls come first, each followed by a
 * call that works; the clause -x1 is built across a refused solve. */
static void bad_calls_then_full_elimination(void) {
  static const int c0[] = {1, 2, 0}, c2[] = {-2, 0};
  pqe_solver *s = pqe_init();
  expect(pqe_target(s) == PQE_BAD_INPUT && strlen(pqe_error(s)) > 0, "target before a clause", s);
  expect(pqe_set_num_vars(s, 3) == PQE_OK, "set_num_vars", s);
  /* The refused literal drops its clause (-2 | 4) whole and stops the
   * solve until cleared. */
  expect(pqe_add(s, -2) == PQE_OK, "first literal", s);
  expect(pqe_add(s, 4) == PQE_BAD_INPUT && strstr(pqe_error(s), "4") != NULL, "literal beyond the count", s);
  expect(pqe_add(s, 0) == PQE_BAD_INPUT, "end of the dropped clause", s);
  expect(add_clause(s, c0), "clause 0 after the dropped clause", s);
  expect(strcmp(pqe_error(s), "") == 0, "no stale message", s);
  expect(pqe_solve(s, 0) == PQE_BAD_INPUT && strstr(pqe_error(s), "dropped") != NULL, "solve refused", s);
  expect(pqe_clear_error(s) == PQE_OK, "clear", s);
  expect(pqe_target_index(s, 5) == PQE_BAD_INPUT, "target index out of range", s);
  expect(pqe_target_index(s, 0) == PQE_OK, "target index", s);
  expect(pqe_add(s, -1) == PQE_OK, "open clause", s);
  expect(pqe_solve(s, 0) == PQE_BAD_INPUT, "solve with an open clause", s);
  expect(pqe_add(s, 0) == PQE_OK, "end clause", s);
  expect(add_clause(s, c2), "clause 2", s);
  expect(pqe_set_strategies(s, "bp,nope") == PQE_BAD_INPUT, "unknown strategy", s);
  expect(pqe_set_strategies(s, "kemvo,bp") == PQE_OK, "strategies", s);
  expect(pqe_target_all(s) == PQE_OK, "target all", s);
  expect(pqe_declare_free(s, 2) == PQE_OK && pqe_declare_free(s, 3) == PQE_OK, "free", s);
  expect(pqe_solve(s, 60) == PQE_FINISHED, "solve", s);
  expect(h_is(s, never), "H is false", s);
  expect(pqe_add(NULL, 1) == PQE_BAD_INPUT && strlen(pqe_error(NULL)) > 0, "NULL handle", s);
  pqe_release(s);
}

int main(void) {
  printf("%s\n", pqe_signature());
  solves_a_known_problem();
  bad_calls_then_full_elimination();
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

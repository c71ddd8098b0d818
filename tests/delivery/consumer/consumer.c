/* The same problem as consumer.cpp through the C interface, built with
 * pkg-config; a refused literal on the way must not change the problem
 * solved. */
#include <stdio.h>

#include <pqe/pqe.h>

int main(void) {
  static const int clauses[][3] = {{1, 2, 0}, {-1, 3, 0}};
  pqe_solver *s = pqe_init();
  int i, j, status;
  pqe_set_num_vars(s, 3);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++) pqe_add(s, clauses[i][j]);
  pqe_target_index(s, 0);
  /* (y2 | x4): x4 is beyond the count, so the clause goes whole. */
  pqe_add(s, 2);
  pqe_add(s, 4);
  pqe_add(s, 0);
  if (pqe_solve(s, 0) != PQE_BAD_INPUT) {
    fprintf(stderr, "a problem with a dropped clause was solved\n");
    return 1;
  }
  pqe_clear_error(s);
  pqe_declare_free(s, 2);
  pqe_declare_free(s, 3);
  status = pqe_solve(s, 0);
  for (i = 0; i < pqe_num_clauses(s); i++) {
    const int *lit;
    for (lit = pqe_clause(s, i); *lit != 0; lit++) printf("%d ", *lit);
    printf("0\n");
  }
  if (status != PQE_FINISHED) fprintf(stderr, "%s\n", pqe_error(s));
  pqe_release(s);
  return status == PQE_FINISHED ? 0 : 1;
}

// pqe-solve: placeholder until the front end lands.
#include <cstdio>

int main() {
  fprintf(stderr, "pqe-solve: not built yet\n");
  return 3;
}

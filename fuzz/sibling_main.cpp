// kemvo or lunsk+ as a program of its own, for pqe-solve's whole runs: the
// program's renamed main (SIBLING_MAIN) called from a main of its own.
int SIBLING_MAIN(int argc, char **argv);

int main(int argc, char **argv) { return SIBLING_MAIN(argc, argv); }

#!/bin/sh
# Runs the solvers on one example problem and shows the input and the result.
# Usage: tools/run-example.sh <build-dir> <example-root>
# The example files are copied to a scratch directory first, so the result
# files never land next to the examples. lunsk+ runs too when it was built.
# The exit status is the first nonzero status of a solver, else 0.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 <build-dir> <example-root>" >&2
    exit 2
fi
build=$(cd "$1" 2>/dev/null && pwd) || { echo "no build directory $1" >&2; exit 2; }
example=$2
name=$(basename "$example")
for ext in cnf txt clauses; do
    if [ ! -f "$example.$ext" ]; then
        echo "missing $example.$ext" >&2
        exit 2
    fi
done
if [ ! -x "$build/kemvo" ]; then
    echo "no kemvo in $build: build it first" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pqe-example.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT INT TERM
cp "$example.cnf" "$example.txt" "$example.clauses" "$work/" || exit 2

echo "== formula $name.cnf"
cat "$work/$name.cnf"
echo "== free variables $name.txt"
cat "$work/$name.txt"
echo "== target clauses $name.clauses (0-based)"
cat "$work/$name.clauses"

final=0
# Runs one solver from inside the scratch directory (short file names) and
# shows its output and the result file it wrote.
run() {
    prog=$1
    rm -f "$work/$name.res.cnf"
    echo
    echo "== $prog $name"
    (cd "$work" && "$build/$prog" "$name")
    status=$?
    echo "== exit status of $prog: $status"
    if [ -f "$work/$name.res.cnf" ]; then
        echo "== result $name.res.cnf"
        cat "$work/$name.res.cnf"
    else
        echo "== no result file"
    fi
    [ "$final" -eq 0 ] && final=$status
}

run kemvo
[ -x "$build/lunsk+" ] && run lunsk+
exit "$final"

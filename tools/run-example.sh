#!/bin/sh
# Solves one example problem with pqe-solve (its result checked), then with
# kemvo and lunsk+, and shows the input and every result.
# Usage: tools/run-example.sh <build-dir> <example-root>[.cnf]
# The example files are copied to a scratch directory first, so the result
# files never land next to the examples. kemvo's and lunsk+'s statistics are
# cut to their closing lines unless VERBOSE=1. The exit status is the first
# nonzero status of a solver, else 0.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 <build-dir> <example-root>" >&2
    exit 2
fi
build=$(cd "$1" 2>/dev/null && pwd) || { echo "no build directory $1" >&2; exit 2; }
example=${2%.cnf}
name=$(basename "$example")
for ext in cnf txt clauses; do
    if [ ! -f "$example.$ext" ]; then
        echo "missing $example.$ext" >&2
        exit 2
    fi
done
for prog in pqe-solve kemvo lunsk+; do
    if [ ! -x "$build/$prog" ]; then
        echo "no $prog in $build: build it first" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pqe-example.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT INT TERM
cp "$example.cnf" "$example.txt" "$example.clauses" "$work/" || exit 2

echo "== formula F: $name.cnf"
cat "$work/$name.cnf"
# A number list on one line.
numbers() {
    tr -s ' \t\n' ' ' <"$1" | sed 's/^ //; s/ $//'
}
echo "== free variables Y ($name.txt): $(numbers "$work/$name.txt")"
echo "== target clauses G ($name.clauses, 0-based): $(numbers "$work/$name.clauses")"

# The closing message and the time of a run, and how many lines were left out.
closing_lines() {
    awk '/^(successful termination|not finished|Solved by preprocessing)/ || /^total time/ { print; next }
         { cut++ }
         END { if (cut) printf "   (%d lines of statistics left out; VERBOSE=1 shows them)\n", cut }'
}

final=0
# Runs one program from inside the scratch directory (short file names),
# shows its output and the result file it wrote. With a third argument, the
# output is shortened to its closing lines.
run() {
    prog=$1
    args=$2
    rm -f "$work/$name.res.cnf"
    echo
    echo "== $prog $name${args:+ $args}"
    if [ $# -eq 3 ] && [ "${VERBOSE:-0}" != 1 ]; then
        out=$(cd "$work" && "$build/$prog" "$name" $args)
        status=$?
        printf '%s\n' "$out" | closing_lines
    else
        (cd "$work" && "$build/$prog" "$name" $args)
        status=$?
    fi
    if [ -f "$work/$name.res.cnf" ]; then
        echo "== exit status $status; H in $name.res.cnf:"
        cat "$work/$name.res.cnf"
    else
        echo "== exit status $status; no result file"
    fi
    [ "$final" -eq 0 ] && final=$status
}

run pqe-solve --verify
run kemvo "" short
run lunsk+ "" short
exit "$final"

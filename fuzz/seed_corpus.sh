#!/bin/sh
# Writes the seed corpora of the harnesses under $1/<harness>/ from the
# examples and the small bundled instances.
set -e
out=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"/fuzz_dimacs "$out"/fuzz_numbers "$out"/fuzz_kemvo_options \
  "$out"/fuzz_lunsk_options "$out"/fuzz_kemvo_run "$out"/fuzz_lunsk_run "$out"/fuzz_solve_run \
  "$out"/fuzz_qdimacs "$out"/fuzz_verify_result "$out"/fuzz_capi

# Problems that both programs solve in a few hundredths of a second.
bench="syncarb5_k4 s208_k1 bobcount_k2 simple_alu_k2 syncarb5_k1 anomaly_f25 par8-1-c_y8
  par8-4-c_r13 counter4_k3 lfsr12i_i1_k5 shift6_k3 twocnt4_k3 lfsr8i_k4 arbiter3_k2 lfsr16_k6
  cmp4 mul2 cmp8 parity8 add2"
# Roots with all three files: not a result (root.res.cnf) beside them.
roots=
for f in "$repo"/examples/*.cnf; do
  r=${f%.cnf}
  if [ -f "$r.txt" ] && [ -f "$r.clauses" ]; then roots="$roots $r"; fi
done
for b in $bench; do
  roots="$roots $(find "$repo"/bench/instances -name "$b.cnf" ! -path '*/src/*' | sed 's/[.]cnf$//')"
done

# Small problems of special shapes: "name|cnf|txt|clauses".
shapes='unsat|p cnf 3 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n|3|0 1
empty_clause|p cnf 3 3\n1 -3 0\n0\n2 3 0\n|3|0
units|p cnf 4 4\n1 0\n-1 2 0\n-2 3 4 0\n-4 0\n|3|2
unused_free|p cnf 6 3\n1 2 0\n-2 3 0\n-1 -3 0\n|3 5 6|0 2
all_quantified|p cnf 4 3\n1 2 0\n-2 3 0\n-3 -4 0\n||1
all_free|p cnf 3 3\n1 2 0\n-2 3 0\n-1 -3 0\n|1 2 3|0
unterminated|p cnf 2 2\n1 0\n-1 2|2|0
huge_header|p cnf 1073741823 2\n1 2 0\n-1 0\n|2|0
many_declared|p cnf 3000000 3\n1 2 0\n-2 3 0\n-1 -3 0\n|3|0 2'

n=0
for r in $roots; do
  n=$((n + 1))
  cp "$r.cnf" "$out/fuzz_dimacs/seed$n"
  cp "$r.txt" "$out/fuzz_numbers/txt$n"
  cp "$r.clauses" "$out/fuzz_numbers/clauses$n"
  # A run input: a selector byte, then the three files separated by NUL bytes.
  for sel in 0 1 2 10 13 16 21; do
    for h in fuzz_kemvo_run fuzz_lunsk_run fuzz_solve_run; do
      { printf "\\$(printf '%03o' $sel)"; cat "$r.cnf"; printf '\0'; cat "$r.txt"; printf '\0'; cat "$r.clauses"; } \
        >"$out/$h/seed${n}_$sel"
    done
  done
done

printf "%s\n" "$shapes" | while IFS='|' read -r name cnf txt clauses; do
  for sel in 0 1 7 8 10 13 16; do
    for h in fuzz_kemvo_run fuzz_lunsk_run fuzz_solve_run; do
      { printf "\\$(printf '%03o' $sel)$cnf"; printf '\0'; echo "$txt"; printf '\0'; echo "$clauses"; } \
        >"$out/$h/${name}_$sel"
    done
  done
done

printf 'p cnf 3 2\n1 -1 2 0\n3 0\n' >"$out/fuzz_dimacs/complementary"
printf 'c comment\np cnf 5 1\n1 2 0\n3 0\n' >"$out/fuzz_dimacs/too_many"
printf '\np cnf 1 1\n1 0\n' >"$out/fuzz_dimacs/empty_line"
printf 'p cnf 2 2\n1 0\n-1 2' >"$out/fuzz_dimacs/unterminated"
printf 'p cnf 1073741823 1\n1 0\n' >"$out/fuzz_dimacs/huge_header"
printf '3 5\n\n7' >"$out/fuzz_numbers/blanks"

# The first byte chooses the reader: even QDIMACS, odd a target list.
printf '\000p cnf 4 2\na 4 0\ne 1 2 0\n1 3 0\n-2 4 0\n' >"$out/fuzz_qdimacs/prefix"
printf '\000p cnf 2 2\re 1 0\r1 2 0\r-1 2 0\r' >"$out/fuzz_qdimacs/cr"
printf '\000p cnf 2 2 1 0\n2 0\n' >"$out/fuzz_qdimacs/header_clause"
printf '\001 0 2\n4\r\n' >"$out/fuzz_qdimacs/targets"
printf 'p cnf 3 2\n-1 3 0\n1 -3 0\n' >"$out/fuzz_verify_result/right"
printf 'p cnf 3 1\n-1 3 0\n' >"$out/fuzz_verify_result/weak"
printf 'p cnf 3 1\n0\n' >"$out/fuzz_verify_result/empty_clause"
# Calls: add 1 2 0 as a target, -1 2 0, free 2, then H by index.
printf '\000\001\000\002\000\000\001\000\000\377\000\002\000\000\002\002\010\000' >"$out/fuzz_capi/small"

printf 'dr\nDl3\ne5\nG1,000\ni\nm20\nn\nout\nN\npb\nr\nS17\nt5\nv' >"$out/fuzz_kemvo_options/all"
printf 'g\n10\n20\nR\nS\npr' >"$out/fuzz_kemvo_options/window"
printf 'dl\nt30' >"$out/fuzz_lunsk_options/two"
printf 'g\n5\n7' >"$out/fuzz_lunsk_options/window"
printf 'e3\nm1000\nG2\nverbose' >"$out/fuzz_lunsk_options/limits"

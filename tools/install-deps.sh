#!/bin/sh
# Installs the build dependencies that are missing (Debian packages).
# With the argument "bench" it also installs what the benchmarks need to
# draw the plot, to spread runs over machines and to measure peak memory
# (bench/steps); with "fuzz",
# clang and its fuzzing runtime.
set -e
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
[ -f /usr/include/minisat/core/Solver.h ] || missing="$missing minisat"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/cadical.hpp ] || missing="$missing libcadical-dev"
[ -f /usr/include/bdd.h ] || missing="$missing libbdd-dev"
# The manual pages' test renders them; the package's dependencies are
# computed by dpkg-shlibdeps.
command -v groff >/dev/null 2>&1 || missing="$missing groff-base"
command -v man >/dev/null 2>&1 || missing="$missing man-db"
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
# The Python module's tests run under Debian's python3 with its pytest; the
# installed library's test builds a program with pkg-config.
/usr/bin/python3 -c "import pytest" >/dev/null 2>&1 || missing="$missing python3-pytest"
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
# The same test installs the module with pip into a virtual environment,
# offline, with the system's setuptools.
dpkg -s python3-venv >/dev/null 2>&1 || missing="$missing python3-venv"
/usr/bin/python3 -c "import setuptools" >/dev/null 2>&1 || missing="$missing python3-setuptools"
/usr/bin/python3 -m pip --version >/dev/null 2>&1 || missing="$missing python3-pip"
# The benchmark's test of spreading runs over machines uses GNU parallel.
command -v parallel >/dev/null 2>&1 || missing="$missing parallel"
# The test of a split solved on two hosts runs GNU parallel over ssh to a
# private sshd on the loopback address; parallel moves the files by rsync.
[ -x /usr/sbin/sshd ] || missing="$missing openssh-server"
command -v ssh >/dev/null 2>&1 || missing="$missing openssh-client"
command -v rsync >/dev/null 2>&1 || missing="$missing rsync"
# The test of a split solved by a SLURM array job starts a one-node cluster
# (munged, slurmctld, slurmd) of its own.
[ -x /usr/sbin/slurmctld ] && [ -x /usr/sbin/slurmd ] || missing="$missing slurm-wlm"
if [ "$1" = "bench" ]; then
  command -v gnuplot >/dev/null 2>&1 || missing="$missing gnuplot-nox"
  [ -x /usr/bin/time ] || missing="$missing time"
fi
if [ "$1" = "fuzz" ]; then
  command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
  # libFuzzer's runtime comes with the compiler-rt package of clang's version.
  if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    missing="$missing libclang-rt-dev"
  fi
fi
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y $missing || { $SUDO apt-get update && $SUDO apt-get install -y $missing; }

#!/usr/bin/env python3
"""Tests of the benchmark harness bench/run: its scheduler, its judgement of
runs, and whole benchmarks on the bundled examples one at a time, two at a
time and through GNU parallel's local login. Paths come from the environment
that CTest sets: PQE_SOURCE_DIR, PQE_BUILD_DIR.
"""

import csv
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import importlib.util
from importlib.machinery import SourceFileLoader
from pathlib import Path

SOURCE = Path(os.environ.get("PQE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("PQE_BUILD_DIR", SOURCE / "build")).resolve()
BENCH = SOURCE / "bench" / "run"

def load_bench():
    """bench/run as a module (its file name has no .py), without leaving a
    bytecode cache in the checkout."""
    sys.dont_write_bytecode = True
    loader = SourceFileLoader("bench_run", str(BENCH))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


bench = load_bench()

# A stand-in for pqe-solve: it notes its arguments, solves with kemvo as a
# child (so that the child's CPU time must be counted) and keeps its status;
# its list of strategies is the real one.
FAKE_SOLVE = """#!/bin/sh
if [ "$1" = --list-strategies ]; then exec %s "$1"; fi
echo "$@" >> "$1.args"
%s "$1" t60 >/dev/null
"""


def sh(script, cwd, log, limit=5):
    return bench.Spawn(["/bin/sh", "-c", script], str(cwd), str(log), limit)


def one_process(spawn):
    """A task that runs one process and returns its RunResult."""
    result = yield spawn
    return result


def run_processes(spawns, jobs):
    results = {}
    bench.run_tasks([one_process(s) for s in spawns], jobs, results.__setitem__)
    return [results[i] for i in range(len(spawns))]


class SchedulerTest(unittest.TestCase):

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="pqe-bench-"))
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_cpu_time_counts_the_children_and_wall_time_is_recorded(self):
        busy = "%s -c 'x = 0\nfor i in range(3000000): x += i'" % shlex.quote(sys.executable)
        run, = run_processes([sh(busy + " & wait", self.tmp, self.tmp / "log")], 1)
        self.assertEqual(run.status, 0)
        self.assertGreater(run.user_s, 0.05)
        self.assertGreaterEqual(run.wall_s, run.user_s * 0.5)

    def test_two_jobs_run_at_the_same_time(self):
        # Each run waits for the other's mark: they can only end together.
        wait_for = "touch %s; while [ ! -e %s ]; do sleep 0.01; done"
        spawns = [sh(wait_for % ("a", "b"), self.tmp, self.tmp / "a.log", limit=1),
                  sh(wait_for % ("b", "a"), self.tmp, self.tmp / "b.log", limit=1)]
        self.assertEqual([r.status for r in run_processes(spawns, 2)], [0, 0])

    def test_processes_left_behind_are_noted_and_stopped(self):
        run, = run_processes([sh("sleep 60 & echo $! > pid", self.tmp, self.tmp / "log")], 1)
        self.assertEqual(run.note, "left processes behind")
        pid = int((self.tmp / "pid").read_text())
        # Killed, it is gone or a zombie waiting for its new parent.
        for _ in range(200):
            if not Path("/proc/%d" % pid).exists() or \
                    Path("/proc/%d/stat" % pid).read_text().split()[2] == "Z":
                break
            bench.time.sleep(0.01)
        else:
            self.fail("the stray process still runs")

    def test_rows_are_handed_on_in_the_order_of_the_runs(self):
        out = []
        in_order = bench.InOrder(4, out.append)
        for index in (2, 0, 3, 1):
            in_order.add(index, index)
        self.assertEqual(out, [0, 1, 2, 3])


class JudgementTest(unittest.TestCase):

    def result(self, status, cpu, wall, output=""):
        return bench.RunResult(status, None, cpu, 0.0, wall, 1024, output)

    def test_classify(self):
        kemvo = bench.Program("kemvo", "/x/kemvo", True)
        solve = bench.Program("pqe-solve", "/x/pqe-solve", True, wall_limited=True)
        cases = [  # program, status, cpu s, wall s, output, expected (status, note)
            (kemvo, 0, 3.0, 30.0, "", (bench.FINISHED, "")),
            (kemvo, 0, 11.0, 11.0, "", (bench.NOT_FINISHED, "finished past the limit")),
            (kemvo, 1, 10.0, 10.0, "not finished", (bench.NOT_FINISHED, "")),
            (solve, 0, 19.0, 9.5, "", (bench.FINISHED, "")),
            (solve, 0, 5.0, 10.5, "", (bench.NOT_FINISHED, "finished past the limit")),
            (solve, 1, 18.0, 10.0, "not finished", (bench.NOT_FINISHED, "")),
            (solve, 2, 1.0, 1.0, "", (bench.ERROR, "result rejected by its own check")),
            (solve, 3, 0.0, 0.0, "", (bench.ERROR, "exit status 3")),
        ]
        for program, status, cpu, wall, output, expected in cases:
            with self.subTest(program=program.name, status=status, cpu=cpu, wall=wall):
                got = bench.classify(program, self.result(status, cpu, wall, output), 10)
                self.assertEqual(got, expected)

    def test_progress_text(self):
        cases = [(0, 8, 3, "bench: 0/8 runs done, 0:00:03 elapsed"),
                 (2, 8, 30, "bench: 2/8 runs done, 0:00:30 elapsed, about 0:01:30 left"),
                 (8, 8, 3700, "bench: 8/8 runs done, 1:01:40 elapsed")]
        for done, total, elapsed, text in cases:
            self.assertEqual(bench.progress_text(done, total, elapsed), text)


class WholeBenchmarkTest(unittest.TestCase):
    """The bundled examples as one family, with kemvo, lunsk+ and a stand-in
    for pqe-solve (both of its program entries)."""

    PROGRAMS = "kemvo,lunsk+,pqe-solve,pqe-solve-bp"

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="pqe-bench-"))
        family = cls.tmp / "instances" / "examples"
        family.mkdir(parents=True)
        for f in (SOURCE / "examples").iterdir():
            (family / f.name).symlink_to(f)
        build = cls.tmp / "build"
        build.mkdir()
        for program in ("kemvo", "lunsk+", "pqe-verify"):
            (build / program).symlink_to(BUILD / program)
        solve = build / "pqe-solve"
        solve.write_text(FAKE_SOLVE % (shlex.quote(str(BUILD / "pqe-solve")), shlex.quote(str(BUILD / "kemvo"))))
        solve.chmod(0o755)
        cls.build = build

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def bench(self, name, *options):
        out = self.tmp / name
        done = subprocess.run([sys.executable, str(BENCH), "--limit", "10", "--programs", self.PROGRAMS,
                               "--instances", str(self.tmp / "instances"), "--build", str(self.build),
                               "--out", str(out)] + list(options), capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(out / "runs.csv") as f:
            rows = list(csv.DictReader(f))
        return rows, done

    @staticmethod
    def outcome(rows):
        return [(r["instance"], r["program"], r["status"], r["verified"], r["h_clauses"]) for r in rows]

    def test_every_run_finishes_and_its_result_is_verified(self):
        rows, done = self.bench("one")
        self.assertEqual(len(rows), 3 * 4)
        for r in rows:
            with self.subTest(instance=r["instance"], program=r["program"]):
                self.assertEqual((r["status"], r["verified"]), (bench.FINISHED, "yes"))
                self.assertGreater(float(r["wall_time_s"]), 0)
        self.assertIn("bench: 12/12 runs done", done.stderr)

    def test_pqe_solve_gets_the_limit_as_wall_clock_option(self):
        self.bench("args", "--jobs", "2")
        args = (self.tmp / "args/work/pqe-solve/examples/small.args").read_text().split("\n")
        self.assertEqual(args[0], "small -t 10")
        args = (self.tmp / "args/work/pqe-solve-bp/examples/small.args").read_text().split("\n")
        self.assertEqual(args[0], "small -s bp -t 10")

    def test_two_jobs_and_the_local_host_give_the_same_table_as_one_job(self):
        one, _ = self.bench("jobs1")
        two, _ = self.bench("jobs2", "--jobs", "2")
        self.assertEqual(self.outcome(two), self.outcome(one))
        if shutil.which("parallel") is None:
            self.skipTest("GNU parallel is not installed (make bench installs it)")
        hosts = self.tmp / "hosts.txt"
        hosts.write_text(":\n")
        remote, done = self.bench("hosts", "--hosts", str(hosts), "--jobs", "2")
        self.assertEqual(self.outcome(remote), self.outcome(one))
        self.assertIn("on the hosts of", done.stdout)

    def test_names_reach_the_host_as_data_not_as_shell_words(self):
        if shutil.which("parallel") is None:
            self.skipTest("GNU parallel is not installed (make bench installs it)")
        odd = self.tmp / "odd-instances" / "a family"
        odd.mkdir(parents=True)
        name = "x $(touch INJECTED);'y"
        for ext in ("cnf", "txt", "clauses"):
            (odd / ("%s.%s" % (name, ext))).symlink_to(SOURCE / "examples" / ("small." + ext))
        hosts = self.tmp / "hosts-odd.txt"
        hosts.write_text(":\n")
        done = subprocess.run([sys.executable, str(BENCH), "--limit", "10", "--programs", "kemvo",
                               "--instances", str(odd.parent), "--build", str(self.build),
                               "--out", str(self.tmp / "odd out"), "--hosts", str(hosts)],
                              capture_output=True, text=True, cwd=self.tmp)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(self.tmp / "odd out" / "runs.csv") as f:
            row, = list(csv.DictReader(f))
        self.assertEqual((row["instance"], row["status"], row["verified"]), (name, bench.FINISHED, "yes"))
        self.assertEqual(list(self.tmp.rglob("INJECTED")), [])

    def test_a_host_without_the_instance_gives_an_error_row(self):
        hosts = self.tmp / "hosts-missing"
        hosts.write_text(":\n")
        if shutil.which("parallel") is None:
            self.skipTest("GNU parallel is not installed (make bench installs it)")
        # The job list names an instance the host does not have.
        args = bench.parse_args(["--hosts", str(hosts), "--limit", "10", "--build", str(self.build)])
        out = self.tmp / "missing"
        out.mkdir()
        runs = [(bench.choose_programs(self.build, "kemvo")[0], "examples", "absent", None)]
        rows = {}
        bench.run_on_hosts(args, runs, self.build, self.tmp / "instances", out, rows.__setitem__)
        self.assertEqual((rows[0]["status"], rows[0]["note"]), (bench.ERROR, "no record from the host"))


if __name__ == "__main__":
    unittest.main()

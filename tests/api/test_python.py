"""The Python module pqe on the shared table of problems (printed by the
program api_cases, whose path is in PQE_API_CASES); every result is judged
by the truth-table checker through `api_cases check`. Run with pytest, the
module on PYTHONPATH."""

import ast
import glob
import json
import os
import pydoc
import signal
import subprocess
import sys
import tempfile
import textwrap
import threading
import time
from pathlib import Path

import pytest

import pqe

API_CASES = os.environ["PQE_API_CASES"]
# A long solve: none of the strategies finishes it within a minute.
LONG_PROBLEM = Path(__file__).resolve().parents[2] / "bench/instances/hwmcc-pg/brp_k5"


def load_cases():
    listing = subprocess.run([API_CASES, "list"], capture_output=True, text=True, check=True)
    return [json.loads(line) for line in listing.stdout.splitlines()]


CASES = load_cases()


def checker_verdict(case, h):
    """The truth-table checker's word on h: (correct, its output)."""
    text = "".join(" ".join(map(str, clause)) + " 0\n" for clause in h)
    done = subprocess.run([API_CASES, "check", case["name"]], input=text, capture_output=True, text=True)
    assert done.returncode in (0, 1), done.stdout + done.stderr
    return done.returncode == 0, done.stdout.strip()


def assert_correct(case, h):
    ok, why = checker_verdict(case, h)
    assert ok, why


def solve_case(case, **options):
    return pqe.solve(case["clauses"], case["free"], case["targets"], **options)


def read_root(root):
    """The three files of a problem (clean DIMACS, as the bench's are)."""
    clauses, clause = [], []
    for line in Path(str(root) + ".cnf").read_text().splitlines():
        if line.startswith(("c", "p")):
            continue
        for lit in map(int, line.split()):
            if lit:
                clause.append(lit)
            else:
                clauses.append(clause)
                clause = []
    free = [int(v) for v in Path(str(root) + ".txt").read_text().split()]
    targets = [int(i) for i in Path(str(root) + ".clauses").read_text().split()]
    return clauses, free, targets


def small_case():
    """A case whose H is not empty, so that clauses reach on_clause."""
    return next(c for c in CASES if not checker_verdict(c, [])[0])


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_every_case_solves_right_and_on_clause_sees_implied_clauses(case):
    seen = []
    result = solve_case(case, timeout=60, on_clause=seen.append)
    assert result.status == "finished", result.reason
    assert result.reason == ""
    assert result.stats.winner
    assert result.stats.wall_seconds >= 0 and result.stats.cpu_seconds >= 0
    assert_correct(case, result.clauses)
    # Clauses implied by Exists X[F] over the free variables keep a correct
    # H correct; any other would spoil it.
    assert_correct(case, result.clauses + seen)


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_verify_agrees_with_the_checker(case):
    solved = solve_case(case, timeout=60).clauses
    assert pqe.verify(case["clauses"], case["free"], case["targets"], solved, timeout=60).verdict == "VERIFIED"
    empty_ok, _ = checker_verdict(case, [])
    verdict = pqe.verify(case["clauses"], case["free"], case["targets"], [], timeout=60)
    assert verdict.verdict == ("VERIFIED" if empty_ok else "WRONG")
    assert (verdict.reason == "") == empty_ok


@pytest.mark.parametrize("strategies", [["bp"], ["kemvo"], "lunsk", ("lunsk", "bp")])
def test_strategies_and_jobs_are_taken(strategies):
    case = small_case()
    result = solve_case(case, timeout=60, jobs=1, strategies=strategies)
    assert result.status == "finished", result.reason
    assert_correct(case, result.clauses)


def unsettled_case():
    """A case the simplification leaves to the strategies."""
    first = pqe.STRATEGIES[0]
    return next(c for c in CASES if solve_case(c, timeout=60, strategies=[first]).stats.winner == first)


def test_every_strategy_of_the_library_round_trips():
    case = unsettled_case()
    assert set(pqe.DEFAULT_STRATEGIES) <= set(pqe.STRATEGIES)
    for name in pqe.STRATEGIES:
        result = solve_case(case, timeout=60, strategies=[name])
        assert (result.status, result.stats.winner) == ("finished", name), result.reason
        assert_correct(case, result.clauses)


def test_settings_reach_their_strategy_and_the_check():
    clauses, free, targets = read_root(Path(__file__).resolve().parents[2] / "bench/instances/equiv/mul4")
    tight = pqe.solve(clauses, free, targets, timeout=60, strategies=["bdd"], settings={"bdd.nodes": 1024})
    assert tight.status == "failed" and "past its budget" in tight.reason, tight.reason
    ample = pqe.solve(clauses, free, targets, timeout=60, strategies=["bdd"], settings={"bdd.nodes": 10**6})
    assert (ample.status, ample.stats.winner) == ("finished", "bdd"), ample.reason
    case = small_case()
    solved = solve_case(case, timeout=60).clauses
    for method in ("sat", "diagrams"):
        verdict = pqe.verify(case["clauses"], case["free"], case["targets"], solved, settings={"verify.method": method})
        assert verdict.verdict == "VERIFIED", verdict.reason


# The command line, C and C++ refuse these with the same words
# (tests/api/test_tables.cpp).
BAD_SETTINGS = [
    ({"bdd.nodes": 1023}, "bad value '1023' for bdd.nodes: expected a whole number from 1024 to 1073741824"),
    ({"jobs": 1025}, "bad value '1025' for jobs: expected a whole number from 0 to 1024"),
    ({"time": -1}, "bad value '-1' for time: expected seconds from 0 to 31536000, such as 60 or 0.5"),
    ({"verify.method": "fast"}, "bad value 'fast' for verify.method: expected auto, diagrams or sat"),
    ({"bdd.node": 5000}, "unknown setting 'bdd.node': expected time, jobs, verify.method or bdd.nodes"),
    (["bdd.nodes"], "settings: ['bdd.nodes'] is not a mapping of names to values"),
]


@pytest.mark.parametrize("settings,message", BAD_SETTINGS, ids=[str(s) for s, _ in BAD_SETTINGS])
def test_bad_settings_are_refused_with_the_libraries_words(settings, message):
    case = small_case()
    with pytest.raises(pqe.InputError) as raised:
        solve_case(case, timeout=60, settings=settings)
    assert str(raised.value) == message


# (what to change in the call, a part of the message)
BAD_CALLS = [
    ({"clauses": [[1, 0, 2]]}, "literal 0"),
    ({"clauses": [[1, "2"]]}, "not an integer"),
    ({"clauses": [[1], 5]}, "not a list of integers"),
    ({"clauses": 5}, "not a list of clauses"),
    ({"clauses": [[1, 2**31]]}, "out of range"),
    ({"clauses": [[-(2**31)]]}, "out of range"),
    ({"free": [0]}, "out of range"),
    ({"free": [1.5]}, "not an integer"),
    ({"free": 2}, "not a list of variables"),
    ({"targets": 0}, "not a list of clause indices"),
    ({"targets": [10**6]}, "out of range"),
    ({"targets": [-1]}, "out of range"),
    ({"timeout": -1}, "bad value '-1' for time"),
    ({"timeout": float("nan")}, "for time"),
    ({"timeout": "soon"}, "not a number"),
    ({"timeout": 0}, "more than 0 seconds, or None"),
    ({"on_clause": 5}, "not callable"),
    ({"jobs": -1}, "bad value '-1' for jobs"),
    ({"strategies": ["bp", "fast"]}, "'fast'"),
    ({"strategies": ["bp", "bp"]}, "strategy bp given twice"),
    ({"strategies": 5}, "not a list of strategy names"),
    ({"strategies": ["bp", 5]}, "not a list of strategy names"),
]


@pytest.mark.parametrize("change,message", BAD_CALLS, ids=[str(c) for c, _ in BAD_CALLS])
def test_bad_input_raises_and_the_next_call_works(change, message):
    case = small_case()
    call = dict(clauses=case["clauses"], free=case["free"], targets=case["targets"], timeout=60)
    call.update(change)
    with pytest.raises(pqe.InputError, match=message) as raised:
        pqe.solve(**call)
    assert isinstance(raised.value, ValueError)
    assert str(raised.value)
    result = solve_case(case, timeout=60)
    assert result.status == "finished", result.reason
    assert_correct(case, result.clauses)


def test_bad_h_for_verify_raises():
    case = small_case()
    with pytest.raises(pqe.InputError, match="literal 0"):
        pqe.verify(case["clauses"], case["free"], case["targets"], [[1, 0]])
    assert pqe.verify(case["clauses"], case["free"], case["targets"], [[case["free"][0]]], timeout=60).verdict \
        in ("WRONG", "VERIFIED")


def test_an_exception_in_on_clause_stops_the_solve_and_is_raised():
    case = small_case()

    def refuse(clause):
        raise RuntimeError("no more, thanks")

    with pytest.raises(RuntimeError, match="no more"):
        solve_case(case, timeout=60, on_clause=refuse)
    assert_correct(case, solve_case(case, timeout=60).clauses)


def test_timeout_ends_a_long_solve_with_implied_clauses_so_far():
    clauses, free, targets = read_root(LONG_PROBLEM)
    start = time.monotonic()
    result = pqe.solve(clauses, free, targets, timeout=0.5)
    assert result.status == "limit"
    assert result.reason
    assert time.monotonic() - start < 10
    free_set = set(free)
    assert all(abs(lit) in free_set for clause in result.clauses for lit in clause)


def test_the_library_is_found_through_pqe_library_without_the_written_path(tmp_path):
    library = os.path.join(os.path.dirname(pqe.__file__), pqe._location.LIBRARY)
    copy = tmp_path / "pqe"
    copy.mkdir()
    (copy / "__init__.py").write_text(Path(pqe.__file__).read_text())
    script = "import pqe; print(pqe.solve([[1, 2], [-1, 3]], [2, 3], [0], timeout=60).status)"
    env = dict(os.environ, PYTHONPATH=str(tmp_path), PYTHONDONTWRITEBYTECODE="1")
    env.pop("PQE_LIBRARY", None)
    missing = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    assert missing.returncode != 0 and "PQE_LIBRARY" in missing.stderr
    env["PQE_LIBRARY"] = os.path.normpath(library)
    found = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    assert found.stdout.strip() == "finished", found.stderr


CHILD = textwrap.dedent("""
    import sys
    import pqe
    sys.path.insert(0, sys.argv[1])
    from test_python import read_root
    clauses, free, targets = read_root(sys.argv[2])
    print("solving", flush=True)
    try:
        pqe.solve(clauses, free, targets)
        print("finished before the interrupt", flush=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    after = pqe.solve([[1, 2], [-1, 3]], free=[2, 3], targets=[0], timeout=60)
    print("after:", after.status, flush=True)
""")


def processes_in_session(sid):
    found = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # gone meanwhile
        if int(fields[3]) == sid and fields[0] != "Z":
            found.append(stat.parent.name)
    return found


def test_ctrl_c_stops_a_solve_cleanly_and_the_process_goes_on():
    with tempfile.TemporaryDirectory(prefix="pqe-ctrl-c-") as tmp:
        env = dict(os.environ, TMPDIR=tmp, PYTHONDONTWRITEBYTECODE="1")
        # Its own session and process group, as a terminal's foreground job.
        child = subprocess.Popen([sys.executable, "-c", CHILD, str(Path(__file__).parent), str(LONG_PROBLEM)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                                 start_new_session=True)
        try:
            assert child.stdout.readline().strip() == "solving"
            time.sleep(1.5)  # the helpers are running by now
            os.killpg(child.pid, signal.SIGINT)  # what Ctrl-C sends
            out, err = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        assert child.returncode == 0, err
        assert out.splitlines() == ["interrupted", "after: finished"], out + err
        time.sleep(0.2)
        assert processes_in_session(child.pid) == []
        assert os.listdir(tmp) == []


# ------------------------------------------------------------------ Solver

def write_root(root, case):
    """The three files of a case."""
    lines = ["p cnf %d %d" % (case["num_vars"], len(case["clauses"]))]
    lines += [" ".join(map(str, clause)) + " 0" for clause in case["clauses"]]
    Path(str(root) + ".cnf").write_text("\n".join(lines) + "\n")
    Path(str(root) + ".txt").write_text(" ".join(map(str, case["free"])) + "\n")
    Path(str(root) + ".clauses").write_text(" ".join(map(str, case["targets"])) + "\n")


def read_dimacs(path):
    clauses = []
    for line in Path(path).read_text().splitlines():
        if line and not line.startswith(("c", "p")):
            clauses.append([int(lit) for lit in line.split()[:-1]])
    return clauses


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_solver_built_clause_by_clause_solves_right(case):
    targets = set(case["targets"] or [])
    with pqe.Solver(jobs=2) as s:
        for i, clause in enumerate(case["clauses"]):
            s.add_clause(clause, target=i in targets)
        if case["targets"] is None:
            s.target_all()
        s.add_free(case["free"])
        assert s.clauses == [] and s.stats is None
        result = s.solve(timeout=60)
        assert result.status is pqe.Status.FINISHED and result.status == "finished", result.reason
        assert_correct(case, result.clauses)
        assert s.clauses == result.clauses and s.stats == result.stats
        assert result.failures == [] and result.warnings == [] and result.reason == ""
        figures = result.stats.simplification
        assert figures["clauses_of_h"] <= len(result.clauses)
        assert all(value >= 0 for value in figures.values())
        assert s.verify(result.clauses, timeout=60).verdict is pqe.Verdict.VERIFIED
        # Solved again, it gives a correct H again.
        assert_correct(case, s.solve(timeout=60).clauses)


def test_solver_reads_files_and_writes_h(tmp_path):
    case = small_case()
    root = tmp_path / "p"
    write_root(root, case)
    with pqe.Solver() as s:
        s.read_files(str(root))
        assert s.solve(timeout=60).status == "finished"
        s.write_result(str(tmp_path / "h.cnf"))
        assert_correct(case, read_dimacs(tmp_path / "h.cnf"))
    free = set(case["free"])
    quantified = sorted({abs(lit) for c in case["clauses"] for lit in c} - free)
    qdimacs = "p cnf %d %d\ne %s 0\n" % (case["num_vars"], len(case["clauses"]), " ".join(map(str, quantified)))
    qdimacs += "".join(" ".join(map(str, c)) + " 0\n" for c in case["clauses"])
    (tmp_path / "p.qdimacs").write_text(qdimacs)
    with pqe.Solver() as s:
        s.read_qdimacs(tmp_path / "p.qdimacs")
        s.read_targets(str(root) + ".clauses")
        assert_correct(case, s.solve(timeout=60).clauses)


def assert_y2_or_y3(h):
    """F = (x1 | y2) (-x1 | y3), the first clause the target, y2 and y3
    free: H must be over y2, y3 and equivalent to (y2 | y3), judged on its
    truth table."""
    assert all(abs(lit) in (2, 3) for c in h for lit in c), h
    for y2 in (False, True):
        for y3 in (False, True):
            value = {2: y2, 3: y3}
            assert all(any(value[abs(lit)] == (lit > 0) for lit in c) for c in h) == (y2 or y3), h


# (call on a Solver, a part of the message)
BAD_SOLVER_CALLS = [
    (lambda s, tmp: s.read_files(str(tmp / "missing")), "missing"),
    (lambda s, tmp: s.read_qdimacs(str(tmp / "missing.qdimacs")), "cannot open"),
    (lambda s, tmp: s.read_targets(str(tmp / "missing.clauses")), "cannot open"),
    (lambda s, tmp: s.read_files(5), "not a path"),
    (lambda s, tmp: s.write_result(str(tmp / "no" / "h.cnf")), "cannot write"),
    (lambda s, tmp: s.add_clause([1, 4]), "beyond"),
    (lambda s, tmp: s.add_clause("12"), "not a list of integers"),
    (lambda s, tmp: s.add_free(0), "out of range"),
    (lambda s, tmp: s.add_target(7), "out of range"),
    (lambda s, tmp: s.set_num_vars(-1), "-1"),
    (lambda s, tmp: s.solve(timeout=-2), "bad value .-2. for time"),
    (lambda s, tmp: s.verify([[1, 0]]), "literal 0"),
]


@pytest.mark.parametrize("call,message", BAD_SOLVER_CALLS, ids=[m for _, m in BAD_SOLVER_CALLS])
def test_solver_refuses_bad_calls_and_stays_usable(tmp_path, call, message):
    """The problem of assert_y2_or_y3, at most 3 variables: after the bad
    call, H must be right (a refused clause dropped whole, not shortened)."""
    with pqe.Solver() as s:
        s.set_num_vars(3)
        s.add_clause([1, 2], target=True)
        with pytest.raises(pqe.InputError, match=message):
            call(s, tmp_path)
        s.add_clause([-1, 3])
        s.add_free([2, 3])
        result = s.solve(timeout=60)
        assert result.status == "finished", result.reason
    assert_y2_or_y3(result.clauses)
    with pytest.raises(pqe.InputError, match="closed"):
        s.add_clause([1])


def test_interrupt_from_another_thread_stops_a_long_solve():
    with pqe.Solver() as s:
        s.read_files(str(LONG_PROBLEM))
        clauses, free, targets = read_root(LONG_PROBLEM)
        timer = threading.Timer(0.5, s.interrupt)
        start = time.monotonic()
        timer.start()
        result = s.solve()
        timer.join()
        assert result.status is pqe.Status.STOPPED
        assert result.reason == "stopped"
        assert time.monotonic() - start < 10
        assert all(abs(lit) in set(free) for clause in result.clauses for lit in clause)
        # The stop was for that solve only: the next one runs to its limit.
        assert s.solve(timeout=0.3).status is pqe.Status.LIMIT


def test_version_type_marker_and_documentation():
    assert pqe.__version__ == pqe.signature().split()[1]
    assert (Path(pqe.__file__).parent / "py.typed").is_file()
    text = pydoc.render_doc(pqe, renderer=pydoc.plaintext)
    for word in ("class Solver", "interrupt(self)", "class Status", "class InputError", "solve(clauses"):
        assert word in text, word


# The lowest Python the module supports, as pyproject.toml states it.
LOWEST_PYTHON = (3, 7)


def lowest_python():
    """An interpreter of the lowest supported version, if the machine has
    one: Debian's, or one that pyenv installed (not pyenv's shim, which
    may refuse to run it)."""
    name = "python%d.%d" % LOWEST_PYTHON
    if os.path.exists("/usr/bin/" + name):
        return "/usr/bin/" + name
    pattern = os.path.expanduser("~/.pyenv/versions/%d.%d.*/bin/%s" % (LOWEST_PYTHON + (name,)))
    candidates = sorted(glob.glob(pattern))
    return candidates[-1] if candidates else None


def test_the_lowest_supported_python_runs_the_module():
    source = Path(pqe.__file__).read_text()
    ast.parse(source, feature_version=LOWEST_PYTHON)
    pyproject = (Path(__file__).resolve().parents[2] / "libpqe/python/pyproject.toml").read_text()
    assert 'requires-python = ">=%d.%d"' % LOWEST_PYTHON in pyproject
    python = lowest_python()
    if python is None:
        pytest.skip("no Python %d.%d on this machine" % LOWEST_PYTHON)
    script = ("import pqe\n"
              "with pqe.Solver() as s:\n"
              "    s.add_clause([1, 2], target=True)\n"
              "    s.add_clause([-1, 3])\n"
              "    s.add_free([2, 3])\n"
              "    r = s.solve(timeout=60)\n"
              "print(r.status.value, sorted(sorted(c) for c in r.clauses))\n")
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    done = subprocess.run([python, "-c", script], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split(" ", 1)[0] == "finished", done.stdout
    assert_y2_or_y3(json.loads(done.stdout.split(" ", 1)[1]))

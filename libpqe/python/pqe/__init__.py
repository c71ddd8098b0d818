"""Partial quantifier elimination for CNF formulas, from Python.

    import pqe
    result = pqe.solve([[1, 2], [-1, 3]], free=[2, 3], targets=[0])
    print(result.status, result.clauses)   # finished, H equivalent to [[2, 3]]

Given the clauses of F (lists of DIMACS literals), its free variables (every
other variable is quantified) and the indices of the target clauses G,
solve() computes H over the free variables with
H and Exists X [F \\ G] equivalent to Exists X [F]. With targets=None every
clause is a target: H is equivalent to Exists X [F].

The module calls libpqe's C interface through ctypes: one library serves C
and Python, and the module needs no compiler. The library is found through
the path written beside the module when it was built or installed, or at
the path in the environment variable PQE_LIBRARY.

A solve runs in a worker thread, so that Ctrl-C stops it cleanly: the
library stops its helpers and removes its temporary files, then
KeyboardInterrupt is raised.
"""

import ctypes
import operator
import os
import threading
from dataclasses import dataclass, field
from typing import Callable, Iterable, List, Mapping, Optional, Sequence

__all__ = ["solve", "verify", "InputError", "Result", "Stats", "Verification", "signature", "STRATEGIES",
           "DEFAULT_STRATEGIES"]

# The C interface's return values (pqe.h).
_OK = 0
_STATUS = {0: "finished", 1: "limit", 2: "stopped", 3: "failed"}
_BAD_INPUT = 4
_VERDICT = {0: "VERIFIED", 1: "WRONG", 2: "UNKNOWN"}
_INT_MAX = 2**31 - 1

# How often the waiting thread looks up from a solve, so that Ctrl-C is
# seen promptly.
_POLL_SECONDS = 0.05


class InputError(ValueError):
    """Bad input: a literal, variable or index out of range, a bad option.
    The message is the library's."""


@dataclass
class Stats:
    winner: str  # the strategy that finished, "simplification", or ""
    wall_seconds: float
    cpu_seconds: float  # this process and its helpers, during the solve


@dataclass
class Result:
    status: str  # "finished", "limit", "stopped" or "failed"
    clauses: List[List[int]]  # H; when not finished, the clauses found so far
    stats: Stats
    reason: str = ""  # not finished: why


@dataclass
class Verification:
    verdict: str  # "VERIFIED", "WRONG" or "UNKNOWN"
    reason: str = ""  # WRONG, UNKNOWN: why


_TERMINATE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
_ON_CLAUSE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int))
_INT_P = ctypes.POINTER(ctypes.c_int)
# NULL callbacks: no terminate, no clause callback.
_NO_TERMINATE = _TERMINATE()
_NO_ON_CLAUSE = _ON_CLAUSE()


def _library_path():
    override = os.environ.get("PQE_LIBRARY")
    if override:
        return override
    try:
        from ._location import LIBRARY
    except ImportError:
        raise ImportError("pqe: this copy of the module was not built or installed (no _location.py); "
                          "set PQE_LIBRARY to the path of libpqe.so.1") from None
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY))


def _load():
    lib = ctypes.CDLL(_library_path())
    handle = ctypes.c_void_p
    signatures = {
        "pqe_signature": ([], ctypes.c_char_p),
        "pqe_init": ([], handle),
        "pqe_release": ([handle], None),
        "pqe_add": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_free": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_target_index": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_target_all": ([handle], ctypes.c_int),
        "pqe_set_jobs": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_set_strategies": ([handle, ctypes.c_char_p], ctypes.c_int),
        "pqe_set": ([handle, ctypes.c_char_p, ctypes.c_char_p], ctypes.c_int),
        "pqe_strategies": ([], ctypes.c_char_p),
        "pqe_default_strategies": ([], ctypes.c_char_p),
        "pqe_set_terminate": ([handle, ctypes.c_void_p, _TERMINATE], None),
        "pqe_set_clause_callback": ([handle, ctypes.c_void_p, _ON_CLAUSE], None),
        "pqe_solve": ([handle, ctypes.c_double], ctypes.c_int),
        "pqe_num_clauses": ([handle], ctypes.c_int),
        "pqe_clause": ([handle, ctypes.c_int], _INT_P),
        "pqe_winner": ([handle], ctypes.c_char_p),
        "pqe_wall_seconds": ([handle], ctypes.c_double),
        "pqe_cpu_seconds": ([handle], ctypes.c_double),
        "pqe_verify": ([handle, ctypes.POINTER(_INT_P), ctypes.c_int, ctypes.c_double], ctypes.c_int),
        "pqe_error": ([handle], ctypes.c_char_p),
    }
    for name, (args, result) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = args
        function.restype = result
    return lib


_lib = _load()

# Every strategy, and the default portfolio, by name: the library's lists.
STRATEGIES = tuple(_lib.pqe_strategies().decode().split(","))
DEFAULT_STRATEGIES = tuple(_lib.pqe_default_strategies().decode().split(","))


def signature() -> str:
    """The library's name and version, "libpqe 1.0.0"."""
    return _lib.pqe_signature().decode()


def _c_int(value, what, low=-_INT_MAX):
    """value as an int the C interface takes, else InputError."""
    try:
        number = operator.index(value)
    except TypeError:
        raise InputError("%s: %r is not an integer" % (what, value)) from None
    if not low <= number <= _INT_MAX:
        raise InputError("%s: %d is out of range" % (what, number))
    return number


def _seconds(timeout):
    if timeout is None:
        return 0.0
    try:
        return float(timeout)
    except (TypeError, ValueError):
        raise InputError("timeout: %r is not a number of seconds" % (timeout,)) from None


def _literals(clause, what):
    """The literals of one clause, none 0 (0 would end it early in C)."""
    try:
        lits = [_c_int(lit, what) for lit in clause]
    except TypeError:
        raise InputError("%s: %r is not a list of literals" % (what, clause)) from None
    if 0 in lits:
        raise InputError("%s: the literal 0 cannot stand in a clause" % what)
    return lits


def _read_clause(lits):
    clause = []
    i = 0
    while lits[i] != 0:
        clause.append(lits[i])
        i += 1
    return clause


def _wait_through_interrupts(done):
    """Waits for the event even when Ctrl-C is pressed again."""
    while not done.is_set():
        try:
            done.wait()
        except KeyboardInterrupt:
            pass


class _Solver:
    """One C handle, released when the with-block ends."""

    def __init__(self):
        self.s = _lib.pqe_init()
        if not self.s:
            raise MemoryError("pqe: cannot make a solver handle")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        _lib.pqe_release(self.s)

    def check(self, code):
        if code == _BAD_INPUT:
            raise InputError(self.error())
        return code

    def error(self):
        return _lib.pqe_error(self.s).decode(errors="replace")

    def load(self, clauses, free, targets):
        for i, clause in enumerate(clauses):
            for lit in _literals(clause, "clause %d" % i):
                self.check(_lib.pqe_add(self.s, lit))
            self.check(_lib.pqe_add(self.s, 0))
        for v in free:
            self.check(_lib.pqe_free(self.s, _c_int(v, "free variable")))
        if targets is None:
            self.check(_lib.pqe_target_all(self.s))
        else:
            for index in targets:
                self.check(_lib.pqe_target_index(self.s, _c_int(index, "target index")))

    def configure(self, settings):
        """Each setting by name, as the command line's --set NAME=VALUE;
        the library checks it."""
        if settings is None:
            return
        try:
            items = list(settings.items())
        except AttributeError:
            raise InputError("settings: %r is not a mapping of names to values" % (settings,)) from None
        for name, value in items:
            self.check(_lib.pqe_set(self.s, str(name).encode(), str(value).encode()))

    def run(self, call):
        """call() in a worker thread, stopped through the terminate callback
        when Ctrl-C reaches the waiting thread; the handle is in use only
        while the worker runs, so it is safe to release afterwards."""
        stop = threading.Event()
        terminate = _TERMINATE(lambda _state: 1 if stop.is_set() else 0)
        _lib.pqe_set_terminate(self.s, None, terminate)
        outcome = {}
        # The worker's own event, not Thread.join: a Ctrl-C that interrupts
        # join() can leave the thread marked as ended while it still runs
        # (Python 3.11), and the solve would then outlive the interpreter.
        done = threading.Event()

        def work():
            try:
                outcome["code"] = call(stop)
            except BaseException as e:  # handed to the waiting thread
                outcome["error"] = e
            finally:
                done.set()

        worker = threading.Thread(target=work, name="pqe-solve", daemon=True)
        worker.start()
        try:
            while not done.wait(_POLL_SECONDS):
                pass
        except KeyboardInterrupt:
            stop.set()
            _wait_through_interrupts(done)
            raise
        finally:
            _lib.pqe_set_terminate(self.s, None, _NO_TERMINATE)
        if "error" in outcome:
            raise outcome["error"]
        return self.check(outcome["code"])

    def clauses(self):
        return [_read_clause(_lib.pqe_clause(self.s, i)) for i in range(_lib.pqe_num_clauses(self.s))]


def solve(clauses: Iterable[Sequence[int]], free: Iterable[int], targets: Optional[Iterable[int]] = None,
          timeout: Optional[float] = None, jobs: Optional[int] = None,
          on_clause: Optional[Callable[[List[int]], None]] = None,
          strategies: Optional[Iterable[str]] = None, settings: Optional[Mapping[str, object]] = None) -> Result:
    """Computes H for F = clauses, the free variables and the target
    clause indices (None: every clause, full elimination).

    timeout: wall-clock seconds (None: no limit); jobs: strategies at once
    (None: the cores); strategies: among STRATEGIES (None: the default
    portfolio, DEFAULT_STRATEGIES); settings: by name, the command line's
    --set NAME=VALUE ({"bdd.nodes": 5000}; pqe-solve --list-settings shows
    them), applied before timeout and jobs.
    on_clause(clause) is called with each clause of H as soon as it is
    found, from the worker thread; an exception it raises stops the solve
    and is raised again here. Raises InputError on bad input."""
    limit = _seconds(timeout)
    with _Solver() as solver:
        solver.load(clauses, free, targets)
        solver.configure(settings)
        if jobs is not None:
            solver.check(_lib.pqe_set_jobs(solver.s, _c_int(jobs, "jobs")))
        if strategies is not None:
            names = strategies if isinstance(strategies, str) else ",".join(strategies)
            solver.check(_lib.pqe_set_strategies(solver.s, names.encode()))
        callback_errors = []

        def solve_call(stop):
            def seen(_state, lits):
                try:
                    on_clause(_read_clause(lits))
                except BaseException as e:  # raised again by solve()
                    callback_errors.append(e)
                    stop.set()

            callback = _ON_CLAUSE(seen) if on_clause else _NO_ON_CLAUSE
            _lib.pqe_set_clause_callback(solver.s, None, callback)
            try:
                return _lib.pqe_solve(solver.s, limit)
            finally:
                _lib.pqe_set_clause_callback(solver.s, None, _NO_ON_CLAUSE)

        code = solver.run(solve_call)
        if callback_errors:
            raise callback_errors[0]
        stats = Stats(winner=_lib.pqe_winner(solver.s).decode(), wall_seconds=_lib.pqe_wall_seconds(solver.s),
                      cpu_seconds=_lib.pqe_cpu_seconds(solver.s))
        return Result(status=_STATUS[code], clauses=solver.clauses(), stats=stats, reason=solver.error())


def verify(clauses: Iterable[Sequence[int]], free: Iterable[int], targets: Optional[Iterable[int]],
           h: Iterable[Sequence[int]], timeout: Optional[float] = None,
           settings: Optional[Mapping[str, object]] = None) -> Verification:
    """Decides whether h is a correct H for the problem (targets None: every
    clause a target). timeout: seconds of the checks (None: no limit);
    settings: by name, as for solve ({"verify.method": "sat"}).
    Raises InputError on bad input."""
    rows = [(ctypes.c_int * (len(lits) + 1))(*lits, 0)
            for lits in (_literals(clause, "clause %d of h" % i) for i, clause in enumerate(h))]
    array = (_INT_P * max(len(rows), 1))(*[ctypes.cast(row, _INT_P) for row in rows])
    limit = _seconds(timeout)
    with _Solver() as solver:
        solver.load(clauses, free, targets)
        solver.configure(settings)
        code = solver.run(lambda _stop: _lib.pqe_verify(solver.s, array, len(rows), limit))
        return Verification(verdict=_VERDICT[code], reason=solver.error())

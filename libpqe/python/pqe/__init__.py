"""Partial quantifier elimination for CNF formulas, from Python.

    import pqe
    with pqe.Solver() as s:
        s.add_clause([1, 2], target=True)    # x1 | y2, a target clause
        s.add_clause([-1, 3])                # -x1 | y3
        s.add_free([2, 3])
        result = s.solve(timeout=60)
    print(result.status, result.clauses)     # finished [[2, 3]]

    pqe.solve([[1, 2], [-1, 3]], free=[2, 3], targets=[0])   # the same at once

Given the clauses of F (lists of DIMACS literals), its free variables (every
other variable is quantified) and the target clauses G, a solve computes H
over the free variables with H and Exists X [F \\ G] equivalent to
Exists X [F]. With every clause a target (targets=None in pqe.solve,
Solver.target_all()), H is equivalent to Exists X [F].

A Solver holds one problem: built clause by clause or read from files
(read_files, read_qdimacs), solved as often as wanted, stopped from another
thread with interrupt(). Bad input of any kind raises InputError (a
ValueError) with the library's message; the solver stays usable.

A solve runs in a worker thread, so that Ctrl-C stops it cleanly: the
library stops its helpers and removes its temporary files, then
KeyboardInterrupt is raised.

The module calls libpqe's C interface through ctypes (Python 3.7 or later,
no compiler needed). It finds libpqe.so.1 at the path in the environment
variable PQE_LIBRARY, else through the path written beside the module when
the build made or installed it, else through the system's library search
(LD_LIBRARY_PATH, ldconfig), as after `pip install` of this folder.
"""

import ctypes
import enum
import operator
import os
import threading
from dataclasses import dataclass, field
from typing import Callable, Dict, Iterable, List, Mapping, Optional, Sequence, Union

__version__ = "1.0.0"

__all__ = ["Solver", "solve", "verify", "InputError", "Status", "Verdict", "Result", "Stats", "Verification",
           "signature", "STRATEGIES", "DEFAULT_STRATEGIES", "__version__"]

_OK = 0
_BAD_INPUT = 4
_INT_MAX = 2**31 - 1
_LIBRARY_NAME = "libpqe.so.1"

# How often the waiting thread looks up from a solve, so that Ctrl-C is
# seen promptly.
_POLL_SECONDS = 0.05


class InputError(ValueError):
    """Bad input: a literal, variable or index out of range, a bad option,
    a file that cannot be read or written. The message is the library's."""


class _Named(str, enum.Enum):
    """A member that is its word: equal to it, printed as it."""

    def __str__(self):
        return str(self.value)


class Status(_Named):
    """How a solve ended. Each member equals and prints as its word,
    "finished", "limit", "stopped" or "failed"."""
    FINISHED = "finished"  # H is complete
    LIMIT = "limit"  # the time limit was reached: H holds the clauses found so far
    STOPPED = "stopped"  # interrupt() or Ctrl-C stopped it: likewise
    FAILED = "failed"  # every strategy failed; Result.failures say why


class Verdict(_Named):
    """What verify decided; each member equals and prints as its name."""
    VERIFIED = "VERIFIED"
    WRONG = "WRONG"
    UNKNOWN = "UNKNOWN"


# In the order of the C interface's codes (pqe.h).
_STATUS = [Status.FINISHED, Status.LIMIT, Status.STOPPED, Status.FAILED]
_VERDICT = [Verdict.VERIFIED, Verdict.WRONG, Verdict.UNKNOWN]


@dataclass
class Stats:
    """Figures of one solve."""
    winner: str  # the strategy that finished, "simplification", or ""
    wall_seconds: float
    cpu_seconds: float  # this process and its helpers, during the solve
    # The simplification's figures by name: units, subsumed, eliminated,
    # blocked, clauses_before, clauses_after, vars_before, vars_after,
    # clauses_of_h.
    simplification: Dict[str, int] = field(default_factory=dict)


@dataclass
class Result:
    """The outcome of one solve."""
    status: Status
    clauses: List[List[int]]  # H; when not finished, the clauses found so far
    stats: Stats
    reason: str = ""  # not finished: why
    failures: List[str] = field(default_factory=list)  # "strategy <name> failed: <why>"
    warnings: List[str] = field(default_factory=list)  # what went wrong at no cost to H


@dataclass
class Verification:
    """The outcome of verify."""
    verdict: Verdict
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
        return None
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY))


def _open_library():
    path = _library_path()
    try:
        return ctypes.CDLL(path or _LIBRARY_NAME)
    except OSError as e:
        if path:
            raise
        raise ImportError("pqe: cannot load %s (%s): set PQE_LIBRARY to its path, or add its folder to "
                          "LD_LIBRARY_PATH" % (_LIBRARY_NAME, e)) from None


def _load():
    lib = _open_library()
    handle = ctypes.c_void_p
    text = ctypes.c_char_p
    signatures = {
        "pqe_signature": ([], text),
        "pqe_init": ([], handle),
        "pqe_release": ([handle], None),
        "pqe_add": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_target": ([handle], ctypes.c_int),
        "pqe_declare_free": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_clear_error": ([handle], ctypes.c_int),
        "pqe_set_num_vars": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_read_files": ([handle, text], ctypes.c_int),
        "pqe_read_qdimacs": ([handle, text], ctypes.c_int),
        "pqe_read_targets": ([handle, text], ctypes.c_int),
        "pqe_target_index": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_target_all": ([handle], ctypes.c_int),
        "pqe_set_jobs": ([handle, ctypes.c_int], ctypes.c_int),
        "pqe_set_strategies": ([handle, text], ctypes.c_int),
        "pqe_set_helper_dir": ([handle, text], ctypes.c_int),
        "pqe_set": ([handle, text, text], ctypes.c_int),
        "pqe_strategies": ([], ctypes.c_char_p),
        "pqe_default_strategies": ([], ctypes.c_char_p),
        "pqe_set_terminate": ([handle, ctypes.c_void_p, _TERMINATE], None),
        "pqe_set_clause_callback": ([handle, ctypes.c_void_p, _ON_CLAUSE], None),
        "pqe_solve": ([handle, ctypes.c_double], ctypes.c_int),
        "pqe_num_clauses": ([handle], ctypes.c_int),
        "pqe_clause": ([handle, ctypes.c_int], _INT_P),
        "pqe_winner": ([handle], text),
        "pqe_num_failures": ([handle], ctypes.c_int),
        "pqe_failure": ([handle, ctypes.c_int], text),
        "pqe_num_warnings": ([handle], ctypes.c_int),
        "pqe_warning": ([handle, ctypes.c_int], text),
        "pqe_figure": ([handle, text], ctypes.c_longlong),
        "pqe_figure_name": ([ctypes.c_int], text),
        "pqe_write_result": ([handle, text], ctypes.c_int),
        "pqe_wall_seconds": ([handle], ctypes.c_double),
        "pqe_cpu_seconds": ([handle], ctypes.c_double),
        "pqe_verify": ([handle, ctypes.POINTER(_INT_P), ctypes.c_int, ctypes.c_double], ctypes.c_int),
        "pqe_error": ([handle], text),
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


def _ints(values, what, low=-_INT_MAX):
    """A list of such ints from an iterable, else InputError."""
    if isinstance(values, (str, bytes)):
        raise InputError("%s: %r is not a list of integers" % (what, values))
    try:
        return [_c_int(v, what, low) for v in values]
    except TypeError:
        raise InputError("%s: %r is not a list of integers" % (what, values)) from None




def _path(path, what):
    try:
        return os.fsencode(path)
    except TypeError:
        raise InputError("%s: %r is not a path" % (what, path)) from None


def _literals(clause, what):
    """The literals of one clause, none 0 (0 would end it early in C)."""
    lits = _ints(clause, what)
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


class Solver:
    """One problem and its last result, over a handle of the library.

    Use it in a with-block, or call close() when done. Calls on one Solver
    come from one thread at a time, except interrupt(), which any thread
    may call; separate Solvers may solve in several threads at once.

    jobs: strategies at once (None: the cores); strategies: a list among
    "bp", "bdd", "kemvo", "lunsk", or a comma-separated string (None: the
    default portfolio); helper_dir: the folder of the helper programs
    (None: beside the library); settings: a mapping of names to values, as
    the command line's --set NAME=VALUE (see set())."""

    def __init__(self, jobs: Optional[int] = None, strategies: Union[None, str, Iterable[str]] = None,
                 helper_dir: Optional[str] = None, settings: Optional[Mapping[str, object]] = None):
        self._s = _lib.pqe_init()
        if not self._s:
            raise MemoryError("pqe: cannot make a solver handle")
        self._stop = threading.Event()
        self._result = None  # type: Optional[Result]
        try:
            self._configure(settings)
            if jobs is not None:
                self._check(_lib.pqe_set_jobs(self._s, _c_int(jobs, "jobs")))
            if strategies is not None:
                self._set_strategies(strategies)
            if helper_dir is not None:
                self._check(_lib.pqe_set_helper_dir(self._s, _path(helper_dir, "helper_dir")))
        except BaseException:
            self.close()
            raise

    def __enter__(self) -> "Solver":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:  # the module may be gone at the interpreter's exit
            pass

    def close(self) -> None:
        """Releases the handle; the Solver cannot be used afterwards."""
        handle, self._s = getattr(self, "_s", None), None
        if handle:
            _lib.pqe_release(handle)

    # ---------------------------------------------------------------- problem

    def add_clause(self, clause: Iterable[int], target: bool = False) -> None:
        """Appends a clause (a list of nonzero DIMACS literals); target=True
        makes it a target clause. Clauses are numbered from 0 in the order
        they are added."""
        self._add(_literals(clause, "clause"), target)

    def add_free(self, variables: Union[int, Iterable[int]]) -> None:
        """Declares a variable, or each of a list, free; every other
        variable is quantified."""
        items = [variables] if isinstance(variables, int) else variables
        handle = self._handle()
        for v in sorted(_ints(items, "free variable", 1)):
            self._check(_lib.pqe_declare_free(handle, v))

    def add_target(self, indices: Union[int, Iterable[int]]) -> None:
        """Makes the clause of an index (from 0), or of each of a list, a
        target."""
        items = [indices] if isinstance(indices, int) else indices
        handle = self._handle()
        for index in sorted(_ints(items, "target index")):
            self._check(_lib.pqe_target_index(handle, index))

    def target_all(self) -> None:
        """Makes every clause added so far a target (full elimination)."""
        self._check(_lib.pqe_target_all(self._handle()))

    def set_num_vars(self, n: int) -> None:
        """Refuses variables above n from here on; 0 takes any."""
        self._check(_lib.pqe_set_num_vars(self._handle(), _c_int(n, "number of variables")))

    def read_files(self, root: str) -> None:
        """Replaces the problem by the three files root.cnf (F), root.txt
        (the free variables) and root.clauses (the target indices)."""
        self._check(_lib.pqe_read_files(self._handle(), _path(root, "root")))

    def read_qdimacs(self, path: str) -> None:
        """Replaces the problem by a QDIMACS file: its e variables are
        quantified, every other one is free. No clause is a target until
        targets are added (add_target, read_targets, target_all)."""
        self._check(_lib.pqe_read_qdimacs(self._handle(), _path(path, "path")))

    def read_targets(self, path: str) -> None:
        """Adds the target indices listed in a file (the format of
        root.clauses)."""
        self._check(_lib.pqe_read_targets(self._handle(), _path(path, "path")))

    # ------------------------------------------------------------------ solve

    def solve(self, timeout: Optional[float] = None,
              on_clause: Optional[Callable[[List[int]], None]] = None) -> Result:
        """Solves the problem and returns the Result (kept in clauses and
        stats until the next solve).

        timeout: wall-clock seconds, more than 0 (None: no limit).
        on_clause(clause) is called with each clause as soon as it is
        found, from the worker thread (a finished H is the winner's and may
        leave out a losing strategy's clauses); an exception it raises stops
        the solve and is raised again here."""
        limit = self._limit(timeout)
        if on_clause is not None and not callable(on_clause):
            raise InputError("on_clause: %r is not callable" % (on_clause,))
        handle = self._handle()
        callback_errors = []

        def seen(_state, lits):
            try:
                on_clause(_read_clause(lits))
            except BaseException as e:  # raised again by solve()
                callback_errors.append(e)
                self._stop.set()

        callback = _ON_CLAUSE(seen) if on_clause else _NO_ON_CLAUSE
        _lib.pqe_set_clause_callback(handle, None, callback)
        try:
            code = self._run(lambda: _lib.pqe_solve(handle, limit))
        finally:
            _lib.pqe_set_clause_callback(handle, None, _NO_ON_CLAUSE)
        if callback_errors:
            raise callback_errors[0]
        self._result = self._result_of(code)
        return self._result

    def interrupt(self) -> None:
        """Stops the solve or verify running now, from any thread: it ends
        with Status.STOPPED (Verdict.UNKNOWN) and the clauses found so far."""
        self._stop.set()

    @property
    def clauses(self) -> List[List[int]]:
        """H of the last solve (empty before any)."""
        return list(self._result.clauses) if self._result else []

    @property
    def stats(self) -> Optional[Stats]:
        """The figures of the last solve (None before any)."""
        return self._result.stats if self._result else None

    def write_result(self, path: str) -> None:
        """Writes H of the last solve to path in DIMACS CNF; the file
        appears whole or not at all."""
        self._check(_lib.pqe_write_result(self._handle(), _path(path, "path")))

    def verify(self, h: Iterable[Sequence[int]], timeout: Optional[float] = None) -> Verification:
        """Decides whether h is a correct H for the problem. timeout:
        seconds of the checks, more than 0 (None: no limit)."""
        rows = [(ctypes.c_int * (len(lits) + 1))(*lits, 0)
                for lits in (_literals(clause, "clause %d of h" % i) for i, clause in enumerate(h))]
        array = (_INT_P * max(len(rows), 1))(*[ctypes.cast(row, _INT_P) for row in rows])
        limit = self._limit(timeout)
        handle = self._handle()
        code = self._run(lambda: _lib.pqe_verify(handle, array, len(rows), limit))
        return Verification(verdict=_VERDICT[code], reason=self._error())

    # --------------------------------------------------------------- inside

    def _handle(self):
        if not self._s:
            raise InputError("the solver is closed")
        return self._s

    def _add(self, lits, target=False):
        handle = self._handle()
        for lit in lits:
            if _lib.pqe_add(handle, lit) == _BAD_INPUT:
                # The library drops the clause and holds the next solve
                # until told; here the exception tells the caller, so the
                # clause is ended and the hold lifted at once.
                why = self._error()
                _lib.pqe_add(handle, 0)
                _lib.pqe_clear_error(handle)
                raise InputError(why)
        self._check(_lib.pqe_add(handle, 0))
        if target:
            self._check(_lib.pqe_target(handle))

    def _error(self):
        return _lib.pqe_error(self._s).decode(errors="replace")

    def _limit(self, timeout):
        """A time limit for the C interface: None is none (0 there); 0 is
        refused here, as it reads like no time at all; the library checks
        the rest with the words of every door."""
        if timeout is None:
            return 0.0
        try:
            seconds = float(timeout)
        except (TypeError, ValueError):
            raise InputError("timeout: %r is not a number of seconds" % (timeout,)) from None
        if seconds == 0:
            raise InputError("timeout: the time limit must be more than 0 seconds, or None for no limit, not %r"
                             % (timeout,))
        self._check(_lib.pqe_set(self._s, b"time", str(timeout).encode()))
        return seconds

    def _check(self, code):
        if code == _BAD_INPUT:
            raise InputError(self._error())
        return code

    def _set_strategies(self, strategies):
        names = strategies if isinstance(strategies, str) else _strategies_text(strategies)
        self._check(_lib.pqe_set_strategies(self._s, names.encode()))

    def set(self, name: str, value: object) -> None:
        """One setting by name, as the command line's --set NAME=VALUE
        (pqe-solve --list-settings shows them); the library checks it."""
        self._check(_lib.pqe_set(self._s, str(name).encode(), str(value).encode()))

    def _configure(self, settings):
        if settings is None:
            return
        try:
            items = list(settings.items())
        except AttributeError:
            raise InputError("settings: %r is not a mapping of names to values" % (settings,)) from None
        for name, value in items:
            self.set(str(name), value)

    def _run(self, call):
        """call() in a worker thread, stopped through the terminate callback
        by interrupt() or when Ctrl-C reaches the waiting thread; the handle
        is in use only while the worker runs."""
        self._stop.clear()
        stop = self._stop
        terminate = _TERMINATE(lambda _state: 1 if stop.is_set() else 0)
        _lib.pqe_set_terminate(self._s, None, terminate)
        outcome = {}
        # The worker's own event, not Thread.join: a Ctrl-C that interrupts
        # join() can leave the thread marked as ended while it still runs
        # (Python 3.11), and the solve would then outlive the interpreter.
        done = threading.Event()

        def work():
            try:
                outcome["code"] = call()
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
            _lib.pqe_set_terminate(self._s, None, _NO_TERMINATE)
        if "error" in outcome:
            raise outcome["error"]
        return self._check(outcome["code"])

    def _result_of(self, code):
        s = self._s
        figures = {}
        i = 0
        while _lib.pqe_figure_name(i) is not None:
            name = _lib.pqe_figure_name(i)
            figures[name.decode()] = _lib.pqe_figure(s, name)
            i += 1
        stats = Stats(winner=_lib.pqe_winner(s).decode(), wall_seconds=_lib.pqe_wall_seconds(s),
                      cpu_seconds=_lib.pqe_cpu_seconds(s), simplification=figures)
        clauses = [_read_clause(_lib.pqe_clause(s, i)) for i in range(_lib.pqe_num_clauses(s))]
        failures = [_lib.pqe_failure(s, i).decode(errors="replace") for i in range(_lib.pqe_num_failures(s))]
        warnings = [_lib.pqe_warning(s, i).decode(errors="replace") for i in range(_lib.pqe_num_warnings(s))]
        return Result(status=_STATUS[code], clauses=clauses, stats=stats, reason=self._error(), failures=failures,
                      warnings=warnings)


def _strategies_text(strategies):
    """A list of strategy names as the C interface takes them."""
    names = list(strategies) if hasattr(strategies, "__iter__") and not isinstance(strategies, bytes) else [None]
    if not all(isinstance(n, str) for n in names):
        raise InputError("strategies: %r is not a list of strategy names" % (strategies,))
    return ",".join(names)


def _load_problem(solver, clauses, free, targets):
    if isinstance(clauses, (str, bytes)) or not hasattr(clauses, "__iter__"):
        raise InputError("clauses: %r is not a list of clauses" % (clauses,))
    for i, clause in enumerate(clauses):
        solver._add(_literals(clause, "clause %d" % i))
    if isinstance(free, int):
        raise InputError("free: %r is not a list of variables" % (free,))
    solver.add_free(free)
    if targets is None:
        solver.target_all()
    elif isinstance(targets, int):
        raise InputError("targets: %r is not a list of clause indices" % (targets,))
    else:
        solver.add_target(targets)


def solve(clauses: Iterable[Sequence[int]], free: Iterable[int], targets: Optional[Iterable[int]] = None,
          timeout: Optional[float] = None, jobs: Optional[int] = None,
          on_clause: Optional[Callable[[List[int]], None]] = None,
          strategies: Union[None, str, Iterable[str]] = None,
          settings: Optional[Mapping[str, object]] = None) -> Result:
    """Computes H for F = clauses, the free variables and the target
    clause indices (None: every clause, full elimination): a Solver made,
    loaded, solved and closed in one call.

    timeout: wall-clock seconds, more than 0 (None: no limit); jobs:
    strategies at once (None: the cores); strategies: among "bp", "bdd",
    "kemvo", "lunsk" (None: the default portfolio, DEFAULT_STRATEGIES);
    settings: by name, the command line's --set NAME=VALUE
    ({"bdd.nodes": 5000}; pqe-solve --list-settings shows them).
    on_clause(clause) is called with each clause as soon as it is found (a
    finished H is the winner's and may leave out a losing strategy's
    clauses); an exception it raises stops the solve and is raised again
    here.
    Raises InputError on bad input."""
    with Solver(jobs=jobs, strategies=strategies, settings=settings) as solver:
        _load_problem(solver, clauses, free, targets)
        return solver.solve(timeout=timeout, on_clause=on_clause)


def verify(clauses: Iterable[Sequence[int]], free: Iterable[int], targets: Optional[Iterable[int]],
           h: Iterable[Sequence[int]], timeout: Optional[float] = None,
           settings: Optional[Mapping[str, object]] = None) -> Verification:
    """Decides whether h is a correct H for the problem (targets None: every
    clause a target). timeout: seconds of the checks, more than 0 (None: no
    limit); settings: by name, as for solve ({"verify.method": "sat"}).
    Raises InputError on bad input."""
    with Solver(settings=settings) as solver:
        _load_problem(solver, clauses, free, targets)
        return solver.verify(h, timeout=timeout)

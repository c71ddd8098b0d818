#!/usr/bin/env python3
"""Tests of libpqe as other programs use it once installed: a CMake project
with find_package(pqe), a C program built with pkg-config, the Python
module as installed and as `pip install` puts it in a virtual environment,
each against a tree staged with DESTDIR under a prefix of its own.
Paths come from the environment that CTest sets: PQE_SOURCE_DIR,
PQE_BUILD_DIR, CMAKE_COMMAND.
"""

import glob
import itertools
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(os.environ.get("PQE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("PQE_BUILD_DIR", SOURCE / "build")).resolve()
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CONSUMER = SOURCE / "tests/delivery/consumer"
# Debian's python3: the module is installed for its version.
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
# Not /usr/local, so that nothing of the machine's own installs can help.
PREFIX = "/opt/pqe-test"


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=600, **kw)


def assert_h_is_y2_or_y3(test, output):
    """The consumers solve F = (x1 | y2) & (-x1 | y3) with the first clause
    the target; H must be equivalent to (y2 | y3) and over y2, y3 only."""
    h = [[int(lit) for lit in line.split()[:-1]] for line in output.splitlines() if line.strip()]
    test.assertTrue(all(abs(lit) in (2, 3) for clause in h for lit in clause), output)
    for y2, y3 in itertools.product((False, True), repeat=2):
        value = {2: y2, 3: y3}
        holds = all(any(value[abs(lit)] == (lit > 0) for lit in clause) for clause in h)
        test.assertEqual(holds, y2 or y3, "H %s at y2=%s y3=%s" % (h, y2, y3))


class InstalledLibraryTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="pqe-library-"))
        env = dict(os.environ, DESTDIR=str(cls.tmp / "root"))
        done = run([CMAKE, "--install", str(BUILD), "--prefix", PREFIX, "--component", "Unspecified"], env=env)
        assert done.returncode == 0, done.stdout + done.stderr
        cls.prefix = cls.tmp / "root" / PREFIX.lstrip("/")
        cls.libdir = Path(glob.glob(str(cls.prefix / "lib*/**/libpqe.so.1"), recursive=True)[0]).parent

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_cmake_package_gives_shared_and_static_targets(self):
        build = self.tmp / "cmake-consumer"
        configured = run([CMAKE, "-S", str(CONSUMER), "-B", str(build), "-DCMAKE_PREFIX_PATH=%s" % self.prefix])
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        built = run([CMAKE, "--build", str(build)])
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        # The shared library finds the helpers from its own place; a static
        # program is told where they are.
        for argv in ([str(build / "consumer")],
                     [str(build / "consumer_static"), str(self.prefix / "libexec/pqe")]):
            with self.subTest(program=argv[0]):
                solved = run(argv)
                self.assertEqual(solved.returncode, 0, solved.stdout + solved.stderr)
                assert_h_is_y2_or_y3(self, solved.stdout)
        # The static one carries the library within.
        ldd = run(["ldd", str(build / "consumer_static")]).stdout
        self.assertNotIn("libpqe", ldd)
        self.assertIn("libpqe.so.1", run(["ldd", str(build / "consumer")]).stdout)
        # The same problem read from a QDIMACS path, H written to a path.
        qdimacs, h = self.tmp / "p.qdimacs", self.tmp / "h.cnf"
        qdimacs.write_text("p cnf 3 2\ne 1 0\n1 2 0\n-1 3 0\n")
        solved = run([str(build / "consumer"), "", str(qdimacs), str(h)])
        self.assertEqual(solved.returncode, 0, solved.stdout + solved.stderr)
        written = [line for line in h.read_text().splitlines() if not line.startswith("p ")]
        assert_h_is_y2_or_y3(self, "\n".join(written))

    def test_pkg_config_builds_a_c_program(self):
        env = dict(os.environ, PKG_CONFIG_PATH=str(self.libdir / "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "pqe"], env=env)
        self.assertEqual(flags.returncode, 0, flags.stderr)
        self.assertIn(str(self.prefix), os.path.normpath(flags.stdout.split()[0][2:]))
        # The two ways the README gives to find libpqe.so.1 under a private
        # prefix: a run path in the program, or LD_LIBRARY_PATH.
        ways = [("rpath", ["-Wl,-rpath," + str(self.libdir)], {}),
                ("LD_LIBRARY_PATH", [], {"LD_LIBRARY_PATH": str(self.libdir)})]
        for name, link, run_env in ways:
            with self.subTest(way=name):
                program = self.tmp / ("c-consumer-" + name)
                built = run(["cc", "-std=c99", "-Wall", "-Wextra", "-o", str(program), str(CONSUMER / "consumer.c")]
                            + flags.stdout.split() + link)
                self.assertEqual(built.returncode, 0, built.stderr)
                env = dict(os.environ, **run_env)
                if not run_env:
                    env.pop("LD_LIBRARY_PATH", None)
                solved = run([str(program)], env=env)
                self.assertEqual(solved.returncode, 0, solved.stdout + solved.stderr)
                assert_h_is_y2_or_y3(self, solved.stdout)

    def test_python_module_imports_from_the_install_and_solves(self):
        site = glob.glob(str(self.prefix / "lib/python3*/dist-packages"))
        self.assertEqual(len(site), 1)
        script = ("import pqe\n"
                  "print(pqe.__file__)\n"
                  "r = pqe.solve([[1, 2], [-1, 3]], free=[2, 3], targets=[0], timeout=60)\n"
                  "assert r.status == 'finished', r\n"
                  "for c in r.clauses: print(*c, 0)\n")
        env = dict(os.environ, PYTHONPATH=site[0], PYTHONDONTWRITEBYTECODE="1")
        env.pop("PQE_LIBRARY", None)
        solved = run([PYTHON, "-c", script], env=env, cwd=str(self.tmp))
        self.assertEqual(solved.returncode, 0, solved.stdout + solved.stderr)
        module_file, h = solved.stdout.split("\n", 1)
        self.assertTrue(module_file.startswith(str(self.prefix)), module_file)
        assert_h_is_y2_or_y3(self, h)

    def test_pip_install_into_a_virtual_environment(self):
        """pip installs the module from a copy of its folder, offline, with
        the setuptools of the system; the module finds the installed
        library through LD_LIBRARY_PATH."""
        venv = self.tmp / "venv"
        made = run([PYTHON, "-m", "venv", "--system-site-packages", str(venv)])
        self.assertEqual(made.returncode, 0, made.stderr)
        source = self.tmp / "pqe-python"
        shutil.copytree(SOURCE / "libpqe/python", source)
        installed = run([str(venv / "bin/pip"), "install", "--no-build-isolation", "--no-index", "--no-deps",
                         str(source)])
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        script = ("import threading, pqe\n"
                  "print(pqe.__file__)\n"
                  "with pqe.Solver() as s:\n"
                  "    s.add_clause([1, 2], target=True)\n"
                  "    s.add_clause([-1, 3])\n"
                  "    s.add_free([2, 3])\n"
                  "    r = s.solve(timeout=60)\n"
                  "assert r.status is pqe.Status.FINISHED, r\n"
                  "for c in r.clauses: print(*c, 0)\n")
        env = dict(os.environ, LD_LIBRARY_PATH=str(self.libdir), PYTHONDONTWRITEBYTECODE="1")
        for name in ("PQE_LIBRARY", "PYTHONPATH"):
            env.pop(name, None)
        solved = run([str(venv / "bin/python"), "-c", script], env=env, cwd=str(self.tmp))
        self.assertEqual(solved.returncode, 0, solved.stdout + solved.stderr)
        module_file, h = solved.stdout.split("\n", 1)
        self.assertTrue(module_file.startswith(str(venv)), module_file)
        self.assertTrue((Path(module_file).parent / "py.typed").is_file())
        assert_h_is_y2_or_y3(self, h)


if __name__ == "__main__":
    unittest.main()

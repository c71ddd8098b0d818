#!/usr/bin/env python3
"""Tests of what a user installs: the manual pages, the installed tree and the
Debian package. Paths come from the environment that CTest sets:
PQE_SOURCE_DIR, PQE_BUILD_DIR, PQE_VERSION, CMAKE_COMMAND, CPACK_COMMAND.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(os.environ.get("PQE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("PQE_BUILD_DIR", SOURCE / "build")).resolve()
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")
PAGES = SOURCE / "man"
# The installed and packaged files come from the default component; its
# manifest is not the one `make install` keeps for `make uninstall`.
COMPONENT = "Unspecified"

ALWAYS_BUILT = ["kemvo", "lunsk+", "pqe-verify"]


def programs():
    """The programs the build holds: pqe-solve only once it is built."""
    names = list(ALWAYS_BUILT)
    if (BUILD / "pqe-solve").is_file():
        names.append("pqe-solve")
    return names


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


# ------------------------------------------------------------ manual pages

def option_tags(page_text):
    """The option words the OPTIONS section of a page describes: the bold
    words of each tagged paragraph's tag line."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", page_text, re.S | re.M).group(1)
    tags = set()
    lines = section.splitlines()
    for i, line in enumerate(lines[:-1]):
        if line != ".TP":
            continue
        macro, _, rest = lines[i + 1].partition(" ")
        words = [w.strip('"').strip() for w in re.findall(r'"[^"]*"|\S+', rest)]
        # .B and .BI start bold; .BR alternates bold and roman.
        bold = words[::2] if macro in (".BR", ".BI") else words[:1]
        tags.update(w.replace("\\-", "-") for w in bold if w and w != ",")
    return tags


def option_paragraphs(page_text):
    """Each tagged paragraph of the OPTIONS section as (tag line, body)."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", page_text, re.S | re.M).group(1)
    parts = section.split(".TP\n")[1:]
    return [(p.split("\n", 1)[0], p.split("\n", 1)[1]) for p in parts]


def usage_text(program):
    """A program's usage text; None when it has none yet."""
    argv = [str(BUILD / program)] + ([] if program in ("kemvo", "lunsk+") else ["--help"])
    done = run(argv)
    return done.stdout if done.returncode == 0 else None


def usage_options(program):
    """The options a program's own usage text names."""
    text = usage_text(program)
    if text is None:
        return None
    if program in ("kemvo", "lunsk+"):
        # Option letters stand quoted: 'd', 'pb', 'g' gcnt rng.
        return set(re.findall(r"'([A-Za-z]{1,2})'", text))
    dashed = set(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", text))
    # pqe-verify's time limit is a letter with its value: t<seconds>.
    return dashed | ({"t"} if program == "pqe-verify" and "t<seconds>" in text else set())


# The options each page must describe whatever the usage text says; pqe-solve's
# command line is fixed before its usage text exists.
REQUIRED_TAGS = {
    "kemvo": {"d", "D", "e", "G", "g", "i", "m", "n", "N", "p", "pb", "pr", "r", "R", "S", "t", "v"},
    "lunsk+": {"d", "e", "G", "g", "m", "t", "v"},
    "pqe-verify": {"t", "--help"},
    "pqe-solve": {"-o", "-t", "-j", "-s", "--verify", "-v", "-h", "--help", "--version"},
}
# Quoted words of a usage text that are not options: one the page must say is
# none, and a value.
NOT_OPTIONS = {"kemvo": {"pa"}}
USAGE_VALUES = {"kemvo": {"on"}}
NO_DEFAULT = {"-h", "--help", "--version", "--list-settings", "--list-strategies"}


class ManualPageTest(unittest.TestCase):

    def page(self, name):
        return PAGES / (name + ".1")

    def test_every_program_has_a_page_that_renders_without_warnings(self):
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        for name in REQUIRED_TAGS:
            with self.subTest(page=name):
                groff = run(["groff", "-man", "-wall", "-Tutf8", "-z", str(self.page(name))])
                self.assertEqual((groff.returncode, groff.stderr), (0, ""))
                man = run(["man", "--warnings", "-E", "UTF-8", "-l", str(self.page(name))], env=env)
                self.assertEqual((man.returncode, man.stderr), (0, ""))
                for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES",
                                "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
                    self.assertRegex(man.stdout, r"(?m)^%s$" % heading)

    def test_see_also_links_the_other_three(self):
        for name in REQUIRED_TAGS:
            with self.subTest(page=name):
                text = self.page(name).read_text()
                see_also = text.split(".SH SEE ALSO\n", 1)[1]
                linked = set(re.findall(r"^\.BR (\S+) \(1\)", see_also, re.M))
                linked = {w.replace("\\-", "-") for w in linked}
                self.assertEqual(linked, set(REQUIRED_TAGS) - {name})

    def test_pages_describe_every_option_of_the_usage_text(self):
        for name in REQUIRED_TAGS:
            with self.subTest(page=name):
                text = self.page(name).read_text()
                tags = option_tags(text)
                self.assertLessEqual(REQUIRED_TAGS[name], tags)
                from_usage = usage_options(name)
                if from_usage is None:
                    continue  # a program without its usage text yet
                self.assertTrue(from_usage)
                skipped = NOT_OPTIONS.get(name, set())
                self.assertLessEqual(from_usage - skipped - USAGE_VALUES.get(name, set()), tags)
                for word in skipped:
                    self.assertIn("\\fB%s\\fR, which is not an option" % word, text)

    def test_every_option_states_its_default(self):
        for name in REQUIRED_TAGS:
            for tag, body in option_paragraphs(self.page(name).read_text()):
                if option_tags(".SH OPTIONS\n.TP\n%s\n.SH X" % tag) & NO_DEFAULT:
                    continue
                with self.subTest(page=name, option=tag):
                    self.assertIn("Default", body)


    def test_library_page_renders_and_describes_every_call_of_the_headers(self):
        """The library's page is to its headers what a program's page is to
        its usage text: every C call in the synopsis and described, every
        C++ call named."""
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        page = PAGES / "pqe.3"
        groff = run(["groff", "-man", "-wall", "-Tutf8", "-z", str(page)])
        self.assertEqual((groff.returncode, groff.stderr), (0, ""))
        man = run(["man", "--warnings", "-E", "UTF-8", "-l", str(page)], env=env)
        self.assertEqual((man.returncode, man.stderr), (0, ""))
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "RETURN VALUE", "THREADS", "FILES", "EXAMPLES",
                        "SEE ALSO"):
            self.assertRegex(man.stdout, r"(?m)^%s$" % heading)
        text = page.read_text()
        synopsis, description = page_section(text, "SYNOPSIS"), page_section(text, "DESCRIPTION")
        headers = SOURCE / "libpqe/include/pqe"
        c_calls = re.findall(r"^PQE_API [^(]*?\b(pqe_\w+)\(", (headers / "pqe.h").read_text(), re.M)
        self.assertIn("pqe_solve", c_calls)
        for call in c_calls:
            with self.subTest(call=call):
                self.assertRegex(synopsis, r"[ *]%s\(" % call)
                self.assertTrue(".BR %s ()" % call in description, call)
        codes = re.findall(r"\b(PQE_[A-Z_]+) = \d", (headers / "pqe.h").read_text())
        self.assertIn("PQE_LIMIT", codes)
        for code in codes:
            self.assertTrue(code in page_section(text, "RETURN VALUE"), code)
        hpp = (headers / "pqe.hpp").read_text()
        problem = re.search(r"^class PQE_API Problem \{(.*?)^\};", hpp, re.S | re.M).group(1)
        cpp_calls = set(re.findall(r"^  (?:static )?[\w:<>&, ]+?[ &*](\w+)\((?!const Problem &)", problem, re.M))
        cpp_calls |= set(re.findall(r"^PQE_API [^(]*?\b(\w+)\(", hpp, re.M))
        self.assertIn("read_qdimacs", cpp_calls)
        self.assertIn("write_dimacs", cpp_calls)
        for call in cpp_calls - {"Problem", "operator"}:
            with self.subTest(call=call):
                self.assertTrue(call in description, call)


# ------------------------------------------------- pqe-solve's page and README

FONT_MACROS = (".B", ".I", ".BR", ".IR", ".BI", ".RB", ".RI", ".IB")
ESCAPES = {"\\-": "-", "\\&": "", "\\(te": "\u2203", "\\(AN": "\u2227"}


def roff_text(source):
    """Roff source as the plain text it sets: the arguments of the
    alternating font macros joined, of .B and .I spaced, other requests
    dropped, font changes removed."""
    words = []
    for line in source.splitlines():
        macro, _, rest = line.partition(" ")
        if not line.startswith("."):
            words.append(line)
        elif macro in FONT_MACROS:
            args = [a.strip('"') for a in re.findall(r'"[^"]*"|\S+', rest)]
            words.append((" " if macro in (".B", ".I") else "").join(args))
    text = re.sub(r"\\f[BIRP]", "", " ".join(words))
    for escape, plain in ESCAPES.items():
        text = text.replace(escape, plain)
    return " ".join(text.split())


def page_section(page_text, title):
    return re.search(r"^\.SH %s\n(.*?)^\.SH " % re.escape(title), page_text, re.S | re.M).group(1)


def readme_section(title):
    text = (SOURCE / "README.md").read_text()
    return re.search(r"^## %s\n(.*?)(?=^## )" % re.escape(title), text, re.S | re.M).group(1)


def table_rows(section, header):
    """The rows (lists of cells) of the Markdown table whose first heading is
    header."""
    lines = section.splitlines()
    start = lines.index(next(line for line in lines if line.startswith("| %s |" % header)))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in re.split(r"(?<!\\)\|", line)[1:-1]])
    return rows


def plain(markdown):
    return " ".join(markdown.replace("`", "").split())


def without_period(text):
    return text[:-1] if text.endswith(".") else text


def dashed_options(text):
    return frozenset(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", text))


def page_defaults(page_text):
    """Each option paragraph of the page: its options and the text of its
    Default sentence (None without one)."""
    defaults = {}
    for tag, body in option_paragraphs(page_text):
        found = re.search(r"Default: (.*)$", roff_text(body))
        defaults[frozenset(option_tags(".SH OPTIONS\n.TP\n%s\n.SH X" % tag))] = (
            without_period(found.group(1)) if found else None)
    return defaults


def readme_defaults(section):
    """Each row of the README's option table: its options and its default
    (None when the cell is empty)."""
    return {dashed_options(option): without_period(plain(default)) or None
            for option, _, default in table_rows(section, "option")}


def strategy_accepted(word):
    """Whether pqe-solve takes word as a strategy: -s is read before --help,
    which then ends the run at once with status 0."""
    return run([str(BUILD / "pqe-solve"), "-s", word, "--help"]).returncode == 0


class PqeSolveReadmeTest(unittest.TestCase):
    """pqe-solve's usage text, manual page and README section name the same
    options, defaults, strategies and exit statuses; every set compared is
    read from those texts."""

    @classmethod
    def setUpClass(cls):
        cls.page = (PAGES / "pqe-solve.1").read_text()
        cls.readme = readme_section("pqe-solve")
        cls.usage = usage_text("pqe-solve")

    def test_same_options_and_defaults(self):
        from_page = page_defaults(self.page)
        from_readme = readme_defaults(self.readme)
        self.assertEqual(set().union(*from_page), usage_options("pqe-solve"))
        self.assertEqual(set(from_readme), set(from_page))
        for options, default in from_page.items():
            with self.subTest(options=sorted(options)):
                self.assertEqual(from_readme[options], default)

    def test_same_strategies(self):
        self.assertFalse(strategy_accepted("nonesuch"))
        description = page_section(self.page, "DESCRIPTION")
        in_page = set(re.findall(r"^\.TP\n\.B (\S+)$", description, re.M))
        in_readme = set()
        for bullet in re.findall(r"^- (`.*?):", self.readme, re.M):
            in_readme |= set(re.findall(r"`([^`]+)`", bullet))
        candidates = set(re.findall(r"\b[a-z]+\b", self.usage)) | in_page | in_readme
        strategies = {word for word in candidates if strategy_accepted(word)}
        self.assertTrue(strategies)
        self.assertEqual(in_page, strategies)
        self.assertEqual(in_readme, strategies)
        page_s = next(body for tag, body in option_paragraphs(self.page) if "\\-s" in tag)
        self.assertLessEqual(strategies, set(re.findall(r"\\fB(\w+)\\fR", page_s)))
        readme_s = next(row[1] for row in table_rows(self.readme, "option") if "-s" in dashed_options(row[0]))
        self.assertLessEqual(strategies, set(re.findall(r"`(\w+)`", readme_s)))

    def test_same_exit_statuses(self):
        in_page = set(re.findall(r"^\.TP\n\.B (.+)$", page_section(self.page, "EXIT STATUS"), re.M))
        in_readme = {row[0] for row in table_rows(self.readme, "exit status")}
        self.assertEqual(in_readme, in_page)
        closing = self.usage.split("Exit status:", 1)[1]
        in_usage = set(re.findall(r"(?:^|[:,;]\s+)(\d+) (?=[a-z-])", closing, re.M))
        self.assertTrue(in_usage)
        self.assertLessEqual(in_usage, in_page)


# ----------------------------------------------------------- installed tree

def install(destdir, prefix="/usr/local"):
    env = dict(os.environ, DESTDIR=str(destdir))
    done = run([CMAKE, "--install", str(BUILD), "--prefix", prefix, "--component", COMPONENT], env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    return destdir / prefix.lstrip("/")


def cache_value(name):
    for line in (BUILD / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return None


def python_dir(prefix):
    """Where the Python module goes: where Debian's python3 looks under the
    prefix."""
    if str(prefix) == "/usr":
        return "lib/python3/dist-packages"
    minor = run(["/usr/bin/python3", "-c", "import sys; print(sys.version_info[1])"]).stdout.strip()
    return "lib/python3.%s/dist-packages" % minor


def library_files(prefix):
    """The library's files: LIBDIR as configured, the helpers, the Python
    module."""
    libdir = cache_value("CMAKE_INSTALL_LIBDIR")
    files = [libdir + "/" + name for name in
             ("libpqe.so.1", "libpqe.a", "pkgconfig/pqe.pc", "cmake/pqe/pqeConfig.cmake",
              "cmake/pqe/pqeConfigVersion.cmake", "cmake/pqe/pqeTargets.cmake")]
    files += ["include/pqe/pqe.h", "include/pqe/pqe.hpp", "include/pqe/pqe_export.h",
              python_dir(prefix) + "/pqe/__init__.py", python_dir(prefix) + "/pqe/_location.py",
              python_dir(prefix) + "/pqe/py.typed"]
    files += ["libexec/pqe/" + helper for helper in ("pqe-bp-worker", "pqe-bdd-worker", "kemvo", "lunsk+")]
    return files


def installed_files(prefix):
    files = ["bin/" + p for p in programs()] + ["share/man/man1/%s.1" % p for p in programs()]
    files += ["share/man/man3/pqe.3", "share/man/man3/pqe++.3"]
    files.append("share/doc/pqe-solvers/README.md")
    for example in ("small", "adder2", "miter"):
        files += ["share/doc/pqe-solvers/examples/%s.%s" % (example, ext)
                  for ext in ("cnf", "txt", "clauses")]
    return files + library_files(prefix)


class InstalledTreeTest(unittest.TestCase):

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="pqe-install-"))
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_install_puts_every_file_in_place(self):
        prefix = install(self.tmp / "root")
        for rel in installed_files(Path("/usr/local")):
            with self.subTest(file=rel):
                self.assertTrue((prefix / rel).is_file())
        for program in programs():
            self.assertTrue(os.access(prefix / "bin" / program, os.X_OK))

    def test_installed_solvers_solve_an_example_from_another_folder(self):
        prefix = install(self.tmp / "root")
        examples = prefix / "share/doc/pqe-solvers/examples"
        cases = [("kemvo", "small", ["t60"]), ("lunsk+", "small", ["t60"]),
                 ("kemvo", "adder2", ["t60"]), ("lunsk+", "miter", ["t60"])]
        for program, example, options in cases:
            with self.subTest(program=program, example=example):
                work = self.tmp / ("work-%s-%s" % (program, example))
                work.mkdir()
                for ext in ("cnf", "txt", "clauses"):
                    shutil.copy(examples / ("%s.%s" % (example, ext)), work)
                solved = run([str(prefix / "bin" / program), example] + options, cwd=work)
                self.assertEqual(solved.returncode, 0, solved.stdout)
                self.assertIn("successful termination", solved.stdout)
                checked = run([str(prefix / "bin/pqe-verify"), example, example + ".res.cnf", "t60"],
                              cwd=work)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                self.assertEqual(checked.stdout.strip().splitlines()[-1], "VERIFIED")

    def test_uninstall_removes_the_installed_files_and_nothing_else(self):
        root = self.tmp / "root"
        prefix = install(root)
        foreign = prefix / "bin" / "other-tool"
        foreign.write_text("not ours\n")
        # An import leaves byte code beside the module (whether or not the
        # library loads).
        site = prefix / python_dir(Path("/usr/local"))
        python_env = dict(os.environ, PYTHONPATH=str(site))
        python_env.pop("PYTHONDONTWRITEBYTECODE", None)
        run(["/usr/bin/python3", "-c", "import pqe"], cwd=str(self.tmp), env=python_env)
        self.assertTrue((site / "pqe/__pycache__").is_dir())
        env = dict(os.environ, DESTDIR=str(root))
        done = run([CMAKE, "-DMANIFEST=%s" % (BUILD / ("install_manifest_%s.txt" % COMPONENT)),
                    "-DDOC_DIR_NAME=pqe-solvers", "-P", str(SOURCE / "cmake/uninstall.cmake")], env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        left = sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())
        self.assertEqual(left, [str(foreign.relative_to(root))])
        self.assertFalse((prefix / "share/doc/pqe-solvers").exists())
        self.assertTrue((prefix / "share/man/man1").is_dir())
        # The library's own folders go too.
        for folder in ("include/pqe", cache_value("CMAKE_INSTALL_LIBDIR") + "/cmake/pqe", "libexec/pqe",
                       python_dir(Path("/usr/local")) + "/pqe"):
            self.assertFalse((prefix / folder).exists(), folder)

    def test_uninstall_without_a_manifest_fails_clearly(self):
        done = run([CMAKE, "-DMANIFEST=%s" % (self.tmp / "none.txt"), "-DDOC_DIR_NAME=pqe-solvers",
                    "-P", str(SOURCE / "cmake/uninstall.cmake")])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no install manifest", done.stderr)


# ---------------------------------------------------------- Debian package

class PackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="pqe-package-"))
        done = run([CPACK, "-G", "DEB", "-B", str(cls.tmp), "--config", str(BUILD / "CPackConfig.cmake")],
                   cwd=BUILD)
        debs = list(cls.tmp.glob("*.deb"))
        assert done.returncode == 0 and len(debs) == 1, done.stdout + done.stderr
        cls.deb = str(debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()

    def test_contents_list_the_programs_pages_and_documents(self):
        listing = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(listing.returncode, 0)
        # A symbolic link's line ends in "-> target".
        paths = {line.split(" -> ")[0].split()[-1].lstrip(".") for line in listing.stdout.splitlines()}
        for rel in installed_files(Path("/usr")):
            with self.subTest(file=rel):
                self.assertIn("/usr/" + rel, paths)
        # Nothing from the build's test programs.
        self.assertEqual(sorted(p for p in paths if p.startswith("/usr/bin/") and p != "/usr/bin/"),
                         sorted("/usr/bin/" + p for p in programs()))

    def test_python_module_of_the_package_loads_its_library(self):
        if os.environ.get("PQE_SANITIZE") == "ON":
            self.skipTest("a library built with the sanitizers does not load into python")
        root = self.tmp / "extracted"
        self.assertEqual(run(["dpkg-deb", "-x", self.deb, str(root)]).returncode, 0)
        env = dict(os.environ, PYTHONPATH=str(root / "usr/lib/python3/dist-packages"), PYTHONDONTWRITEBYTECODE="1")
        env.pop("PQE_LIBRARY", None)
        loaded = run(["/usr/bin/python3", "-c", "import pqe; print(pqe.signature())"], env=env)
        self.assertEqual(loaded.stdout.strip(), "libpqe " + os.environ["PQE_VERSION"], loaded.stderr)

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "pqe-solvers")
        self.assertEqual(self.field("Version"), os.environ["PQE_VERSION"])
        self.assertRegex(self.field("Maintainer"), r"^.+ <[^ >]+@[^ >]+>$")

    def test_depends_names_the_minisat_package_when_a_program_loads_the_library(self):
        loads_minisat = any("libminisat" in run(["ldd", str(BUILD / p)]).stdout for p in programs())
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",") if d.strip()]
        self.assertEqual("minisat" in depends, loads_minisat)


if __name__ == "__main__":
    unittest.main()

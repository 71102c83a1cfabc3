#!/usr/bin/env python3
"""Each shape that makes a batch mean something else than its sources compiled alone, and the check
that catches it, over small made-up sources run through the real checks: scripts/unity-rules (the
compiler's parse through clang-query's matchers and clang's warnings) and the unit that compiles
every header under tests/ together.

A program shape is a source, First, that changes what Second's call `pick(0)` or `Token{} + 0`
means: compiled one by one the program exits 1, with First before Second in one file it exits 2.
A helper shape is a second inline body of a test helper, in one of the spellings a text reader
missed: the linker would keep one of the two bodies without a word.

Usage: unity_rules_test.py [unittest arguments]
"""

import json
import pathlib
import subprocess
import tempfile
import textwrap
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
RULES = ROOT / "scripts" / "unity-rules"

TOKEN = "#pragma once\nnamespace ferrolune { struct Token { }; }\n"
# Second's own names follow the rules: its functions are declared before they are defined.
SECOND = """\
#include "Token.h"
namespace ferrolune {
int pick(long);
int operator+(Token, long);
int choose();
int pick(long) { return 1; }
int operator+(Token, long) { return 1; }
int choose() { return pick(0) + (Token{} + 0) - 1; }
}
"""
DETAIL = "namespace detail { int pick(int); int pick(int) { return 2; } }"

# (the shape, First's files: name → text, the rule that catches it)
PROGRAM_SHAPES = [
    ("a using-directive", {"First.cpp": f"namespace ferrolune {{ {DETAIL} using namespace detail; }}"},
     "using-directive at namespace scope"),
    ("a using-declaration", {"First.cpp": f"namespace ferrolune {{ {DETAIL} using detail::pick; }}"},
     "using-declaration at namespace scope"),
    ("a using-declaration in a header only First includes",
     {"First.h": f"#pragma once\nnamespace ferrolune {{ namespace detail {{ inline int pick(int) {{ return 2; }} }}\n"
                 "using detail::pick; }\n",
      "First.cpp": '#include "First.h"\n'},
     "First.h:3:1: using-declaration at namespace scope"),
    ("a using-directive in a header only First includes",
     {"First.h": f"#pragma once\nnamespace ferrolune {{ namespace detail {{ inline int pick(int) {{ return 2; }} }}\n"
                 "using namespace detail; }\n",
      "First.cpp": '#include "First.h"\n'},
     "First.h:3:1: using-directive at namespace scope"),
    ("an operator's using-declaration",
     {"First.cpp": '#include "Token.h"\nnamespace ferrolune { namespace detail { int operator+(Token, int); '
                   "int operator+(Token, int) { return 2; } }\nusing detail::operator+; }\n"},
     "using-declaration at namespace scope"),
    ('a using-declaration inside extern "C++"',
     {"First.cpp": f'namespace ferrolune {{ {DETAIL}\nextern "C++" {{ using detail::pick; }} }}'},
     "using-declaration at namespace scope"),
    ("a using-declaration a macro makes",
     {"First.cpp": f"#define BRING(name) using detail::name;\nnamespace ferrolune {{ {DETAIL}\nBRING(pick) }}"},
     "using-declaration at namespace scope"),
    ("an inline namespace",
     {"First.cpp": "namespace ferrolune { inline namespace detail { int pick(int); int pick(int) { return 2; } } }"},
     "inline namespace"),
    ("a plain overload with external linkage",
     {"First.cpp": "namespace ferrolune { int pick(int) { return 2; } }"},
     "no previous prototype for function 'pick'"),
]

# The same helper as `tests/testsupport/StoredText.h` defines, a second time (file, text, what catches it).
SUPPORT = ("tests/testsupport/StoredText.h",
           "#pragma once\n#include <string>\n"
           "namespace ferrolune::test { inline int qs(const std::string& text) { return int(text.size()); } }\n")
HELPER_SPELLINGS = [
    ("the string named from the global namespace", "inline int qs(const ::std::string& text) { return 0; }"),
    ("the string through a using-declaration", "using std::string;\ninline int qs(const string& text) { return 0; }"),
    ("the name in parentheses", "inline int (qs)(const std::string& text) { return 0; }"),
    ("the string through decltype", "inline int qs(const decltype(std::string())& text) { return 0; }"),
]


def write(root, files):
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(textwrap.dedent(text), encoding="utf-8")


def unity_rules(root, sources):
    """What scripts/unity-rules reports over `sources` (paths under `root`), as the build's
    compile commands would give them."""
    database = root / "units"
    database.mkdir(exist_ok=True)
    (database / "compile_commands.json").write_text(json.dumps(
        [{"directory": str(root), "file": str(root / source), "command": f"c++ -std=c++20 -I{root} -c {root / source}"}
         for source in sources]))
    result = subprocess.run([str(RULES), str(database)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def run_program(root, units):
    """The exit status of the program `units` (paths) make with a main calling ferrolune::choose()."""
    main = root / "main.cpp"
    main.write_text("namespace ferrolune { int choose(); }\nint main() { return ferrolune::choose(); }\n")
    subprocess.run(["c++", "-std=c++20", f"-I{root}", "-o", str(root / "program"), str(main), *map(str, units)],
                   check=True, capture_output=True)
    return subprocess.run([str(root / "program")]).returncode


class ProgramShapeTest(unittest.TestCase):
    def test_each_shape_changes_the_program_and_is_caught(self):
        for what, first, caught_by in PROGRAM_SHAPES:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = pathlib.Path(scratch)
                write(root, {"Token.h": TOKEN, "Second.cpp": SECOND, **first})
                batch = root / "batch.cpp"
                batch.write_text('#include "First.cpp"\n#include "Second.cpp"\n')
                self.assertEqual(run_program(root, [root / "First.cpp", root / "Second.cpp"]), 1, "alone")
                self.assertEqual(run_program(root, [batch]), 2, "batched")
                status, report = unity_rules(root, ["First.cpp"])
                self.assertEqual(status, 1, report)
                self.assertIn(caught_by, report)

    def test_sources_that_follow_the_rules_mean_the_same_batched(self):
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            # First's own helper stands in its anonymous namespace; a literals directive reaches no
            # name Second spells.
            write(root, {"Token.h": TOKEN, "Second.cpp": SECOND, "First.cpp": """\
                #include <string>
                using namespace std::literals;
                namespace ferrolune {
                int first();
                namespace detail { int pick(int); int pick(int) { return 2; } }
                int first() { using detail::pick; return pick(0); }
                }
                """})
            batch = root / "batch.cpp"
            batch.write_text('#include "First.cpp"\n#include "Second.cpp"\n')
            self.assertEqual(run_program(root, [root / "First.cpp", root / "Second.cpp"]), 1)
            self.assertEqual(run_program(root, [batch]), 1)
            status, report = unity_rules(root, ["First.cpp", "Second.cpp"])
            self.assertEqual(status, 0, report)


class TestSourceTest(unittest.TestCase):
    """A test source keeps its names in its own namespace, so none reaches another test source."""

    def test_names_outside_the_own_namespace_are_caught(self):
        cases = [
            ("a helper in the shared namespace",
             "namespace ferrolune::test { namespace { int helper() { return 1; } } }", True),
            ("a test at file scope", "struct FixtureTest { };", True),
            ("a using-directive outside the own namespace",
             "namespace ferrolune::test { }\nusing namespace ferrolune::test;\n"
             "namespace ferrolune::fixtureTest { }", True),
            ("helpers, aliases and directives in the own namespace",
             "namespace ferrolune::test { }\nnamespace ferrolune::fixtureTest {\nusing namespace ferrolune::test;\n"
             "using Count = int;\nnamespace { Count helper() { return 1; } }\n}\nint main() { return 0; }\n", False),
        ]
        for what, text, caught in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = pathlib.Path(scratch)
                write(root, {"tests/core/FixtureTest.cpp": text})
                status, report = unity_rules(root, ["tests/core/FixtureTest.cpp"])
                self.assertEqual(status, 1 if caught else 0, report)


class HelperBodyTest(unittest.TestCase):
    """A second inline body of a test helper, whatever its spelling: in a source the matchers
    refuse it, in a header the compiler does when every header of the tests compiles in one unit."""

    def test_a_second_body_in_a_test_source(self):
        for what, body in HELPER_SPELLINGS:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = pathlib.Path(scratch)
                write(root, {SUPPORT[0]: SUPPORT[1],
                             "tests/core/FixtureTest.cpp": f"#include <string>\nnamespace ferrolune::test {{\n{body}\n}}\n"})
                status, report = unity_rules(root, ["tests/core/FixtureTest.cpp"])
                self.assertEqual(status, 1, report)
                self.assertIn("inline function or template with external linkage defined in a source", report)

    def test_a_second_body_in_a_test_header(self):
        for what, body in HELPER_SPELLINGS + [("an overload", "inline int qs(const char* text) { return 0; }")]:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = pathlib.Path(scratch)
                write(root, {SUPPORT[0]: SUPPORT[1],
                             "tests/core/Fixture.h": f"#pragma once\n#include <string>\nnamespace ferrolune::test {{\n{body}\n}}\n",
                             "all.cpp": f'#include "{SUPPORT[0]}"\n#include "tests/core/Fixture.h"\n'})
                result = subprocess.run(["c++", "-std=c++20", f"-I{root}", "-fsyntax-only", str(root / "all.cpp")],
                                        capture_output=True, text=True)
                overload = what == "an overload"
                self.assertEqual(result.returncode == 0, overload, result.stderr)
                if not overload:
                    self.assertIn("redefinition", result.stderr)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Runs cmake/batches.py as the build runs it, over small made-up sources, and checks which of them
it lets share a batch. A pair wrongly put together fails to compile or, worse, compiles with a name
that means another source's thing; a pair wrongly kept apart only costs build time, so the cases
below are mostly of the first kind.

Usage: batches_test.py [unittest arguments]
"""

import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

PLANNER = pathlib.Path(__file__).resolve().parents[2] / "cmake" / "batches.py"

# (what the pair shows, the first source, the second source, whether they may share a batch)
LIBRARY_PAIRS = [
    ("helpers of different names in anonymous namespaces",
     "namespace { int first() { return 1; } }",
     "namespace { int second() { return 2; } }", True),
    ("one helper name in two anonymous namespaces would be redefined",
     "namespace ferrolune { namespace { int helper() { return 1; } } }",
     "namespace ferrolune { namespace { int helper() { return 2; } } }", False),
    ("a static at namespace scope would be seen by the other source's call",
     "namespace ferrolune { static int counter = 0; }",
     "namespace ferrolune { int next() { return counter + 1; } }", False),
    ("a constant at namespace scope would be seen by the other source",
     "namespace ferrolune { constexpr int limit = 3; }",
     "namespace ferrolune { int capped(int value) { return value < limit ? value : 0; } }", False),
    ("a macro would rewrite the other source's name",
     "#define LIMIT 3\nint first() { return LIMIT; }",
     "int LIMIT_of(int value) { return value; }\nint second() { return LIMIT; }", False),
    ("a macro only the one source names",
     "#define FIRST_LIMIT 3\nint first() { return FIRST_LIMIT; }",
     "int second() { return 4; }", True),
    ("a library's functions of one name are overloads the header declares",
     "namespace ferrolune { int describe(int value) { return value; } }",
     "namespace ferrolune { int describe(double value) { return 2; } }", True),
    ("the same alias at namespace scope means the same in both",
     "namespace ferrolune { using Clock = std::chrono::steady_clock; }",
     "namespace ferrolune { using Clock = std::chrono::steady_clock; }", True),
    ("two aliases of one name would clash",
     "namespace ferrolune { using Clock = std::chrono::steady_clock; }",
     "namespace ferrolune { using Clock = std::chrono::system_clock; }", False),
    ("aliases of one name inside functions stay in their functions",
     "void first() { using Value = int; }",
     "void second() { using Value = long; }", True),
    ("a comment or a string naming the other's helper is no use of it",
     "namespace { int helper() { return 1; } }",
     'const char* text() { return "helper"; } // helper', True),
]

# Test sources (no header of their own name) under the rules scripts/unity-rules checks.
TEST_PAIRS = [
    ("test sources share whatever they declare in their own namespaces",
     "namespace ferrolune::firstTest { void helper() {} TEST(First, Works) { helper(); } }",
     "namespace ferrolune::secondTest { void helper() {} TEST(Second, Works) { helper(); } }", True),
    ("the planner reads no C++: what the rules refuse is theirs to refuse",
     "using namespace std::chrono;\nint first() { return 1; }",
     "namespace ferrolune::secondTest { class Probe : public QObject { Q_OBJECT }; }", True),
]


def plan(sources, strict, size=16):
    """The batches the planner makes of `sources` (name → text) as one target's: a list of sets of
    names."""
    return [set(batch) for batch in ordered_plan(sources, strict, size)]


def ordered_plan(sources, strict, size=16):
    """The batches the planner makes: each a list of names in the order the batch file
    includes them."""
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        listing = root / "sources.txt"
        lines = []
        for name, text in sources.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(textwrap.dedent(text), encoding="utf-8")
            if name.endswith(".h"):
                continue
            lines.append(f"target\t{root / name}" + ("\ttests" if strict else "") + "\n")
        listing.write_text("".join(lines), encoding="utf-8")
        output = root / "batches.txt"
        subprocess.run([sys.executable, str(PLANNER), str(listing), str(output), str(size)], check=True)
        batches = {}
        for line in output.read_text(encoding="utf-8").splitlines():
            target, number, path = line.split("\t")
            batches.setdefault((target, number), []).append(pathlib.Path(path).name)
        return list(batches.values())


class BatchPlanTest(unittest.TestCase):
    def check_pairs(self, pairs, strict):
        for what, first, second, share in pairs:
            with self.subTest(what):
                batches = plan({"First.cpp": first, "Second.cpp": second}, strict)
                self.assertEqual(len(batches) == 1, share, f"batches: {batches}")

    def test_library_sources_share_only_when_no_name_is_kept(self):
        self.check_pairs(LIBRARY_PAIRS, strict=False)

    def test_test_sources_share_by_order_and_size(self):
        self.check_pairs(TEST_PAIRS, strict=True)

    def test_sources_of_one_file_name_keep_apart(self):
        # Their own namespaces, named after the file, would be one.
        batches = ordered_plan({"a/SameTest.cpp": "", "b/SameTest.cpp": "", "OtherTest.cpp": ""}, strict=True)
        self.assertTrue(all(len(set(batch)) == len(batch) for batch in batches), batches)

    def test_support_sources_keep_apart_from_test_sources(self):
        # A support source's anonymous helpers stand in the namespace the tests call into.
        batches = plan({"Fixture.h": "", "Fixture.cpp": "namespace ferrolune::test { namespace { int pick(int); } }",
                        "FirstTest.cpp": "", "SecondTest.cpp": ""}, strict=True)
        self.assertCountEqual(batches, [{"FirstTest.cpp", "SecondTest.cpp"}, {"Fixture.cpp"}])

    def test_every_source_lands_once_and_batches_keep_their_size(self):
        sources = {f"Source{index}.cpp": f"namespace ferrolune::source{index}Test {{ void helper() {{}} }}"
                   for index in range(7)}
        batches = plan(sources, strict=True, size=3)
        self.assertEqual(sorted(name for batch in batches for name in batch), sorted(sources))
        self.assertTrue(all(len(batch) <= 3 for batch in batches), batches)
        self.assertEqual(len(batches), 3, batches)


if __name__ == "__main__":
    unittest.main()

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
    ("different using-directives would each reach the other source's calls",
     "namespace ferrolune { namespace detail { int pick(int) { return 2; } } using namespace detail; }",
     "namespace ferrolune { namespace other { int pick(int) { return 3; } } using namespace other; }", False),
    ("a using-declaration would add its function to the other source's overloads",
     "namespace ferrolune { namespace detail { int pick(int) { return 2; } } using detail::pick; }",
     "namespace ferrolune { int pick(long) { return 1; } int choose() { return pick(0); } }", False),
    ("a using-declaration in an anonymous namespace reaches the names around it",
     "namespace ferrolune { namespace { using detail::pick; } }",
     "namespace ferrolune { int choose() { return pick(0); } }", False),
    ("a using-declaration of a name the other source does not mention",
     "namespace ferrolune { using detail::pick; }",
     "namespace ferrolune { int choose() { return 1; } }", True),
    ("the same using-declaration in both means the same in both",
     "namespace ferrolune { using nlohmann::json; json first(); }",
     "namespace ferrolune { using nlohmann::json; json second(); }", True),
    ("using-declarations of one name for different things",
     "namespace ferrolune { using std::swap; void first() { swap(a, b); } }",
     "namespace ferrolune { using detail::swap; void second() { swap(a, b); } }", False),
    ("using-declarations inside functions stay in their functions",
     "void first() { using detail::pick; pick(0); }",
     "int pick(long) { return 1; }", True),
    ("using-enums at namespace scope bring enumerators the text does not spell",
     "namespace ferrolune { using enum Colour; int first() { return red; } }",
     "namespace ferrolune { using enum Shade; int second() { return dark; } }", False),
    ("a comment or a string naming the other's helper is no use of it",
     "namespace { int helper() { return 1; } }",
     'const char* text() { return "helper"; } // helper', True),
]

TEST_PAIRS = [
    ("a test program's helpers in one shared namespace would capture each other's calls",
     "namespace ferrolune { void helper(int) {} }",
     "namespace ferrolune { void helper(long) {} }", False),
    ("each test source in a namespace of its own",
     "namespace ferrolune::firstTest { void helper() {} TEST(First, Works) { helper(); } }",
     "namespace ferrolune::secondTest { void helper() {} TEST(Second, Works) { helper(); } }", True),
    ("a namespace the other source names is no source's own",
     "namespace ferrolune::shared { void helper() {} }",
     "namespace ferrolune::secondTest { void call() { shared::helper(); } }", False),
    ("different using-directives at file scope would change what the later source's names mean",
     "using namespace std::chrono;\nint first() { return 1; }",
     "using namespace std::literals;\nint second() { return 2; }", False),
    ("the same using-directive at file scope",
     "using namespace std::chrono;\nint first() { return 1; }",
     "using namespace std::chrono;\nint second() { return 2; }", True),
    ("using-directives inside each source's own namespace reach no other source",
     "namespace ferrolune::firstTest { using namespace std::chrono; }",
     "namespace ferrolune::secondTest { using namespace std::literals; }", True),
    ("a using-declaration on one line with its namespace reaches the other source's call",
     "namespace ferrolune { using detail::pick; }",
     "namespace ferrolune::secondTest { int call() { return pick(0); } }", False),
    ("a Qt object's generated code must stay in its own unit",
     "namespace ferrolune::firstTest { class Probe : public QObject { Q_OBJECT }; }",
     "namespace ferrolune::secondTest { int second() { return 2; } }", False),
    # The exceptions to the namespace rule stand where the language needs them.
    ("printers of library types stand in the type's namespace, where each is found by its type",
     "namespace ferrolune { void PrintTo(const Row& row, std::ostream* out) {} }",
     "namespace ferrolune { void PrintTo(const Card& card, std::ostream* out) {} }", False),
    ("a printer beside a source that names none",
     "namespace ferrolune { void PrintTo(const Row& row, std::ostream* out) {} }",
     "namespace ferrolune::secondTest { int second() { return 2; } }", True),
    ("a specialization of the library's name table stands in the library's namespace",
     "namespace ferrolune::firstTest { enum class Colour { red }; }\n"
     "template <> struct ferrolune::EnumNames<ferrolune::firstTest::Colour> { };",
     "namespace ferrolune::secondTest { auto names() { return ferrolune::EnumNames<Kind>::names; } }", False),
    ("the same QML plugin imported twice would define its importer twice",
     "Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)\nnamespace ferrolune::firstTest { }",
     "Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)\nnamespace ferrolune::secondTest { }", False),
    ("different QML plugins imported",
     "Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)\nnamespace ferrolune::firstTest { }",
     "Q_IMPORT_QML_PLUGIN(Ferrolune_ShellPlugin)\nnamespace ferrolune::secondTest { }", True),
    ("the C library's environment declared at file scope in both",
     "extern char** environ;\nnamespace ferrolune::firstTest { char** first() { return environ; } }",
     "extern char** environ;\nnamespace ferrolune::secondTest { char** second() { return environ; } }", True),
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
            (root / name).write_text(textwrap.dedent(text), encoding="utf-8")
            lines.append(f"target\t{root / name}" + ("\tstrict" if strict else "") + "\n")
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

    def test_test_sources_share_inside_namespaces_of_their_own(self):
        self.check_pairs(TEST_PAIRS, strict=True)

    def test_every_source_lands_once_and_batches_keep_their_size(self):
        sources = {f"Source{index}.cpp": f"namespace ferrolune::source{index}Test {{ void helper() {{}} }}"
                   for index in range(7)}
        batches = plan(sources, strict=True, size=3)
        self.assertEqual(sorted(name for batch in batches for name in batch), sorted(sources))
        self.assertTrue(all(len(batch) <= 3 for batch in batches), batches)
        self.assertEqual(len(batches), 3, batches)

    def test_a_source_sharing_nothing_stays_alone_among_others_that_share(self):
        batches = plan({
            "A.cpp": "namespace ferrolune::aTest { void helper() {} }",
            "Probe.cpp": "namespace ferrolune::probeTest { class Probe : public QObject { Q_OBJECT }; }",
            "B.cpp": "namespace ferrolune::bTest { void helper() {} }",
        }, strict=True)
        self.assertCountEqual(batches, [{"A.cpp", "B.cpp"}, {"Probe.cpp"}])


# (what the pair shows, the first source, the second source): compiled one by one, Second's call
# can only mean its own pick(long) and the program exits 1; after First in one file, First brings
# detail::pick(int), a better match, and the program would exit 2.
CAPTURING_PAIRS = [
    ("a using-directive",
     "namespace ferrolune { namespace detail { int pick(int) { return 2; } }\nusing namespace detail; }\n",
     "namespace ferrolune { int pick(long) { return 1; } int choose() { return pick(0); } }\n"),
    ("a using-declaration",
     "namespace ferrolune { namespace detail { int pick(int) { return 2; } }\nusing detail::pick; }\n",
     "namespace ferrolune { int pick(long) { return 1; } int choose() { return pick(0); } }\n"),
]


class BatchedProgramTest(unittest.TestCase):
    """Builds made-up library sources in the batches the planner makes, as the build includes
    them, and runs the program: it must answer as the sources compiled one by one do."""

    def test_what_one_source_brings_in_captures_no_later_call(self):
        for what, first, second in CAPTURING_PAIRS:
            with self.subTest(what):
                sources = {"First.cpp": first, "Second.cpp": second}
                batches = ordered_plan(sources, strict=False)
                with tempfile.TemporaryDirectory() as scratch:
                    root = pathlib.Path(scratch)
                    units = [root / "main.cpp"]
                    units[0].write_text("namespace ferrolune { int choose(); }\n"
                                        "int main() { return ferrolune::choose(); }\n")
                    for name, text in sources.items():
                        (root / name).write_text(text)
                    for number, batch in enumerate(batches):
                        units.append(root / f"batch_{number}.cpp")
                        units[-1].write_text("".join(f'#include "{name}"\n' for name in batch))
                    subprocess.run(["c++", "-std=c++20", "-o", str(root / "program"), *map(str, units)], check=True)
                    self.assertEqual(subprocess.run([str(root / "program")]).returncode, 1, f"batches: {batches}")


if __name__ == "__main__":
    unittest.main()

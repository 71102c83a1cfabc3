#!/usr/bin/env python3
"""Runs cmake/qmlcachegen-in-order.py over a stand-in QML compiler that writes C++ with its register
declarations in a given order: the same functions in two orders come out as the same bytes, only
runs of declarations move, and the compiler's failure is passed on with its output left alone.

Usage: qmlcachegen_in_order_test.py [unittest arguments]
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

WRAPPER = pathlib.Path(__file__).resolve().parents[2] / "cmake" / "qmlcachegen-in-order.py"

# A function as the QML compiler writes it; FIRST and SECOND are its first two declarations.
FUNCTION = """[](const QQmlPrivate::AOTCompiledContext *aotContext, void **argumentsPtr) {
Q_UNUSED(argumentsPtr)
FIRSTSECONDQString r7_1 = *static_cast<QString*>(argumentsPtr[0]);
double r2_3;
// generate_Ret
return r2_2;
return r2_1;
}
"""
FIRST, SECOND = "QObject *r2_1;\n", "QVariant r2_2;\n"


def function(first, second):
    return FUNCTION.replace("FIRSTSECOND", first + second)


class QmlCacheGenInOrderTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.scratch.name)
        # Writes the file named by -o from the text in $STAND_IN_TEXT and exits with $STAND_IN_STATUS.
        self.compiler = self.root / "qmlcachegen"
        self.compiler.write_text("#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\n"
                                 "printf '%s' \"$STAND_IN_TEXT\" > \"$2\"\nexit \"$STAND_IN_STATUS\"\n")
        self.compiler.chmod(0o755)

    def tearDown(self):
        self.scratch.cleanup()

    def run_wrapper(self, text, status=0, output="out.cpp"):
        path = self.root / output
        environment = dict(os.environ, STAND_IN_TEXT=text, STAND_IN_STATUS=str(status))
        result = subprocess.run([sys.executable, str(WRAPPER), str(self.compiler), "--bare", "-o", str(path),
                                 "Page.qml"], env=environment)
        return result.returncode, path.read_text()

    def test_either_order_gives_the_same_bytes(self):
        status, ordered = self.run_wrapper(function(FIRST, SECOND))
        _, swapped = self.run_wrapper(function(SECOND, FIRST))
        self.assertEqual(status, 0)
        self.assertEqual(ordered, swapped)
        self.assertEqual(ordered, function(FIRST, SECOND))

    def test_only_runs_of_plain_declarations_move(self):
        cases = [
            ("an initialized local stays where it is", "QString r7_1 = a;\nint r1_1;\nbool r0_1;\n",
             "QString r7_1 = a;\nbool r0_1;\nint r1_1;\n"),
            ("returns are not declarations", "return r2_2;\nreturn r2_1;\n", "return r2_2;\nreturn r2_1;\n"),
            ("a run ends at any other line", "int r2_2;\n// x\nint r2_1;\n", "int r2_2;\n// x\nint r2_1;\n"),
            ("each run is sorted on its own", "int r3_1;\nint r2_1;\n}\ndouble r9_1;\nQUrl r1_1;\n",
             "int r2_1;\nint r3_1;\n}\nQUrl r1_1;\ndouble r9_1;\n"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_wrapper(text)[1], expected)

    def test_a_failed_compile_is_passed_on_untouched(self):
        status, text = self.run_wrapper("int r2_2;\nint r2_1;\n", status=3)
        self.assertEqual(status, 3)
        self.assertEqual(text, "int r2_2;\nint r2_1;\n")

    def test_other_outputs_are_left_alone(self):
        self.assertEqual(self.run_wrapper("int r2_2;\nint r2_1;\n", output="out.qmltypes")[1],
                         "int r2_2;\nint r2_1;\n")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Runs scripts/changed-sources over a small made-up git history and checks the files it lists for
scripts/compile-alone and scripts/tidy: every C++ source and header any commit after the base
changed, added or renamed, and none it deleted, left alone or keeps as test data. And
scripts/submission-base, which finds that base in a fresh clone: the last commit before the four
hours that end with the last one, or the later commit .ci/checked names.

Usage: changed_sources_test.py [unittest arguments]
"""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parents[2] / "scripts"
HOUR = 3600


class ChangedSourcesTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.scratch.name)
        (self.root / "scripts").mkdir()
        for script in ("changed-sources", "submission-base"):
            shutil.copy(SCRIPTS / script, self.root / "scripts" / script)
        self.clock = 1_800_000_000
        self.environment = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org",
                                GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.org",
                                GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1")
        self.git("init", "-q", "-b", "main")

    def tearDown(self):
        self.scratch.cleanup()

    def git(self, *arguments):
        return subprocess.run(["git", *arguments], cwd=self.root, env=self.environment, check=True,
                              capture_output=True, text=True).stdout.strip()

    def commit(self, message, write=(), remove=(), move=(), after=60):
        """Commits `after` seconds past the previous commit."""
        self.clock += after
        self.environment["GIT_AUTHOR_DATE"] = self.environment["GIT_COMMITTER_DATE"] = f"@{self.clock} +0000"
        for name in write:
            path = self.root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f"// {message}\n")
        for name in remove:
            self.git("rm", "-q", name)
        for old, new in move:
            (self.root / new).parent.mkdir(parents=True, exist_ok=True)
            self.git("mv", old, new)
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)
        return self.git("rev-parse", "HEAD")

    def merge(self, branch, after=60):
        self.clock += after
        self.environment["GIT_AUTHOR_DATE"] = self.environment["GIT_COMMITTER_DATE"] = f"@{self.clock} +0000"
        self.git("merge", "-q", "--no-ff", "--no-edit", branch)

    def base(self):
        return subprocess.run(["bash", "scripts/submission-base"], cwd=self.root, env=self.environment,
                              check=True, capture_output=True, text=True).stdout.strip()

    def changed(self, base):
        return subprocess.run(["bash", "scripts/changed-sources", base], cwd=self.root, env=self.environment,
                              check=True, capture_output=True, text=True).stdout.split()

    def test_lists_what_every_commit_after_the_base_changed(self):
        base = self.commit("base", write=["core/Kept.cpp", "core/Kept.h", "core/Edited.cpp", "core/Gone.cpp",
                                          "core/Moved.h", "README.md"])
        self.commit("first", write=["core/Edited.cpp", "app/New.h", "app/New.cpp", "notes.txt"])
        self.commit("second", remove=["core/Gone.cpp"], move=[("core/Moved.h", "platform/Moved.h")])
        self.commit("third", write=["tests/data/fixture.cpp", "tests/core/EditedTest.cpp", "README.md"])
        self.assertEqual(self.changed(base), ["app/New.cpp", "app/New.h", "core/Edited.cpp",
                                              "platform/Moved.h", "tests/core/EditedTest.cpp"])

    def test_a_merged_branch_counts_with_the_commits_on_either_side(self):
        base = self.commit("base", write=["core/A.cpp"])
        self.git("checkout", "-q", "-b", "helper")
        self.commit("on the branch", write=["core/Branch.cpp"])
        self.git("checkout", "-q", "main")
        self.commit("on main", write=["core/Main.h"])
        self.merge("helper")
        self.commit("after the merge", write=["core/Last.cpp"])
        self.assertEqual(self.changed(base), ["core/Branch.cpp", "core/Last.cpp", "core/Main.h"])

    def test_a_file_changed_and_changed_back_is_no_change(self):
        base = self.commit("base", write=["core/Same.cpp"])
        (self.root / "core/Same.cpp").write_text("// changed\n")
        self.commit("change")
        (self.root / "core/Same.cpp").write_text("// base\n")
        self.commit("change back")
        self.assertEqual(self.changed(base), [])


    def test_a_submission_is_the_four_hours_before_its_last_commit(self):
        self.commit("old", write=["core/Old.cpp"])
        before = self.commit("before", write=["core/Before.cpp"])
        self.git("checkout", "-q", "-b", "helper")
        self.commit("on the branch", write=["core/Branch.cpp"], after=5 * HOUR)
        self.git("checkout", "-q", "main")
        self.commit("inside", write=["core/Inside.cpp"])
        self.merge("helper", after=2 * HOUR)
        self.commit("last", write=["core/Last.cpp"], after=HOUR)
        self.assertEqual(self.base(), before)
        self.assertEqual(self.changed(self.base()), ["core/Branch.cpp", "core/Inside.cpp", "core/Last.cpp"])

    def test_a_history_shorter_than_four_hours_counts_from_its_first_commit(self):
        first = self.commit("first", write=["core/First.cpp"])
        self.commit("second", write=["core/Second.cpp"])
        self.assertEqual(self.base(), first)

    def test_a_checked_commit_inside_the_four_hours_moves_the_base_forward(self):
        old = self.commit("old", write=["core/Old.cpp"])
        before = self.commit("before", write=["core/Before.cpp"])
        checked = self.commit("landed", write=["core/Landed.cpp"], after=5 * HOUR)
        self.git("checkout", "-q", "-b", "elsewhere")
        elsewhere = self.commit("not in the submission's history", write=["core/Elsewhere.cpp"])
        self.git("checkout", "-q", "main")
        # What .ci/checked names: (the commit, the base it gives).
        cases = [(checked, checked), (old, before),
                 (elsewhere, before), ("0" * 40, before), ("not-a-commit", before)]
        for named, expected in cases:
            with self.subTest(named=named):
                (self.root / ".ci").mkdir(exist_ok=True)
                (self.root / ".ci/checked").write_text(f"# what a landed run checked\n{named}\n")
                self.commit("name it", after=60)
                self.assertEqual(self.base(), expected)
        self.assertEqual(self.changed(checked), [])


if __name__ == "__main__":
    unittest.main()

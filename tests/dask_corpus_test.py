"""examples/dask_corpus.py on a small tree against vistrel-stat -r --total:
the same files in the same order with the same counts and figures, and the
same total; a name that cannot be read is reported by both, with status 1.

Run by ctest with VISTREL_STAT naming the program, VISTREL_DASK_CORPUS the
recipe and PYTHONPATH the folder of the module."""

import gzip
import json
import os
import subprocess
import sys
import tempfile
import unittest

STAT = os.environ["VISTREL_STAT"]
RECIPE = os.environ["VISTREL_DASK_CORPUS"]

# The members compared: the counts and the figures of the counts, the path
# and the type. Members added later to both outputs are left alone.
MEMBERS = ("path", "size", "counts", "entropy", "chi_square", "chi_square_p", "mean", "distinct", "peak_value",
           "peak_count", "printable_share", "zero_share", "serial_correlation", "monte_carlo_pi", "type", "mime")


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return done.returncode, [json.loads(line) for line in done.stdout.splitlines()], done.stderr.decode()


def picked(records):
    return [{key: record.get(key) for key in MEMBERS} for record in records]


class DaskCorpusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        tree = os.path.join(cls.folder.name, "tree")
        with open("/usr/share/common-licenses/GPL-3", "rb") as f:
            licence = f.read()
        with open("/usr/bin/ls", "rb") as f:
            machine_code = f.read()
        files = {
            "a/licence.txt": licence,
            "a/licence.gz": gzip.compress(licence, mtime=0),
            "a/b/c/empty": b"",
            "a/B/upper": b"B" * 10,
            "z-zeros": bytes(100000),
            "ls": machine_code,
        }
        for index in range(40):  # more files than one batch of the run below
            files[f"many/{index:02d}"] = licence[index * 97:index * 97 + 500 + index]
        for name, data in files.items():
            path = os.path.join(tree, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        with open(os.path.join(os.fsencode(tree), b"caf\xe9"), "wb") as f:
            f.write(b"\xe9" * 3)
        # Links inside the walk are left out by both.
        os.symlink("licence.txt", os.path.join(tree, "a", "link"))
        os.symlink("a", os.path.join(tree, "folder-link"))
        cls.tree = tree

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def recipe(self, *names):
        return run([sys.executable, RECIPE, "--workers", "2", "--batch", "16", *names])

    def test_equals_vistrel_stat(self):
        status, got, errors = self.recipe(self.tree)
        self.assertEqual(status, 0, errors)
        _, want, _ = run([STAT, "--format", "json", "-r", "--total", self.tree])
        self.assertEqual(len(got), 48)
        self.assertEqual(picked(got), picked(want))
        self.assertEqual(got[-1]["path"], "total")
        self.assertEqual(got[-1]["size"], sum(record["size"] for record in got[:-1]))

    def test_a_name_that_cannot_be_read(self):
        missing = os.path.join(self.folder.name, "missing")
        single = os.path.join(self.tree, "a", "B", "upper")
        status, got, errors = self.recipe(missing, single)
        stat_status, want, stat_errors = run([STAT, "--format", "json", "-r", "--total", missing, single])
        self.assertEqual((status, stat_status), (1, 1))
        self.assertIn(f"cannot read '{missing}': No such file or directory", errors)
        self.assertIn(f"cannot read '{missing}': No such file or directory", stat_errors)
        self.assertEqual(picked(got), picked(want))
        self.assertEqual([record["path"] for record in got], [single, "total"])


if __name__ == "__main__":
    unittest.main()

"""The Python module against vistrel-stat: the same counts, figures, records
and regions for the same files, errors as Python exceptions, and counts that
run while other Python threads go on.

Run by ctest with VISTREL_STAT naming the program and PYTHONPATH the folder
of the module."""

import gzip
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import numpy as np

import vistrel

STAT = os.environ["VISTREL_STAT"]


def stat_records(*args):
    """The JSON records vistrel-stat --format json prints, parsed."""
    out = subprocess.run([STAT, "--format", "json", *args], check=True, stdout=subprocess.PIPE).stdout
    return [json.loads(line) for line in out.splitlines()]


class ModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        d = cls.folder.name
        cls.files = {}

        def keep(name, data):
            path = os.path.join(d, name)
            with open(path, "wb") as f:
                f.write(data)
            cls.files[name] = path

        keep("empty", b"")
        keep("one-value", b"A" * 5000)
        readme = open("/usr/share/common-licenses/GPL-3", "rb").read()
        keep("licence.txt", readme)
        # UTF-16 text as iconv writes it, gzip as gzip writes it.
        keep("licence-utf16.txt", subprocess.run(["iconv", "-f", "UTF-8", "-t", "UTF-16LE"], input=readme,
                                                 check=True, stdout=subprocess.PIPE).stdout)
        keep("licence.gz", gzip.compress(readme, mtime=0))
        # A machine-code file of this system and a file of three parts.
        cls.files["ls"] = "/usr/bin/ls"
        keep("three-parts", bytes(200000) + readme[:100000] + gzip.compress(readme * 4, mtime=0))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_counts_and_figures_equal_vistrel_stat(self):
        for name, path in self.files.items():
            with self.subTest(file=name):
                counts, figures = vistrel.count(path)
                (record,) = stat_records(path)
                self.assertEqual(counts.dtype, np.uint64)
                self.assertEqual(counts.shape, (256,))
                self.assertEqual(counts.tolist(), record["counts"])
                self.assertEqual(int(counts.sum()), record["size"])
                for key, value in figures.items():
                    self.assertEqual(value, record[key], key)

    def test_range_equals_vistrel_stat(self):
        path = self.files["three-parts"]
        for offset, length in [(0, 0), (1, 1), (199990, 20), (150000, None), (0, 250000)]:
            with self.subTest(offset=offset, length=length):
                args = ["--offset", str(offset)] + (["--length", str(length)] if length is not None else [])
                (record,) = stat_records(*args, path)
                counts, figures = vistrel.count(path, offset=offset, length=length)
                self.assertEqual(counts.tolist(), record["counts"])
                self.assertEqual(figures["entropy"], record["entropy"])

    def test_every_thread_count_gives_the_same_counts(self):
        path = self.files["three-parts"]
        first = vistrel.count(path, jobs=1)
        for jobs in (2, 3, 8):
            counts, figures = vistrel.count(path, jobs=jobs)
            self.assertTrue(np.array_equal(counts, first[0]))
            self.assertEqual(figures, first[1])

    def test_records_are_vistrel_stats_lines(self):
        # record() formats with the core's own JSON writer, so every member
        # vistrel-stat writes is there with the same value.
        paths = [self.files[n] for n in ("empty", "licence.txt", "licence.gz", "ls")]
        expected = stat_records("--total", *paths)
        total = np.zeros(256, dtype=np.uint64)
        for path, want in zip(paths, expected):
            counts, line = vistrel.record(path)
            self.assertTrue(line.endswith("\n"))
            self.assertEqual(json.loads(line), want)
            total += counts
        self.assertEqual(json.loads(vistrel.total_record(total)), expected[-1])

    def test_record_without_type_leaves_the_type_out(self):
        counts, line = vistrel.record(self.files["licence.gz"], type=False)
        record = json.loads(line)
        self.assertNotIn("type", record)
        self.assertEqual(record["counts"], counts.tolist())

    def test_regions_equal_vistrel_stats(self):
        for name in ("three-parts", "ls", "empty"):
            with self.subTest(file=name):
                path = self.files[name]
                (record,) = stat_records("--regions", path)
                regions = vistrel.regions(path)
                self.assertEqual(len(regions), len(record["regions"]))
                for got, want in zip(regions, record["regions"]):
                    counts = got.pop("counts")
                    self.assertEqual(int(counts.sum()), got["length"])
                    self.assertEqual(got, want)
        kinds = [r["kind"] for r in vistrel.regions(self.files["three-parts"])]
        self.assertEqual(kinds[0], "constant")
        self.assertIn("text", kinds)

    def test_paths_that_are_not_utf8(self):
        raw = os.path.join(os.fsencode(self.folder.name), b"caf\xe9.bin")
        with open(raw, "wb") as f:
            f.write(b"xyz")
        for path in (raw, os.fsdecode(raw)):
            counts, _ = vistrel.count(path)
            self.assertEqual(int(counts.sum()), 3)
        _, line = vistrel.record(raw)
        self.assertEqual(os.fsencode(json.loads(line)["path"]), raw)

    def test_errors(self):
        path = self.files["licence.txt"]
        size = os.path.getsize(path)
        cases = [
            (OSError, lambda: vistrel.count(os.path.join(self.folder.name, "missing"))),
            (OSError, lambda: vistrel.count(self.folder.name)),
            (OSError, lambda: vistrel.count(path, offset=size + 1)),
            (OSError, lambda: vistrel.count(path, offset=1, length=size)),
            (ValueError, lambda: vistrel.count(path, offset=-1)),
            (ValueError, lambda: vistrel.count(path, length=-5)),
            (ValueError, lambda: vistrel.count(path, jobs=-1)),
            (OSError, lambda: vistrel.regions(os.path.join(self.folder.name, "missing"))),
            (ValueError, lambda: vistrel.regions(path, tables=self.folder.name)),
            (ValueError, lambda: vistrel.total_record(np.zeros(255, dtype=np.uint64))),
            (ValueError, lambda: vistrel.total_record(np.full(256, 2**62, dtype=np.uint64))),
        ]
        for number, (error, call) in enumerate(cases):
            with self.subTest(case=number):
                self.assertRaises(error, call)
        with self.assertRaisesRegex(OSError, "missing"):
            vistrel.count(os.path.join(self.folder.name, "missing"))
        # The message names a path that is not UTF-8 as os.fsdecode does.
        with self.assertRaises(OSError) as raised:
            vistrel.count(os.path.join(os.fsencode(self.folder.name), b"gone\xff"))
        self.assertIn(os.fsdecode(b"gone\xff"), str(raised.exception))

    def test_counting_releases_the_gil(self):
        # While one thread counts, this one keeps running: the longest pause
        # between its steps stays far below the count's own time, which is
        # what it would be if the count held the GIL.
        path = os.path.join(self.folder.name, "sparse")
        with open(path, "wb") as f:
            f.truncate(256 << 20)
        timing = {}

        def count():
            start = time.perf_counter()
            vistrel.count(path, jobs=1)
            timing["count"] = time.perf_counter() - start

        worker = threading.Thread(target=count)
        longest = 0.0
        worker.start()
        last = time.perf_counter()
        while worker.is_alive():
            now = time.perf_counter()
            longest = max(longest, now - last)
            last = now
        worker.join()
        os.unlink(path)
        self.assertGreater(timing["count"], 0.05, "the count was too quick to tell")
        self.assertLess(longest, timing["count"] / 2)

    def test_ctrl_c_stops_a_count(self):
        # A count of 64 GiB of a sparse file takes far longer than the wait
        # below; SIGINT ends it with KeyboardInterrupt, as it would any
        # Python code.
        path = os.path.join(self.folder.name, "huge")
        with open(path, "wb") as f:
            f.truncate(64 << 30)
        child = subprocess.Popen(
            [sys.executable, "-c", "import sys, vistrel\n"
             "print('counting', flush=True)\n"
             "try:\n    vistrel.count(sys.argv[1])\nexcept KeyboardInterrupt:\n    print('stopped')\n", path],
            stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(child.stdout.readline(), "counting\n")
            time.sleep(0.3)
            child.send_signal(signal.SIGINT)
            started = time.perf_counter()
            out, _ = child.communicate(timeout=60)
        finally:
            child.kill()
            os.unlink(path)
        self.assertEqual(out, "stopped\n")
        self.assertLess(time.perf_counter() - started, 10)


if __name__ == "__main__":
    unittest.main()

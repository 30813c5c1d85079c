#!/usr/bin/env python3
"""Counts the files of folder trees on a Dask cluster and prints what
`vistrel-stat --format json -r --total FOLDER...` prints: one JSON record per
file, in the same order, then the record "total" of their summed counts.

    python3 dask_corpus.py corpus/ > counts.jsonl            # a LocalCluster here
    python3 dask_corpus.py --scheduler tcp://HOST:8786 corpus/ > counts.jsonl

Each task counts a batch of files through the vistrel module (python3-vistrel)
and returns their records and the sum of their counts; the records are
written here in the order of the walk as the batches come back. With
--scheduler the workers of that cluster count, so they must reach the files
under the same names (a shared file system) and have the module installed.

A file that cannot be read is reported on the error output and left out, and
the exit status is then 1, as with vistrel-stat.
"""

import argparse
import os
import stat
import sys

import numpy as np
from dask.distributed import Client, LocalCluster

import vistrel


def walk(names, report):
    """The regular files under each folder of names, depth first in byte
    order of the names, as vistrel-stat -r walks them: symbolic links met
    inside a walk are left out, a name given is followed wherever it leads,
    and a name that is no folder stays in place to be counted or refused."""
    out = []

    def walk_folder(folder):
        try:
            entries = sorted(os.listdir(folder))
        except OSError as error:
            report(folder, error.strerror)
            return
        prefix = folder if folder.endswith(b"/") else folder + b"/"
        for name in entries:
            path = prefix + name
            try:
                mode = os.lstat(path).st_mode
            except OSError as error:
                report(path, error.strerror)
                continue
            if stat.S_ISDIR(mode):
                walk_folder(path)
            elif stat.S_ISREG(mode):
                out.append(path)

    for name in names:
        if os.path.isdir(name):
            walk_folder(name)
        else:
            out.append(name)
    return out


def count_batch(paths):
    """Runs on a worker: each file's JSON record (or the reason it could not
    be read) and the sum of the counts of those read."""
    lines = []
    total = np.zeros(256, dtype=np.uint64)
    for path in paths:
        try:
            counts, line = vistrel.record(path, jobs=1)
        except OSError as error:
            lines.append((False, str(error)))
            continue
        lines.append((True, line))
        total += counts
    return lines, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="+", metavar="FOLDER", help="folders (walked) or files to count")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler; without, a LocalCluster")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="threads of the LocalCluster (default: the processors)")
    parser.add_argument("--batch", type=int, default=64, help="files counted by one task (default: 64)")
    args = parser.parse_args()
    if args.workers < 1 or args.batch < 1:
        parser.error("--workers and --batch must be at least 1")

    status = 0

    def report(path, reason):
        nonlocal status
        print(f"dask_corpus: cannot read '{os.fsdecode(path)}': {reason}", file=sys.stderr)
        status = 1

    paths = walk([os.fsencode(name) for name in args.names], report)
    batches = [paths[i:i + args.batch] for i in range(0, len(paths), args.batch)]

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        # Threads of this process: the module counts without the GIL, so
        # they count side by side, and they start at once.
        cluster = LocalCluster(n_workers=1, threads_per_worker=args.workers, processes=False, dashboard_address=None)
        client = Client(cluster)
    with client:
        futures = client.map(count_batch, batches, pure=False)
        # Summed as Python integers, which do not wrap; total_record refuses
        # a sum past 2^63-1 bytes.
        total = [0] * 256
        out = sys.stdout.buffer
        for future in futures:
            lines, counts = future.result()
            for ok, text in lines:
                if ok:
                    out.write(text.encode("utf-8"))
                else:
                    print(f"dask_corpus: {text}", file=sys.stderr)
                    status = 1
            total = [a + int(b) for a, b in zip(total, counts)]
            future.release()
    try:
        out.write(vistrel.total_record(np.array(total, dtype=np.uint64)).encode("utf-8"))
    except (ValueError, OverflowError) as error:
        print(f"dask_corpus: cannot write the total: {error}", file=sys.stderr)
        status = 1
    out.flush()
    return status


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)

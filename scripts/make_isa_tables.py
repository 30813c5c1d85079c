#!/usr/bin/python3
"""Makes the instruction-set pair tables from Debian packages of code.

    scripts/make_isa_tables.py [--cache DIR] [--out DIR] [--heldout DIR]

Downloads the packages named below with `apt-get download` into the cache
folder (default: $XDG_CACHE_HOME/vistrel-isa, else ~/.cache/vistrel-isa),
takes the bytes of the executable sections of their ELF files, archives and
SDCC libraries, and writes one table per instruction set into the output
folder (default: resources/InstructionSets beside this script). The same
package versions give the same bytes. With --heldout it also writes code of
OTHER packages (and non-code) cut by instruction set into DIR, for the
accuracy benchmark (bench/isa_bench).

A table is a short text header, an empty line, then 65536 bytes: for the
pair (a, b) at a * 256 + b, -log2 p(a, b) in eighths of a bit (at most 255),
where p is the share of the pair among the training pairs, smoothed towards
the product of the two bytes' own shares so that a pair never seen keeps a
finite cost.

Needs python3-pyelftools and dpkg-deb (scripts/deps.sh installs them).
"""
import argparse
import array
import collections
import fnmatch
import math
import os
import random
import subprocess
import sys
import zlib
import lzma

from elftools.elf.elffile import ELFFile
from elftools.elf.constants import SH_FLAGS

HERE = os.path.dirname(os.path.abspath(__file__))

# (table file, name, byte order, bits, [(package, glob of files in it)]).
# Files are taken in sorted order; at most MAX_TRAIN bytes of code a table.
TRAINING = [
    ("x86-64", "x86-64", "little", 64, [("libc6-amd64-cross", "*.so*"), ("libc6-x32-cross", "*.so*")]),
    ("x86", "x86", "little", 32, [("libc6-i386-cross", "*.so*")]),
    ("arm64", "arm64", "little", 64, [("libc6-arm64-cross", "*.so*")]),
    ("arm", "arm", "little", 32, [("libc6-armel-cross", "*.so*")]),
    ("arm-thumb", "arm-thumb", "little", 32, [("libc6-armhf-cross", "*.so*")]),
    ("arm-thumb-m", "arm-thumb", "little", 32,
     [("picolibc-arm-none-eabi", "*/lib/release/thumb/v6-m/nofp/libc.a"),
      ("picolibc-arm-none-eabi", "*/lib/release/thumb/v7-m/nofp/libc.a"),
      ("picolibc-arm-none-eabi", "*/lib/release/thumb/v7e-m+fp/hard/libc.a"),
      ("picolibc-arm-none-eabi", "*/lib/release/thumb/v8-m.main/nofp/libc.a")]),
    ("powerpc64le", "powerpc64", "little", 64, [("libc6-ppc64el-cross", "*.so*")]),
    ("powerpc64", "powerpc64", "big", 64, [("libc6-ppc64-cross", "*.so*")]),
    ("powerpc", "powerpc", "big", 32, [("libc6-powerpc-cross", "*.so*")]),
    ("s390x", "s390x", "big", 64, [("libc6-s390x-cross", "*.so*")]),
    ("mips", "mips", "big", 32, [("libc6-mips-cross", "*.so*")]),
    ("mipsel", "mips", "little", 32, [("libc6-mipsel-cross", "*.so*")]),
    ("mips64", "mips64", "big", 64, [("libc6-mips64-cross", "*.so*")]),
    ("mips64el", "mips64", "little", 64, [("libc6-mips64el-cross", "*.so*")]),
    ("mipsr6", "mips-r6", "big", 32, [("libc6-mipsr6-cross", "*.so*")]),
    ("mipsr6el", "mips-r6", "little", 32, [("libc6-mipsr6el-cross", "*.so*")]),
    ("mips64r6", "mips64-r6", "big", 64, [("libc6-mips64r6-cross", "*.so*")]),
    ("mips64r6el", "mips64-r6", "little", 64, [("libc6-mips64r6el-cross", "*.so*")]),
    ("riscv64", "riscv64", "little", 64, [("libc6-riscv64-cross", "*.so*")]),
    ("riscv64-bare", "riscv64", "little", 64,
     [("picolibc-riscv64-unknown-elf", "*/lib/release/rv64imac/lp64/libc.a")]),
    ("riscv32", "riscv32", "little", 32,
     [("picolibc-riscv64-unknown-elf", "*/lib/release/rv32imac/ilp32/libc.a"),
      ("picolibc-riscv64-unknown-elf", "*/lib/release/rv32imafc/ilp32f/libc.a")]),
    ("alpha", "alpha", "little", 64, [("libc6.1-alpha-cross", "*.so*")]),
    ("arc", "arc", "little", 32, [("libc6-arc-cross", "*.so*")]),
    ("hppa", "hppa", "big", 32, [("libc6-hppa-cross", "*.so*")]),
    ("m68k", "m68k", "big", 32, [("libc6-m68k-cross", "*.so*")]),
    ("sh4", "sh4", "little", 32, [("libc6-sh4-cross", "*.so*")]),
    ("sparc64", "sparc64", "big", 64, [("libc6-sparc64-cross", "*.so*")]),
    ("avr", "avr", "little", 8, [("avr-libc", "*/%s/%s.a" % (multilib, lib))
                                 for multilib in ("avr5", "avr6", "avr4", "avr51", "avr25", "avrxmega3")
                                 for lib in ("libc", "libm", "libprintf_flt", "libscanf_flt")]),
    ("xtensa", "xtensa", "little", 32, [("picolibc-xtensa-lx106-elf", "*/lib/release/libc.a")]),
    # SDCC's libraries: the even members of each library train, the odd ones are held out.
    ("mcs51", "mcs51", "big", 8, [("sdcc-libraries", "*/lib/%s/*.lib" % model) for model in
                                  ("small", "medium", "large", "huge", "small-stack-auto", "large-stack-auto")]),
    ("z80", "z80", "little", 8, [("sdcc-libraries", "*/lib/%s/%s.lib" % (cpu, cpu)) for cpu in ("z80", "z180", "z80n")]),
    ("stm8", "stm8", "big", 8, [("sdcc-libraries", "*/lib/stm8/stm8.lib"), ("sdcc-libraries", "*/lib/stm8-large/stm8.lib")]),
    ("hc08", "hc08", "big", 8, [("sdcc-libraries", "*/lib/hc08/hc08.lib")]),
    ("mos6502", "6502", "little", 8, [("sdcc-libraries", "*/lib/mos6502/mos6502.lib")]),
]

# Stub tables: the linkage stubs of the same packages (the PLT entries and the
# .init and .fini prologues), of the sets whose stubs the tables above do not
# tell from data. A stretch of nothing but PLT entries is code, yet its pairs
# are few and repeated, unlike the functions the tables learnt. The naming
# only asks these when the tables above find no code.
STUB_SECTIONS = (".plt", ".plt.got", ".plt.sec", ".init", ".fini")
STUBS = [
    ("x86-64-stubs", "x86-64", "little", 64, [("libc6-amd64-cross", "*.so*")]),
    ("x86-stubs", "x86", "little", 32, [("libc6-i386-cross", "*.so*")]),
    ("sparc64-stubs", "sparc64", "big", 64, [("libc6-sparc64-cross", "*.so*")]),
]

# Held-out code: (table file it should be named as, [(package, glob)]).
HELDOUT = [(t[0], [("libstdc++6-%s-cross" % a, "*.so*")]) for t, a in [
    (("x86-64",), "amd64"), (("x86",), "i386"), (("arm64",), "arm64"), (("arm",), "armel"),
    (("arm-thumb",), "armhf"), (("powerpc64le",), "ppc64el"), (("powerpc64",), "ppc64"),
    (("powerpc",), "powerpc"), (("s390x",), "s390x"), (("mips",), "mips"), (("mipsel",), "mipsel"),
    (("mips64",), "mips64"), (("mips64el",), "mips64el"), (("mipsr6",), "mipsr6"),
    (("mipsr6el",), "mipsr6el"), (("mips64r6",), "mips64r6"), (("mips64r6el",), "mips64r6el"),
    (("riscv64",), "riscv64"), (("alpha",), "alpha"), (("arc",), "arc"), (("hppa",), "hppa"),
    (("m68k",), "m68k"), (("sh4",), "sh4"), (("sparc64",), "sparc64")]] + [
    ("arm-thumb-m", [("libnewlib-arm-none-eabi", "*/thumb/v7-m/nofp/libc.a"),
                     ("libnewlib-arm-none-eabi", "*/thumb/v6-m/nofp/libc.a")]),
    ("riscv32", [("gcc-riscv64-unknown-elf", "*/rv32imac/ilp32/libgcc.a")]),
    ("riscv64-bare", [("gcc-riscv64-unknown-elf", "*/rv64imac/lp64/libgcc.a")]),
    ("avr", [("gcc-avr", "*/avr5/libgcc.a")]),
    ("xtensa", [("gcc-xtensa-lx106", "*/libgcc.a")]),
] + [(t[0], t[4]) for t in TRAINING if t[4][0][0] == "sdcc-libraries"]

MAX_TRAIN = 6 << 20
QUANTUM = 8          # steps a bit
SMOOTHING = 4096.0   # pseudo-pairs spread by the product of the bytes' shares


def run(*args, cwd=None):
    subprocess.run(args, check=True, cwd=cwd, stdout=subprocess.DEVNULL)


def fetch(cache, package):
    """The folder the package is unpacked into, and its version."""
    debs = os.path.join(cache, "debs")
    os.makedirs(debs, exist_ok=True)
    found = [f for f in os.listdir(debs) if f.startswith(package + "_") and f.endswith(".deb")]
    if not found:
        run("apt-get", "download", "-q", package, cwd=debs)
        found = [f for f in os.listdir(debs) if f.startswith(package + "_") and f.endswith(".deb")]
    deb = os.path.join(debs, sorted(found)[-1])
    version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    root = os.path.join(cache, "root", package + "_" + version)
    if not os.path.isdir(root):
        os.makedirs(root + ".part", exist_ok=True)
        run("dpkg-deb", "-x", deb, root + ".part")
        os.rename(root + ".part", root)
    return root, version


def files_of(root, pattern):
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if fnmatch.fnmatch(path, pattern) and os.path.isfile(path) and not os.path.islink(path):
                out.append(path)
    return sorted(out)


def ar_members(data):
    """The (name, bytes) of the members of a Unix ar archive."""
    pos = 8
    names = b""
    while pos + 60 <= len(data):
        header = data[pos:pos + 60]
        name = header[:16].decode("latin-1").strip()
        size = int(header[48:58].decode("latin-1").strip())
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        if name == "//":
            names = body
            continue
        if name in ("/", "/SYM64/", "__.SYMDEF"):
            continue
        if name.startswith("/") and name[1:].isdigit():
            start = int(name[1:])
            name = names[start:names.index(b"/", start)].decode("latin-1")
        yield name.rstrip("/"), body


def elf_sections(data, executable, names=None):
    """The bytes of an ELF file's executable PROGBITS sections, or (when not
    executable) of its read-only data sections, in file order; only those
    called one of names when given."""
    import io
    try:
        elf = ELFFile(io.BytesIO(data))
        out = []
        for section in elf.iter_sections():
            if section["sh_type"] != "SHT_PROGBITS" or not section["sh_flags"] & SH_FLAGS.SHF_ALLOC:
                continue
            is_code = bool(section["sh_flags"] & SH_FLAGS.SHF_EXECINSTR)
            if names is not None and section.name not in names:
                continue
            if executable and is_code:
                out.append(section.data())
            elif not executable and not is_code and section.name.startswith(".rodata") \
                    and not section["sh_flags"] & SH_FLAGS.SHF_WRITE:
                out.append(section.data())
        return out
    except Exception:
        return []


def rel_code(text):
    """The code bytes of an SDCC (ASxxxx) object: the T records of its code
    areas, without their address."""
    lines = text.decode("latin-1").splitlines()
    mode = lines[0].strip() if lines else "XL2"
    address_bytes = {"XL2": 2, "XL3": 3, "XL4": 4, "XH2": 2, "XH3": 3, "XH4": 4}.get(mode, 2)
    big = mode.startswith("XH")
    areas = []
    out = bytearray()
    pending = None
    for line in lines:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "A":
            areas.append(parts[1])
        elif parts[0] == "T":
            pending = bytes(int(x, 16) for x in parts[1 + address_bytes:])
        elif parts[0] == "R" and pending is not None:
            area = -1
            if len(parts) > 4:
                low, high = int(parts[3], 16), int(parts[4], 16)
                area = high + 256 * low if big else low + 256 * high
            name = areas[area] if 0 <= area < len(areas) else ""
            if "CODE" in name.upper() or name.upper() in ("CSEG", "_HOME", "HOME"):
                out += pending
            pending = None
    return bytes(out)


def code_pieces(path, executable=True, members=None, names=None):
    """The code (or read-only data) pieces of one file, in order. members:
    'even' or 'odd' takes every other member of an archive."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"!<arch>\n"):
        pieces = []
        for index, (name, body) in enumerate(ar_members(data)):
            if members == "even" and index % 2 or members == "odd" and not index % 2:
                continue
            if name.endswith(".rel"):
                if executable:
                    pieces.append(rel_code(body))
            elif body.startswith(b"\x7fELF"):
                pieces += elf_sections(body, executable)
        return pieces
    if data.startswith(b"\x7fELF"):
        return elf_sections(data, executable, names)
    return []


def gather(cache, sources, executable, members, limit, names=None):
    pieces, versions, total = [], [], 0
    for package, pattern in sources:
        root, version = fetch(cache, package)
        if (package, version) not in versions:
            versions.append((package, version))
        for path in files_of(root, pattern):
            for piece in code_pieces(path, executable, members, names):
                if total >= limit:
                    break
                piece = piece[:limit - total]
                pieces.append(piece)
                total += len(piece)
    return pieces, versions


def pair_counts(pieces):
    counts = [0] * 65536
    for piece in pieces:
        # Pairs within each piece only: pieces of different files never meet.
        # The pairs at even and at odd offsets, each read as 16-bit words in
        # big-endian order so that a word is a * 256 + b.
        for start in (0, 1):
            words = array.array("H", piece[start:start + (len(piece) - start) // 2 * 2])
            if sys.byteorder == "little":
                words.byteswap()
            for index, count in collections.Counter(words).items():
                counts[index] += count
    return counts


def table_bytes(counts):
    total = sum(counts)
    singles = [0] * 256
    for i, c in enumerate(counts):
        singles[i >> 8] += c
        singles[i & 255] += c
    single_total = sum(singles)
    shares = [(s + 1) / (single_total + 256) for s in singles]
    out = bytearray(65536)
    for i, c in enumerate(counts):
        p = (c + SMOOTHING * shares[i >> 8] * shares[i & 255]) / (total + SMOOTHING)
        out[i] = min(255, int(round(-math.log2(p) * QUANTUM)))
    return bytes(out), total


def write_tables(cache, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    sources_lines = []
    for stubs, (file_name, name, endian, bits, sources) in [(False, t) for t in TRAINING] + [(True, t) for t in STUBS]:
        sdcc = any(p == "sdcc-libraries" for p, _ in sources)
        pieces, versions = gather(cache, sources, True, "even" if sdcc else None, MAX_TRAIN,
                                  STUB_SECTIONS if stubs else None)
        table, total = table_bytes(pair_counts(pieces))
        if total < (4000 if stubs else 10000):
            sys.exit("too little code for %s: %d pairs" % (file_name, total))
        origin = ", ".join("%s %s" % v for v in versions)
        header = ("vistrel instruction set 1\nname %s\nendian %s\nbits %d\n%spairs %d\nfrom %s\n\n"
                  % (name, endian, bits, "kind stubs\n" if stubs else "", total, origin))
        with open(os.path.join(out_dir, file_name + ".isa"), "wb") as f:
            f.write(header.encode("ascii") + table)
        sources_lines.append("%-12s %-10s %-6s %2d bits  %9d pairs  %s%s" % (file_name, name, endian, bits, total, origin,
                                                                       " (%s only)" % " ".join(STUB_SECTIONS) if stubs else ""))
        print(sources_lines[-1])
    with open(os.path.join(out_dir, "SOURCES.txt"), "w") as f:
        f.write("Instruction-set pair tables, made by scripts/make_isa_tables.py from these Debian packages\n"
                "(the executable sections of their ELF files and archives, the code areas of SDCC's libraries):\n\n")
        f.write("\n".join(sources_lines) + "\n")


def write_heldout(cache, out_dir):
    code_dir = os.path.join(out_dir, "code")
    none_dir = os.path.join(out_dir, "none")
    os.makedirs(code_dir, exist_ok=True)
    os.makedirs(none_dir, exist_ok=True)
    rodata = bytearray()
    for file_name, sources in HELDOUT:
        sdcc = any(p == "sdcc-libraries" for p, _ in sources)
        pieces, versions = gather(cache, sources, True, "odd" if sdcc else None, 4 << 20)
        with open(os.path.join(code_dir, file_name + ".bin"), "wb") as f:
            f.write(b"".join(pieces))
        print("held out %-12s %8d bytes from %s" % (file_name, sum(map(len, pieces)),
                                                  ", ".join("%s %s" % v for v in versions)))
        if not sdcc:
            data, _ = gather(cache, sources, False, None, 1 << 20)
            rodata += b"".join(data)
    with open(os.path.join(none_dir, "rodata.bin"), "wb") as f:
        f.write(rodata)
    # The read-only data of the training packages: the tables learnt only
    # their code, so their data is as new to them as any other.
    rodata = bytearray()
    for file_name, name, endian, bits, sources in TRAINING:
        if sources[0][0].startswith("libc6"):
            data, _ = gather(cache, sources, False, None, 512 << 10)
            rodata += b"".join(data)
    with open(os.path.join(none_dir, "rodata-libc.bin"), "wb") as f:
        f.write(rodata)
    # Text, UTF-16, compressed, random and zeros, made the same way every time.
    text = bytearray()
    for folder in ("/usr/share/common-licenses",):
        for path in sorted(files_of(folder, "*")):
            with open(path, "rb") as f:
                text += f.read()
    for path in sorted(files_of("/usr/share/doc", "*/copyright"))[:400]:
        with open(path, "rb") as f:
            text += f.read()
    text = bytes(text[:8 << 20])
    with open(os.path.join(none_dir, "text.bin"), "wb") as f:
        f.write(text)
    with open(os.path.join(none_dir, "utf16.bin"), "wb") as f:
        f.write(text[:2 << 20].decode("latin-1").encode("utf-16-le"))
    with open(os.path.join(none_dir, "compressed.bin"), "wb") as f:
        f.write(zlib.compress(text, 9) + lzma.compress(text))
    with open(os.path.join(none_dir, "random.bin"), "wb") as f:
        f.write(random.Random(32).randbytes(4 << 20))
    with open(os.path.join(none_dir, "zeros.bin"), "wb") as f:
        f.write(bytes(1 << 20))
    # Pixels: the system's pictures decoded to RGB by ImageMagick.
    pixels = bytearray()
    for path in sorted(files_of("/usr/share", "*.png"))[:2000]:
        if len(pixels) >= 4 << 20:
            break
        decoded = subprocess.run(["convert", path, "rgb:-"], capture_output=True)
        if decoded.returncode == 0:
            pixels += decoded.stdout
    with open(os.path.join(none_dir, "pixels.bin"), "wb") as f:
        f.write(pixels)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    cache_home = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    parser.add_argument("--cache", default=os.path.join(cache_home, "vistrel-isa"))
    parser.add_argument("--out", default=os.path.join(HERE, "..", "resources", "InstructionSets"))
    parser.add_argument("--heldout")
    parser.add_argument("--no-tables", action="store_true")
    args = parser.parse_args()
    if not args.no_tables:
        write_tables(args.cache, args.out)
    if args.heldout:
        write_heldout(args.cache, args.heldout)


if __name__ == "__main__":
    main()

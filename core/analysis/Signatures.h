// Where a known container or stream starts inside other bytes, by its
// signature, confirmed by libmagic.
//
// Two compressed streams back to back, or a filesystem image after a boot
// loader, look alike to every statistic; only their signatures part them.
// The signatures searched for (kSignatureNames): gzip, xz, zstd, bzip2, ar
// (and so .deb), tar, cpio, ELF, PE, PNG, JPEG, PDF, Zip, 7-Zip, squashfs,
// ext2/3/4 and FAT. Most are looked for at any offset; those of filesystems
// (ext2/3/4 superblocks, FAT boot sectors, squashfs), whose short magic
// numbers turn up by chance, only at offsets that are a multiple of 512.
// A hit stands only when libmagic, given the bytes from there as a file of
// their own, names what the signature says.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SignatureHit {
  std::uint64_t Offset = 0;  // of the first byte of what the signature starts
  int Signature = 0;         // an index in kSignatureNames
};

inline constexpr const char* kSignatureNames[] = {"gzip", "xz",   "zstd", "bzip2", "ar",       "tar",
                                                  "cpio", "ELF",  "PE",   "PNG",   "JPEG",     "PDF",
                                                  "Zip",  "7-Zip", "squashfs", "ext2/3/4", "FAT"};

// The bytes past a candidate's start that a check of it needs.
inline constexpr std::size_t kSignatureReach = 0x440;

// The candidates whose start lies in bytes[0, count) for count <=
// bytes.size(), where bytes start at offset base of the range; a check may
// look up to kSignatureReach bytes past the start, as far as bytes reach.
// In offset order.
std::vector<SignatureHit> FindSignatureCandidates(std::span<const std::uint8_t> bytes, std::size_t count,
                                                  std::uint64_t base);

// Whether a candidate may start at the first byte of bytes whose counts of
// each value are counts, when every byte a check there looks at is among
// them: false only when each signature misses a byte value it needs (a
// block of one value, of prose, of UTF-16 text), so that a block found so
// by its counts need not be read.
bool MayStartSignature(std::span<const std::uint64_t, 256> counts);

// Whether libmagic's description of the bytes from a candidate's start
// names what the signature says ("gzip compressed data", "ELF 64-bit",
// "Zstandard compressed data", ...).
bool ConfirmsSignature(int signature, const std::string& description);

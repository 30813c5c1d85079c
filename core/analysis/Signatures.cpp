#include "Signatures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

enum Signature { Gzip, Xz, Zstd, Bzip2, Ar, Tar, Cpio, Elf, Pe, Png, Jpeg, Pdf, Zip, SevenZip, Squashfs, Ext, Fat };

bool At(std::span<const std::uint8_t> bytes, std::size_t i, const char* magic, std::size_t length) {
  return i + length <= bytes.size() && std::memcmp(bytes.data() + i, magic, length) == 0;
}

// The lead bytes worth a closer look: the first bytes of the signatures at
// any offset, and 'u' for tar's "ustar" 257 bytes in.
constexpr std::array<bool, 256> Leads() {
  std::array<bool, 256> leads{};
  for (const int c : {0x1F, 0xFD, 0x28, int{'B'}, int{'!'}, 0x7F, int{'M'}, 0x89, 0xFF, int{'%'}, int{'P'}, int{'7'},
                      int{'0'}, int{'u'}}) {
    leads[static_cast<std::size_t>(c)] = true;
  }
  return leads;
}
constexpr std::array<bool, 256> kLeads = Leads();

// Whether the superblock of an ext2/3/4 volume starting at i holds what
// every one holds beside its magic number: the first data block 0 or 1, a
// block size of at most 64 KiB (its logarithm less 10 at most 6) and what
// to do on errors 1 to 3. Two bytes of magic turn up in random bytes once
// in every 64 KiB of candidates, and libmagic names them a filesystem with
// a volume name of noise.
bool PlausibleExtSuperblock(std::span<const std::uint8_t> bytes, std::size_t i) {
  if (i + 0x43E > bytes.size()) return false;
  auto little = [&](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int b = size - 1; b >= 0; --b) value = value << 8 | bytes[i + at + static_cast<std::size_t>(b)];
    return value;
  };
  const std::uint32_t firstDataBlock = little(0x414, 4), logBlockSize = little(0x418, 4), errors = little(0x43C, 2);
  return firstDataBlock <= 1 && logBlockSize <= 6 && errors >= 1 && errors <= 3;
}

}  // namespace

std::vector<SignatureHit> FindSignatureCandidates(std::span<const std::uint8_t> bytes, std::size_t count,
                                                  std::uint64_t base) {
  std::vector<SignatureHit> hits;
  auto hit = [&](std::size_t i, int signature) { hits.push_back({base + i, signature}); };
  for (std::size_t i = 0; i < count; ++i) {
    // Filesystems at offsets that are a multiple of 512.
    if ((base + i) % 512 == 0) {
      if (At(bytes, i + 0x438, "\x53\xEF", 2) && PlausibleExtSuperblock(bytes, i)) hit(i, Ext);
      if (At(bytes, i + 510, "\x55\xAA", 2) &&
          (At(bytes, i + 0x36, "FAT", 3) || At(bytes, i + 0x52, "FAT32", 5))) {
        hit(i, Fat);
      }
      if (At(bytes, i, "hsqs", 4)) hit(i, Squashfs);
    }
    const std::uint8_t c = bytes[i];
    if (!kLeads[c]) continue;
    switch (c) {
      case 0x1F:
        // Deflate, flags below 0x20, and an extra-flags byte of 0, 2 or 4.
        if (At(bytes, i, "\x1F\x8B\x08", 3) && i + 9 < bytes.size() && bytes[i + 3] < 0x20 &&
            (bytes[i + 8] == 0 || bytes[i + 8] == 2 || bytes[i + 8] == 4)) {
          hit(i, Gzip);
        }
        break;
      case 0xFD: if (At(bytes, i, "\xFD" "7zXZ\0", 6)) hit(i, Xz); break;
      case 0x28: if (At(bytes, i, "\x28\xB5\x2F\xFD", 4)) hit(i, Zstd); break;
      case 'B':
        if (At(bytes, i, "BZh", 3) && i + 10 <= bytes.size() && bytes[i + 3] >= '1' && bytes[i + 3] <= '9' &&
            At(bytes, i + 4, "1AY&SY", 6)) {
          hit(i, Bzip2);
        }
        break;
      case '!': if (At(bytes, i, "!<arch>\n", 8)) hit(i, Ar); break;
      case 0x7F: if (At(bytes, i, "\x7F" "ELF", 4) && i + 4 < bytes.size() && (bytes[i + 4] == 1 || bytes[i + 4] == 2)) hit(i, Elf); break;
      case 'M':
        // A DOS header whose e_lfanew points at "PE\0\0" within reach.
        if (At(bytes, i, "MZ", 2) && i + 0x40 <= bytes.size()) {
          std::uint32_t pe = 0;
          std::memcpy(&pe, bytes.data() + i + 0x3C, 4);
          if (pe >= 0x40 && pe < kSignatureReach && At(bytes, i + pe, "PE\0\0", 4)) hit(i, Pe);
        }
        break;
      case 0x89: if (At(bytes, i, "\x89PNG\r\n\x1A\n", 8)) hit(i, Png); break;
      case 0xFF:
        if (At(bytes, i, "\xFF\xD8\xFF", 3) && i + 3 < bytes.size() &&
            (bytes[i + 3] == 0xE0 || bytes[i + 3] == 0xE1 || bytes[i + 3] == 0xDB || bytes[i + 3] == 0xEE)) {
          hit(i, Jpeg);
        }
        break;
      case '%': if (At(bytes, i, "%PDF-", 5)) hit(i, Pdf); break;
      case 'P': if (At(bytes, i, "PK\x03\x04", 4)) hit(i, Zip); break;
      case '7': if (At(bytes, i, "7z\xBC\xAF\x27\x1C", 6)) hit(i, SevenZip); break;
      case '0': if (At(bytes, i, "07070", 5) && i + 5 < bytes.size() && (bytes[i + 5] == '1' || bytes[i + 5] == '2' || bytes[i + 5] == '7')) hit(i, Cpio); break;
      case 'u':
        if (i >= 257 && At(bytes, i, "ustar", 5)) {
          // Counted where its header starts; those before bytes were
          // counted with the bytes before.
          if (i - 257 < count) hits.push_back({base + i - 257, Tar});
        }
        break;
      default: break;
    }
  }
  // Tar headers come late, from their "ustar": keep offset order.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const SignatureHit& a, const SignatureHit& b) { return a.Offset < b.Offset; });
  return hits;
}

bool MayStartSignature(std::span<const std::uint64_t, 256> counts) {
  // The values each signature's check needs, fixed bytes of its magic
  // (tar's "ustar" lies 257 bytes in; a FAT boot sector needs its "FAT" and
  // 55 AA). One string a signature, in the order of Signature.
  static constexpr std::string_view kNeeds[] = {
      {"\x1F\x8B\x08", 3},         {"\xFD" "7zXZ\0", 6},       {"\x28\xB5\x2F\xFD", 4},
      {"BZh1AY&S", 8},             {"!<arch>\n", 8},          {"ustar", 5},
      {"0707", 4},                 {"\x7F" "ELF", 4},          {"MZPE\0", 5},
      {"\x89PNG\r\n\x1A", 7},       {"\xFF\xD8", 2},            {"%PDF-", 5},
      {"PK\x03\x04", 4},           {"7z\xBC\xAF\x27\x1C", 6},  {"hsq", 3},
      {"\x53\xEF", 2},             {"\x55\xAA" "FAT", 5}};
  static_assert(std::size(kNeeds) == std::size(kSignatureNames));
  for (const std::string_view needs : kNeeds) {
    if (std::all_of(needs.begin(), needs.end(), [&](char c) { return counts[static_cast<std::uint8_t>(c)] != 0; })) {
      return true;
    }
  }
  return false;
}

bool ConfirmsSignature(int signature, const std::string& d) {
  auto has = [&](const char* word) { return d.find(word) != std::string::npos; };
  switch (signature) {
    case Gzip: return has("gzip compressed");
    case Xz: return has("XZ compressed");
    case Zstd: return has("Zstandard compressed");
    case Bzip2: return has("bzip2 compressed");
    case Ar: return has("ar archive") || has("Debian binary package");
    case Tar: return has("tar archive");
    case Cpio: return has("cpio archive");
    case Elf: return d.rfind("ELF ", 0) == 0;
    case Pe: return has("PE32");
    case Png: return has("PNG image");
    case Jpeg: return has("JPEG image");
    case Pdf: return has("PDF document");
    case Zip: return has("Zip archive") || has("Java archive") || has("OpenDocument") || has("Microsoft");
    case SevenZip: return has("7-zip archive");
    case Squashfs: return has("Squashfs filesystem");
    case Ext: return has("ext2 filesystem") || has("ext3 filesystem") || has("ext4 filesystem");
    case Fat: return has("FAT (") || has("DOS/MBR boot sector");
    default: return false;
  }
}

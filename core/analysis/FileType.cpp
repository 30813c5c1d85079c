#include "FileType.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "MagicLibrary.h"
#include "SizedInput.h"

namespace {

magic_t Cookie(void* cookie) { return static_cast<magic_t>(cookie); }

}  // namespace

MagicDatabase::MagicDatabase(const char* file) {
  const MagicFunctions* const magic = Magic();
  if (!magic) return;
  magic_t cookie = magic->Open(MAGIC_SYMLINK);
  if (!cookie) return;
  if (magic->Load(cookie, file) != 0) {
    magic->Close(cookie);
    return;
  }
  cookie_ = cookie;
}

MagicDatabase::~MagicDatabase() {
  if (cookie_) Magic()->Close(Cookie(cookie_));
}

template <typename Query>
std::optional<FileType> MagicDatabase::Ask(Query query) {
  if (!cookie_) return std::nullopt;
  const std::lock_guard lock(mutex_);
  magic_t cookie = Cookie(cookie_);
  FileType type;
  // MAGIC_ERROR: a file that cannot be opened gives no type, not a text
  // about the error.
  for (const int flags : {MAGIC_SYMLINK | MAGIC_ERROR, MAGIC_SYMLINK | MAGIC_ERROR | MAGIC_MIME_TYPE}) {
    if (Magic()->SetFlags(cookie, flags) != 0) return std::nullopt;
    const char* text = query(cookie);
    if (!text) return std::nullopt;
    (flags & MAGIC_MIME_TYPE ? type.Mime : type.Description) = text;
  }
  return type;
}

std::optional<FileType> MagicDatabase::OfFile(const std::string& path) {
  return Ask([&](magic_t cookie) { return Magic()->File(cookie, path.c_str()); });
}

std::optional<FileType> MagicDatabase::OfBytes(std::span<const std::uint8_t> bytes) {
  // libmagic takes no bytes at a null address, which an empty span may have.
  static const std::uint8_t kNone = 0;
  const std::uint8_t* const data = bytes.empty() ? &kNone : bytes.data();
  return Ask([&](magic_t cookie) { return Magic()->Buffer(cookie, data, bytes.size()); });
}

std::size_t MagicDatabase::BytesToType() {
  std::size_t bytes = 1 << 20;
  if (cookie_) {
    const std::lock_guard lock(mutex_);
    Magic()->GetParam(Cookie(cookie_), MAGIC_PARAM_BYTES_MAX, &bytes);
  }
  return bytes;
}

std::optional<FileType> MagicDatabase::OfRange(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  if (!cookie_) return std::nullopt;
  // A disk image attached as a block device is typed by its bytes, as the
  // file it came from would be, not as "block special".
  const std::optional<SizedInput> opened = OpenSizedInput(path, nullptr);
  if (!opened) return std::nullopt;
  const int descriptor = opened->File.Get();
  if (S_ISREG(opened->Opened.st_mode) && offset == 0 && length == opened->Size) return OfFile(path);
  // libmagic reads the first and the last BytesToType bytes of a file (some
  // formats keep figures at their end, gzip its length). A file in memory
  // of the range's length with just those bytes, holes between, is typed
  // as a file of the range's bytes would be.
  const std::uint64_t edge = BytesToType();
  // The bytes [from, from + count) of the range; fewer where the file
  // shrank or a read failed.
  auto read = [&](std::uint64_t from, std::uint64_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    const ssize_t got = ReadFullyAt(descriptor, bytes.data(), bytes.size(), offset + from);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  };
  const std::uint64_t head = std::min(edge, length);
  const std::uint64_t tail = std::min(edge, length - head);
  const ZvDescriptor memory(::memfd_create("vistrel-range", MFD_CLOEXEC));
  if (!memory.IsOpen()) return OfBytes(read(0, head));  // the first bytes, as for a stream
  auto place = [&](std::uint64_t from, std::uint64_t count) {
    const std::vector<std::uint8_t> bytes = read(from, count);
    return ::pwrite(memory.Get(), bytes.data(), bytes.size(), static_cast<off_t>(from)) ==
           static_cast<ssize_t>(bytes.size());
  };
  if (::ftruncate(memory.Get(), static_cast<off_t>(length)) != 0 || !place(0, head) || !place(length - tail, tail)) {
    return std::nullopt;
  }
  return Ask([&](magic_t cookie) {
    return ::lseek(memory.Get(), 0, SEEK_SET) == 0 ? Magic()->Descriptor(cookie, memory.Get()) : nullptr;
  });
}

MagicDatabase& SystemMagic() {
  static MagicDatabase database;
  return database;
}

MagicDatabase& ThreadMagic() {
  thread_local MagicDatabase database;
  return database;
}

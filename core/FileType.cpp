#include "FileType.h"

#include <magic.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "InputKind.h"

namespace {

// Closes its descriptor when it goes.
struct OpenDescriptor {
  explicit OpenDescriptor(int fd) : Fd(fd) {}
  ~OpenDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
  OpenDescriptor(const OpenDescriptor&) = delete;
  OpenDescriptor& operator=(const OpenDescriptor&) = delete;
  const int Fd;
};

magic_t Cookie(void* cookie) { return static_cast<magic_t>(cookie); }

}  // namespace

MagicDatabase::MagicDatabase(const char* file) {
  magic_t cookie = ::magic_open(MAGIC_SYMLINK);
  if (!cookie) return;
  if (::magic_load(cookie, file) != 0) {
    ::magic_close(cookie);
    return;
  }
  cookie_ = cookie;
}

MagicDatabase::~MagicDatabase() {
  if (cookie_) ::magic_close(Cookie(cookie_));
}

std::optional<FileType> MagicDatabase::Ask(const void* buffer, std::size_t size, const char* path) {
  if (!cookie_) return std::nullopt;
  const std::lock_guard lock(mutex_);
  magic_t cookie = Cookie(cookie_);
  FileType type;
  // MAGIC_ERROR: a file that cannot be opened gives no type, not a text
  // about the error.
  for (const int flags : {MAGIC_SYMLINK | MAGIC_ERROR, MAGIC_SYMLINK | MAGIC_ERROR | MAGIC_MIME_TYPE}) {
    if (::magic_setflags(cookie, flags) != 0) return std::nullopt;
    const char* text = path ? ::magic_file(cookie, path) : ::magic_buffer(cookie, buffer, size);
    if (!text) return std::nullopt;
    (flags & MAGIC_MIME_TYPE ? type.Mime : type.Description) = text;
  }
  return type;
}

std::optional<FileType> MagicDatabase::OfFile(const std::string& path) { return Ask(nullptr, 0, path.c_str()); }

std::optional<FileType> MagicDatabase::OfBytes(std::span<const std::uint8_t> bytes) {
  // libmagic takes no bytes at a null address, which an empty span may have.
  static const std::uint8_t kNone = 0;
  return Ask(bytes.empty() ? &kNone : bytes.data(), bytes.size(), nullptr);
}

std::size_t MagicDatabase::BytesToType() {
  std::size_t bytes = 1 << 20;
  if (cookie_) {
    const std::lock_guard lock(mutex_);
    ::magic_getparam(Cookie(cookie_), MAGIC_PARAM_BYTES_MAX, &bytes);
  }
  return bytes;
}

std::optional<FileType> MagicDatabase::OfRange(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  if (!cookie_) return std::nullopt;
  // A disk image attached as a block device is typed by its bytes, as the
  // file it came from would be, not as "block special".
  const InputInfo input = InspectInput(path);
  if (input.Kind != InputKind::Sized) return std::nullopt;
  const OpenDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  const int descriptor = opened.Fd;
  if (descriptor < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return std::nullopt;
  if (S_ISREG(info.st_mode) && offset == 0 && length == static_cast<std::uint64_t>(info.st_size)) return OfFile(path);
  // libmagic reads the first and the last BytesToType bytes of a file (some
  // formats keep figures at their end, gzip its length). A file in memory
  // of the range's length with just those bytes, holes between, is typed
  // as a file of the range's bytes would be.
  const std::uint64_t edge = BytesToType();
  auto copy = [&](int to, std::uint64_t from, std::uint64_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // an error, or the file shrank: what is left
      done += static_cast<std::size_t>(n);
    }
    if (to < 0) return OfBytes({bytes.data(), done});
    if (::pwrite(to, bytes.data(), done, static_cast<off_t>(from)) != static_cast<ssize_t>(done)) {
      return std::optional<FileType>();
    }
    return std::optional<FileType>(FileType{});
  };
  const std::uint64_t head = std::min(edge, length);
  const std::uint64_t tail = std::min(edge, length - head);
  const int memory = ::memfd_create("vistrel-range", MFD_CLOEXEC);
  if (memory < 0) return copy(-1, 0, head);  // the first bytes, as for a stream
  std::optional<FileType> type;
  if (::ftruncate(memory, static_cast<off_t>(length)) == 0 && copy(memory, 0, head) &&
      copy(memory, length - tail, tail)) {
    if (cookie_) {
      const std::lock_guard lock(mutex_);
      type = FileType{};
      for (const int flags : {MAGIC_SYMLINK | MAGIC_ERROR, MAGIC_SYMLINK | MAGIC_ERROR | MAGIC_MIME_TYPE}) {
        const char* text = nullptr;
        if (::magic_setflags(Cookie(cookie_), flags) == 0 && ::lseek(memory, 0, SEEK_SET) == 0) {
          text = ::magic_descriptor(Cookie(cookie_), memory);
        }
        if (!text) {
          type.reset();
          break;
        }
        (flags & MAGIC_MIME_TYPE ? type->Mime : type->Description) = text;
      }
    }
  }
  ::close(memory);
  return type;
}

MagicDatabase& SystemMagic() {
  static MagicDatabase database;
  return database;
}

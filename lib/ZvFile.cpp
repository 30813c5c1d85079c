#include "ZvFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

ZvFile::~ZvFile() { Close(); }

ZvFile::ZvFile(ZvFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

ZvFile& ZvFile::operator=(ZvFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

void ZvFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string ZvFile::ErrorText() const {
  return error_ == kErrNotRegularFile ? "Not a regular file" : std::strerror(error_);
}

namespace {

// A path that no file can have: the system would take the text up to a
// null byte as the whole path and so name another file.
bool NamesNothing(const std::string& path) { return path.empty() || path.find('\0') != std::string::npos; }

}  // namespace

bool IsFile(const std::string& path) {
  struct stat st {};
  return !NamesNothing(path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path, bool allowDot) {
  if (NamesNothing(path)) return false;
  if (!allowDot && path.back() == '.') return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t GetFileSize64(const std::string& path) {
  struct stat st {};
  if (NamesNothing(path) || ::stat(path.c_str(), &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::int32_t GetFileSize32(const std::string& path) {
  const std::int64_t size = GetFileSize64(path);
  if (size < 0) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

bool OpenForRead(const std::string& path, ZvFile& file, std::uint8_t mode) {
  struct stat st {};
  if (NamesNothing(path)) {
    file.error_ = ENOENT;
    return false;
  }
  if (::stat(path.c_str(), &st) != 0) {
    file.error_ = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    file.error_ = S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
    return false;
  }
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode & 3) {
    case kModeWrite: flags |= O_WRONLY; break;
    case kModeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  // O_NONBLOCK keeps the open from waiting forever if the path was swapped
  // for a FIFO after the check above; the type is checked again on the
  // descriptor itself, then blocking reads are restored.
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    file.error_ = errno;
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    file.error_ = kErrNotRegularFile;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.Close();
  file.fd_ = fd;
  file.error_ = 0;
  return true;
}

long ReadBlock(ZvFile& file, std::size_t maxCount, void* buffer) {
  if (file.fd_ < 0) return 0;
  for (;;) {
    const ssize_t n = ::read(file.fd_, buffer, maxCount);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    file.error_ = errno;
    return 0;
  }
}

namespace {

// The permissions a newly created file gets: 0666 less the process umask,
// read from /proc rather than by setting the umask, which would race with
// any other thread creating files.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 0644;
}

// The file a replacement must write: a symbolic link keeps pointing at its
// target instead of being replaced by a plain file, also when that target
// does not exist yet. Only the links of the last component are followed;
// rename goes through linked folders by itself. Empty, with error set, for a
// chain of links that does not end.
std::string ReplaceTarget(std::string path, int& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(path, ec).string();
    if (ec || target.empty()) return path;
    path = target.front() == '/' ? target : ExtractFilePath(path) + target;
  }
  error = ELOOP;
  return {};
}

std::atomic<bool> unnamedTempFiles{true};
std::atomic<bool> waitForReaders{false};

// Temporary files that are given a name carry this mark, so that one left by
// a process killed while saving is known as ours and removed by the next
// save of the same file: "/folder/.config.ini.save-XXXXXX".
std::string TempPrefix(const std::string& target) {
  std::string prefix = ExtractFilePath(target);
  prefix += '.';
  prefix += ExtractFileName(target);
  prefix += ".save-";
  return prefix;
}

// Six characters of the kind mkstemp uses, for the name an unnamed file gets
// just before it is renamed into place.
std::string RandomSuffix() {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  std::string suffix;
  for (const unsigned char b : bytes) suffix += kChars[b % kChars.size()];
  return suffix;
}

// Removes the temporary files of earlier saves of target that were never
// renamed into place: those of a process that died while saving. A save in
// progress holds a lock on its file and is left alone.
void RemoveStaleTempFiles(const std::string& target) {
  const std::string prefix = ExtractFileName(TempPrefix(target));
  const std::string folder = ExtractFilePath(target);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* const listing = ::fdopendir(dir);
  if (listing == nullptr) {
    ::close(dir);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
    const int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dir, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(listing);  // closes dir as well
}

// The new content of a file until it replaces the old one. Where the system
// offers it, the file has no name until it is complete (O_TMPFILE), so a
// crash while writing leaves nothing behind; it is then linked under a
// marked name and renamed over the old file at once. Elsewhere it is created
// under the marked name. Either way it is removed unless it was renamed into
// place, and each step that fails keeps the system's reason.
class TTempFile {
 public:
  explicit TTempFile(const std::string& target) : prefix_(TempPrefix(target)) {
    const std::string folder = ExtractFilePath(target);
    if (unnamedTempFiles) {
      fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (fd_ < 0) {
      // No unnamed files here (an old kernel, a file system without them) or
      // no folder: a named file, which fails for the same reason in the
      // latter case.
      name_ = prefix_ + "XXXXXX";
      fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
      if (fd_ < 0) {
        Failed();
        name_.clear();
        return;
      }
    }
    // Held until the file is renamed into place or removed: tells another
    // save's clean-up that this file is not left over.
    (void)::flock(fd_, LOCK_EX);
  }
  ~TTempFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
    CloseFd();
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Error() const { return error_; }

  void SetMode(mode_t mode) {
    // A failure only leaves the new file with the temporary file's 0600.
    (void)::fchmod(fd_, mode);
  }

  bool WriteAll(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? Failed() : Failed(ENOSPC);
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool Sync() { return ::fsync(fd_) == 0 || Failed(); }

  // Gives the file its name in place of path's old file. The descriptor is
  // closed only afterwards, as the lock goes with it; fsync has already
  // reported any deferred write error.
  bool RenameTo(const std::string& path) {
    if (name_.empty() && !Link()) return false;
    if (::rename(name_.c_str(), path.c_str()) != 0) return Failed();
    name_.clear();
    CloseFd();
    return true;
  }

 private:
  // Links the unnamed file under a fresh marked name.
  bool Link() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = prefix_ + RandomSuffix();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return Failed();
    }
    return Failed(EEXIST);
  }

  bool Failed(int error = errno) {
    error_ = error;
    return false;
  }

  void CloseFd() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  std::string prefix_;
  std::string name_;  // empty while the file has no name
  int fd_ = -1;
  int error_ = 0;
};

// Writes data into a device, FIFO or socket that already exists, as a shell
// redirection does: such a file is a way to the data's reader, and renaming
// a plain file over it would cut that way for every later user (/dev/null
// turned into a file). A FIFO nobody reads yet is waited for only when the
// caller said so; otherwise the system's "no reader" reason is reported.
bool WriteInto(const std::string& target, std::string_view data, std::string* error) {
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (waitForReaders ? 0 : O_NONBLOCK);
  int fd = -1;
  do {
    fd = ::open(target.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  const auto fail = [&](int reason) {
    if (error) *error = std::strerror(reason);
    if (fd >= 0) ::close(fd);
    return false;
  };
  if (fd < 0) return fail(errno);
  // Writes wait for a slow reader like any other write.
  if (!waitForReaders) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(std::exchange(fd, -1)) != 0 && errno != EINTR) return fail(errno);
  return true;
}

}  // namespace

bool IsSameRegularFile(const std::string& output, const std::string& input) {
  if (NamesNothing(output) || NamesNothing(input)) return false;
  struct stat out {};
  struct stat in {};
  if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return false;
  if (input == "-" ? ::fstat(STDIN_FILENO, &in) != 0 : ::stat(input.c_str(), &in) != 0) return false;
  return out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

void WaitForPipeReaders(bool wait) { waitForReaders = wait; }

void UseUnnamedTempFiles(bool use) { unnamedTempFiles = use; }

bool ReplaceFile(const std::string& path, std::string_view data, std::string* error) {
  if (NamesNothing(path)) {
    if (error) *error = std::strerror(ENOENT);
    return false;
  }
  int linkError = 0;
  const std::string target = ReplaceTarget(path, linkError);
  if (target.empty()) {
    if (error) *error = std::strerror(linkError);
    return false;
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    if (error) *error = std::strerror(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) return WriteInto(target, data, error);
  TTempFile temp(target);
  if (temp.IsOpen()) temp.SetMode(exists ? (old.st_mode & 07777) : NewFileMode());
  if (!temp.IsOpen() || !temp.WriteAll(data) || !temp.Sync() || !temp.RenameTo(target)) {
    if (error) *error = std::strerror(temp.Error());
    return false;
  }

  // Make the rename itself durable; the data is safe either way, so a
  // failure here is not reported.
  const std::string folder = ExtractFilePath(target);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  RemoveStaleTempFiles(target);
  return true;
}

std::string ExtractFileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExpandFileName(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string folder;
  try {
    folder = std::filesystem::current_path().string();
  } catch (const std::filesystem::filesystem_error&) {
    return path;  // the current folder is gone: nothing to take it from
  }
  std::string_view rest = path;
  while (rest.starts_with("./")) {
    rest.remove_prefix(2);
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
  if (rest == ".") rest = {};
  return FixTrailingBackslash(folder, true) + std::string(rest);
}

std::string FileTitle(const std::string& path) {
  std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string FixTrailingBackslash(const std::string& path, bool add) {
  if (path.empty() || path == "/") return path;
  const bool ends = path.back() == '/';
  if (add) return ends ? path : path + '/';
  return ends ? path.substr(0, path.size() - 1) : path;
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() { return ExtractFilePath(ExecutablePath()); }

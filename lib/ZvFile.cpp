#include "ZvFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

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

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path, bool allowDot) {
  if (path.empty()) return false;
  if (!allowDot && path.back() == '.') return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t GetFileSize64(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::int32_t GetFileSize32(const std::string& path) {
  const std::int64_t size = GetFileSize64(path);
  if (size < 0) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

bool OpenForRead(const std::string& path, ZvFile& file, std::uint8_t mode) {
  struct stat st {};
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

// The file a rename must replace: a symbolic link keeps pointing at its
// target instead of being replaced by a plain file.
std::string RenameTarget(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  const auto target = std::filesystem::canonical(path, ec);
  return ec ? path : target.string();
}

// A temporary file that is removed unless it was renamed into place. Each
// step that fails keeps the system's reason.
class TTempFile {
 public:
  explicit TTempFile(const std::string& beside) : name_(beside + ".XXXXXX") {
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) Failed(), name_.clear();
  }
  ~TTempFile() {
    CloseFd();
    if (!name_.empty()) ::unlink(name_.c_str());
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

  bool SyncAndClose() {
    if (::fsync(fd_) != 0) {
      Failed();
      CloseFd();
      return false;
    }
    return CloseFd();
  }

  bool RenameTo(const std::string& path) {
    if (::rename(name_.c_str(), path.c_str()) != 0) return Failed();
    name_.clear();
    return true;
  }

 private:
  bool Failed(int error = errno) {
    error_ = error;
    return false;
  }

  bool CloseFd() {
    if (fd_ < 0) return true;
    // close reports write errors some file systems defer until then.
    return ::close(std::exchange(fd_, -1)) == 0 || Failed();
  }

  std::string name_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view data, std::string* error) {
  const std::string target = RenameTarget(path);
  TTempFile temp(target);
  struct stat old {};
  if (temp.IsOpen()) temp.SetMode(::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode());
  if (!temp.IsOpen() || !temp.WriteAll(data) || !temp.SyncAndClose() || !temp.RenameTo(target)) {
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

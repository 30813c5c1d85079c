#include "ZvFile.h"

#include <cerrno>
#include <fcntl.h>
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
  if (!IsFile(path)) return false;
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
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    file.error_ = EINVAL;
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

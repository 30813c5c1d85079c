// Files that are not regular files, made in a test's own folder: a FIFO with
// a reader that collects what is written into it, and character devices made
// with mknod where the system allows it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <utility>

// A FIFO at path and, between Listen() and Received(), a reader on another
// thread that collects everything written into it. The reader is open as
// soon as Listen() returns, so a writer that does not wait for one finds it.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
  ~FifoReader() { (void)Received(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool Made() const { return made_; }
  const std::string& Path() const { return path_; }

  void Listen() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // A writer of our own keeps the FIFO from reading as ended before the
    // writer under test came and went; Received() lets it go.
    held_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    read_ = std::async(std::launch::async, [fd] {
      std::string bytes;
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(fd);
      return bytes;
    });
  }

  // What was written since Listen(); call it once the writer is done. The
  // FIFO has no reader afterwards.
  std::string Received() {
    if (held_ >= 0) ::close(std::exchange(held_, -1));
    return read_.valid() ? read_.get() : std::string();
  }

 private:
  std::string path_;
  bool made_ = false;
  int held_ = -1;
  std::future<std::string> read_;
};

// Makes a character device at path like the system's /dev/null (1, 3) or
// /dev/full (1, 7). Empty on success, else why not (no right to make
// devices, or a file system that refuses to open them), for GTEST_SKIP.
inline std::string MakeCharDevice(const std::string& path, unsigned major, unsigned minor) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0) {
    return std::string("mknod is not allowed here: ") + std::strerror(errno);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::string("devices cannot be opened in this folder: ") + std::strerror(errno);
  ::close(fd);
  return {};
}

// True when path (not following links) is still a character device or FIFO.
inline bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
inline bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

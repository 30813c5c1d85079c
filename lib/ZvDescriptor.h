// An open system descriptor owned by one object: closed when the owner goes
// away, so that no early return of a caller leaks it. Move-only.
#pragma once

#include <unistd.h>

#include <utility>

class ZvDescriptor {
 public:
  ZvDescriptor() = default;
  // Takes fd, which may be -1 (nothing to own).
  explicit ZvDescriptor(int fd) : fd_(fd) {}
  ~ZvDescriptor() { Reset(); }
  ZvDescriptor(ZvDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ZvDescriptor& operator=(ZvDescriptor&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ZvDescriptor(const ZvDescriptor&) = delete;
  ZvDescriptor& operator=(const ZvDescriptor&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, still owned here; -1 when none.
  int Get() const { return fd_; }
  // Closes what is owned and takes fd instead.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

/*
 * Sorts a path into the kinds that counting tells apart, going by the mode stat reports, and finds
 * the size of what has one. InspectInput and InputSize start from a path, while SizeOfOpenInput
 * goes by a descriptor and the status its caller took from it; InputSize hands block devices on to
 * it.
 */
#include "InputKind.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ZvDescriptor.h"

InputInfo InspectInput(const std::string& path) {
  if (path == "-") return {InputKind::Stream, 0};
  struct stat st {};
  // An empty path never reaches stat, which would leave errno from some earlier call, so ENOENT is
  // given in its place.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {InputKind::Missing, path.empty() ? ENOENT : errno};
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return {InputKind::Sized, 0};
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {InputKind::Stream, 0};
  if (S_ISDIR(st.st_mode)) return {InputKind::Directory, 0};
  if (S_ISCHR(st.st_mode)) {
    // A terminal (/dev/stdin, /dev/tty) is read as a stream, as "-" is; other
    // character devices have no end. Opening one without blocking does
    // nothing to it.
    const ZvDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // An open that fails, say for lack of permission, leaves the kind at CharDevice.
    const bool terminal = opened.IsOpen() && ::isatty(opened.Get());
    return {terminal ? InputKind::Stream : InputKind::CharDevice, 0};
  }
  return {InputKind::Other, 0};
}

std::optional<std::uint64_t> SizeOfOpenInput(int fd, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  if (S_ISBLK(st.st_mode)) {
    std::uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) return bytes;
    // When the ioctl fails, the end's offset is the size; the descriptor's file offset stays
    // there, so sequential reads would need a seek back.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end >= 0) return static_cast<std::uint64_t>(end);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> InputSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  if (!S_ISBLK(st.st_mode)) return std::nullopt;
  const ZvDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  // The path may name something else by now, so the size goes by the status of what was opened.
  struct stat opened {};
  if (!fd.IsOpen() || ::fstat(fd.Get(), &opened) != 0) return std::nullopt;
  return SizeOfOpenInput(fd.Get(), opened);
}

std::string NotCountedReason(InputKind kind) {
  switch (kind) {
    case InputKind::Directory: return std::strerror(EISDIR);
    case InputKind::CharDevice: return "A character device is not counted: it may never end";
    case InputKind::Stream: return "A pipe, socket or terminal is read as a stream, without ranges or a map";
    default: return "Not a regular file or block device";
  }
}

/*
 * Opens sized inputs after two checks, by path and then by descriptor, and reads them at offsets.
 * OpenSizedInput sends each refusal through one lambda that fills error when it is given and
 * yields nullopt; ReadFullyAt repeats its read function until the count is met, the file ends or a
 * read fails.
 */
#include "SizedInput.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "InputKind.h"

std::optional<SizedInput> OpenSizedInput(const std::string& path, std::string* error) {
  auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  // An empty path comes back as Missing, so "-" is refused with ENOENT's text rather than as a
  // stream.
  const InputInfo input = InspectInput(path == "-" ? std::string() : path);
  if (input.Kind == InputKind::Missing) return fail(std::strerror(input.Error));
  if (input.Kind != InputKind::Sized) return fail(NotCountedReason(input.Kind));
  SizedInput opened;
  opened.File.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  const int fd = opened.File.Get();
  if (fd < 0) return fail(std::strerror(errno));
  if (::fstat(fd, &opened.Opened) != 0) return fail(std::strerror(errno));
  const std::optional<std::uint64_t> size = SizeOfOpenInput(fd, opened.Opened);
  if (!size) return fail(NotCountedReason(InputKind::Other));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened.Size = *size;
  return opened;
}

ssize_t ReadFullyAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, ReadAtFunction readAt) {
  auto* const bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // After 60 of 100 bytes, the next call asks for 40 at offset + 60.
    const ssize_t n = readAt(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

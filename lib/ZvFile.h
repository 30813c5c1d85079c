// File and path functions of the utility library.
//
// Paths are byte strings with '/' as the directory separator; the root "/"
// plays the part a drive root plays elsewhere. No function here normalises
// slashes, quotes or case. Nothing throws: failures come back as false, -1
// or 0 as each contract says. A path holding a null byte names no file (the
// system would cut it there and find another): every function here treats
// it as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A file opened for reading (or writing) with OpenForRead. Move-only; the
// descriptor is closed when the object goes away. It remembers the system
// error of the last failed read, so that a reader can tell the end of the
// file from a failure after ReadBlock returned 0.
class ZvFile {
 public:
  ZvFile() = default;
  ~ZvFile();
  ZvFile(ZvFile&& other) noexcept;
  ZvFile& operator=(ZvFile&& other) noexcept;
  ZvFile(const ZvFile&) = delete;
  ZvFile& operator=(const ZvFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // errno of the last failed open or read, 0 when none failed, or
  // kErrNotRegularFile for a path that exists but is no regular file.
  int Error() const { return error_; }
  // Error() as a text for the user: the system's reason.
  std::string ErrorText() const;
  // The open descriptor, for positioned reads that several threads make at
  // once; -1 when closed. The file still owns it.
  int Descriptor() const { return fd_; }

 private:
  friend bool OpenForRead(const std::string& path, ZvFile& file, std::uint8_t mode);
  friend long ReadBlock(ZvFile& file, std::size_t maxCount, void* buffer);
  int fd_ = -1;
  int error_ = 0;
};

// The reason an open gives for a device, FIFO or socket, which has no errno
// of its own.
inline constexpr int kErrNotRegularFile = -1;

// The file-mode byte: the low two bits select the access, the high nibble the
// sharing. Sharing is always "deny none" here: POSIX has no share modes.
inline constexpr std::uint8_t kModeRead = 0;
inline constexpr std::uint8_t kModeWrite = 1;
inline constexpr std::uint8_t kModeReadWrite = 2;
inline constexpr std::uint8_t kShareDenyNone = 0x40;
inline constexpr std::uint8_t kModeReadShared = kShareDenyNone | kModeRead;  // 64

// True when path exists and, after following symbolic links, is a regular
// file. Directories, devices, FIFOs and sockets are not files: reading
// /dev/zero or a FIFO would never end.
bool IsFile(const std::string& path);

// True when path exists and is a directory. With allowDot false, a path whose
// last character is '.' ("." , "..", "name.") is reported as false.
bool IsDirectory(const std::string& path, bool allowDot);

// The size of the file at path, its low 32 bits taken as a signed number;
// -1 when the path does not exist. A directory reports 0. Files of 2 GiB and
// more come back negative or wrapped: use GetFileSize64 where that matters.
std::int32_t GetFileSize32(const std::string& path);
std::int64_t GetFileSize64(const std::string& path);

// Opens path as a file of bytes with the access of mode's low two bits.
// Returns false for a missing path, anything that is not a regular file, or
// an open the system refuses; file.Error() then says why (ENOENT, EISDIR,
// kErrNotRegularFile, ...) and a file that was open stays open. An already
// open file is closed when the new open succeeds.
bool OpenForRead(const std::string& path, ZvFile& file, std::uint8_t mode);

// Reads up to maxCount bytes from the current position into buffer; returns
// how many were read. 0 means the end of the file, a read error (then
// file.Error() is set) or a file that is not open. Never negative.
long ReadBlock(ZvFile& file, std::size_t maxCount, void* buffer);

// Replaces the content of the file at path (through symbolic links, the file
// they name, which is created when it does not exist) by data, as a whole or
// not at all: data goes to a temporary file in the same folder, is synced,
// and renamed over the old file, which keeps its permissions; a new file gets
// 0666 less the umask. On failure the old file is unchanged, no temporary
// file is left, and error (when given) holds the system's reason.
//
// A path that names (or links to) an existing device, FIFO or socket is
// written into directly and stays what it is, so /dev/null, /dev/stdout and
// pipes take the data as they would from a shell redirection; a FIFO that
// nobody reads is an error ("No such device or address") unless
// WaitForPipeReaders(true) was called. A directory is an error (EISDIR).
//
// A process killed while saving leaves no temporary file where the system
// offers unnamed ones (O_TMPFILE). Elsewhere it may leave one named
// ".NAME.save-XXXXXX" beside the file; the next successful replacement of the
// same file removes it.
bool ReplaceFile(const std::string& path, std::string_view data, std::string* error = nullptr);

// True when output names an existing regular file that is input itself,
// through symbolic or hard links (the same device and inode): writing the
// one would destroy the other. "-" as input stands for standard input.
// Devices and FIFOs are never "the same file" here: /dev/stdout may well be
// the terminal standard input reads.
bool IsSameRegularFile(const std::string& output, const std::string& input);

// Whether ReplaceFile, writing into a FIFO that nobody reads yet, waits for
// a reader (as a command-line program should) or fails at once (as a window
// must, which may not hang). Off by default.
void WaitForPipeReaders(bool wait);

// Whether ReplaceFile may use unnamed temporary files (the default). Tests
// turn it off to see the named files that other systems get.
void UseUnnamedTempFiles(bool use);

// The name part of path (after its last '/').
std::string ExtractFileName(const std::string& path);

// The folder part of path, up to and including its last '/'; empty when
// there is none.
std::string ExtractFilePath(const std::string& path);

// path made absolute against the current folder ("data/x" run in /home/u
// gives "/home/u/data/x"; "./" steps are left out); an absolute or empty path
// comes back as given. The current folder is read, not the path: nothing
// need exist.
std::string ExpandFileName(const std::string& path);

// The name part without its last extension: "/x/Generated/Text.vtb" gives
// "Text", "a.b.c" gives "a.b", "README" stays "README", "dir/" gives "".
std::string FileTitle(const std::string& path);

// With add set, appends '/' unless path already ends in one; with add clear,
// removes one trailing '/'. An empty path and the root "/" come back as given.
std::string FixTrailingBackslash(const std::string& path, bool add);

// The full path of the running executable; empty when the system cannot say.
std::string ExecutablePath();

// The executable's folder, with a trailing '/'.
std::string ExecutableFolder();

// What kind of file some bytes are, as file(1) names it, from libmagic.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

struct FileType {
  std::string Description;  // what `file -b -L` prints
  std::string Mime;         // what `file -b -L --mime-type` prints

  friend bool operator==(const FileType&, const FileType&) = default;
};

// A loaded magic database. One handle serves every thread, one call at a
// time (libmagic's handles are not safe to share without a lock).
class MagicDatabase {
 public:
  // Loads the database file, or without one the system's default (the file
  // MAGIC names, else libmagic's own), as file(1) does. A database that is
  // missing or does not load leaves the object without one: every question
  // then has no answer.
  explicit MagicDatabase(const char* file = nullptr);
  ~MagicDatabase();
  MagicDatabase(const MagicDatabase&) = delete;
  MagicDatabase& operator=(const MagicDatabase&) = delete;

  bool Loaded() const { return cookie_ != nullptr; }

  // The type of the file at path, following symbolic links, exactly as
  // `file -b -L path` names it.
  std::optional<FileType> OfFile(const std::string& path);
  // The type of a file holding exactly bytes.
  std::optional<FileType> OfBytes(std::span<const std::uint8_t> bytes);
  // The type of the bytes [offset, offset + length) of the file at path, as
  // if they were a file of their own: its first BytesToType bytes are read.
  // The whole file (offset 0, length its size) is typed as OfFile does.
  std::optional<FileType> OfRange(const std::string& path, std::uint64_t offset, std::uint64_t length);

  // The type of a stream (a pipe, standard input) whose first bytes are
  // head, as `file -b -` names it when the stream is a pipe: by its first
  // BytesToType bytes, with nothing of its end. (Of an ELF stream file(1)
  // also reads the rest, for the details past its first bytes.)
  std::optional<FileType> OfStream(std::span<const std::uint8_t> head) {
    return OfBytes(head.first(std::min(head.size(), BytesToType())));
  }

  // How many leading bytes libmagic looks at.
  std::size_t BytesToType();

 private:
  // Asks for the description, then for the MIME type, one call at a time:
  // query(cookie) runs one question with the flags already set.
  template <typename Query>
  std::optional<FileType> Ask(Query query);

  std::mutex mutex_;
  void* cookie_ = nullptr;  // magic_t
};

// The system's database, loaded on first use and shared by the program.
MagicDatabase& SystemMagic();

// The system's database of the calling thread, loaded on its first use there
// and kept until the thread ends: threads typing many files each ask their
// own, without waiting for the others' questions and without loading the
// database once a file.
MagicDatabase& ThreadMagic();

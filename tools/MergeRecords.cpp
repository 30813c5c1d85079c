/*
 * Reads each source line by line, parses every line that isn't blank as a JSON record and adds its
 * histogram to sum. A problem is reported and makes the status 1, which nothing later resets, but
 * the merge goes on with the next line or source. The paths met so far are kept across all
 * sources, so a repeat is found even when it comes from another one.
 */
#include "MergeRecords.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include <QHash>

#include "InputKind.h"
#include "RecordRead.h"

namespace {

enum class LineRead { Line, End, TooLong };

// The next line of in, without its '\n', into line; TooLong once it passes
// kMaxRecordLine bytes, with the rest of the line left unread.
LineRead NextLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* const buffer = in.rdbuf();
  for (;;) {
    const int c = buffer->sbumpc();
    // A last line without '\n' still counts as a line; the next call then returns End.
    if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
    if (c == '\n') return LineRead::Line;
    // Tested before the byte is added: a line of exactly kMaxRecordLine bytes passes if '\n' or
    // the end follows, and one more byte makes it TooLong.
    if (line.size() == kMaxRecordLine) return LineRead::TooLong;
    line += static_cast<char>(c);
  }
}

}  // namespace

int MergeRecords(const std::vector<std::string>& sources, ByteHistogram& sum, const std::atomic<bool>* stop,
                 bool namesOnStandardInput, bool allowDuplicates) {
  int status = 0;
  // Where each file's record was first met: "'source' line N".
  QHash<QString, std::string> seen;
  for (const std::string& source : sources) {
    // Only reports and sets the status; leaving the source is up to the code that calls it.
    auto refuse = [&](const std::string& reason) {
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", source.c_str(), reason.c_str());
      status = 1;
    };
    if (source == "-" && namesOnStandardInput) {
      refuse("standard input holds the names");
      continue;
    }
    // A character device may never end, nor hold a line break.
    const InputKind kind = InspectInput(source).Kind;
    if (kind == InputKind::CharDevice || kind == InputKind::Directory) {
      refuse(NotCountedReason(kind));
      continue;
    }
    std::ifstream file;
    if (source != "-") {
      file.open(source, std::ios::binary);
      if (!file) {
        refuse(std::strerror(errno));
        continue;
      }
    }
    std::istream& in = source == "-" ? std::cin : file;
    std::string line;
    // Blank lines are numbered too, so a reported number matches the line in the source.
    for (long number = 1;; ++number) {
      const LineRead read = NextLine(in, line);
      if (read == LineRead::End) break;
      // Tested after the read, so a line already read when stop is set is dropped, not added.
      if (stop && stop->load()) return status;
      if (read == LineRead::TooLong) {
        std::fprintf(stderr, "vistrel-stat: '%s' line %ld is longer than a record can be (%zu bytes); the rest of '%s' is not read\n",
                     source.c_str(), number, kMaxRecordLine, source.c_str());
        status = 1;
        // The rest of the long line is still unread, and going on would take its middle for a new
        // record.
        break;
      }
      // '\r' is included so that an empty line ending in CRLF is skipped as well.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::string error;
      RecordHeading heading;
      const std::optional<ByteHistogram> record = ReadJsonRecord(line, heading, &error);
      const std::string here = "'" + source + "' line " + std::to_string(number);
      if (record && !allowDuplicates && heading.Kind == RecordKind::Total) {
        std::fprintf(stderr,
                     "vistrel-stat: %s is a total record, which would count its files a second time; left out "
                     "(--allow-duplicates adds it)\n",
                     here.c_str());
        status = 1;
        continue;
      }
      if (record && !allowDuplicates) {
        const auto first = seen.constFind(heading.Path);
        if (first != seen.constEnd()) {
          std::fprintf(stderr,
                       "vistrel-stat: %s counts '%s' again, as %s did; left out (--allow-duplicates adds it)\n",
                       here.c_str(), heading.Path.toLocal8Bit().constData(), first->c_str());
          status = 1;
          continue;
        }
        seen.insert(heading.Path, here);
      }
      if (!record) {
        std::fprintf(stderr, "vistrel-stat: '%s' line %ld is no record of --format json: %s\n", source.c_str(), number,
                     error.c_str());
        status = 1;
      } else if (!AddHistogram(sum, *record)) {
        std::fprintf(stderr, "vistrel-stat: '%s' line %ld: the sum would pass 2^63-1 bytes\n", source.c_str(), number);
        status = 1;
      }
    }
    if (in.bad()) refuse(std::strerror(errno));
  }
  return status;
}

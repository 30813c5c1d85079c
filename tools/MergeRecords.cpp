#include "MergeRecords.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include <QHash>

#include "RecordRead.h"

int MergeRecords(const std::vector<std::string>& sources, ByteHistogram& sum, const std::atomic<bool>* stop,
                 bool allowDuplicates) {
  int status = 0;
  // Where each file's record was first met: "'source' line N".
  QHash<QString, std::string> seen;
  for (const std::string& source : sources) {
    std::ifstream file;
    if (source != "-") {
      file.open(source, std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", source.c_str(), std::strerror(errno));
        status = 1;
        continue;
      }
    }
    std::istream& in = source == "-" ? std::cin : file;
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
      if (stop && stop->load()) return status;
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
    if (in.bad()) {
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", source.c_str(), std::strerror(errno));
      status = 1;
    }
  }
  return status;
}

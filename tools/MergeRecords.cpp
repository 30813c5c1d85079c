#include "MergeRecords.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "RecordRead.h"

int MergeRecords(const std::vector<std::string>& sources, ByteHistogram& sum, const std::atomic<bool>* stop) {
  int status = 0;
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
      const std::optional<ByteHistogram> record = HistogramFromJsonRecord(line, &error);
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

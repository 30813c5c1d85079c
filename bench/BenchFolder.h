// A folder of its own for a benchmark's test files, made on first use under
// $TMPDIR (or /tmp) and removed with everything in it at exit.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

class BenchFolder {
 public:
  explicit BenchFolder(std::string prefix) : prefix_(std::move(prefix)) {}
  ~BenchFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  // The path of name in the folder; the benchmark ends when no folder can
  // be made.
  std::string PathOf(const std::string& name) {
    if (folder_.empty()) {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix_ + "-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
      }
      folder_ = pattern;
    }
    return folder_ + "/" + name;
  }

 private:
  std::string prefix_;
  std::string folder_;
};

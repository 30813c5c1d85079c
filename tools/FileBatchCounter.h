// Counts many files several at a time, ahead of the one printing them, so
// that thousands of small files are not read one after another on one core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CountFile.h"
#include "FileType.h"

class FileBatchCounter {
 public:
  struct Outcome {
    CountStatus Status = CountStatus::Failed;
    CountResult Result;
    std::string Error;
    // The file's type, when a Typer was given and the count succeeded.
    std::optional<std::optional<FileType>> Type;
  };

  using Wanted = std::function<bool(const std::string&)>;
  // The type of a file counted: called on the worker that counted it, after
  // the count, so that the type's cost is spread over the workers too.
  using Typer = std::function<std::optional<FileType>(const std::string& path, const CountResult& counted)>;

  // Counts the files at the indexes where wanted(path) holds, each with
  // request (its Path replaced, one thread, no progress), on workers
  // threads, at most `ahead` results waiting to be taken; with typer, each
  // file counted is also typed on its worker.
  FileBatchCounter(const std::vector<std::string>& paths, const Wanted& wanted,
                   const CountRequest& request, int workers, std::size_t ahead, Typer typer = {});
  ~FileBatchCounter();
  FileBatchCounter(const FileBatchCounter&) = delete;
  FileBatchCounter& operator=(const FileBatchCounter&) = delete;

  // The outcome of the file at index, waiting for it; nullopt when that file
  // is not counted here (count it yourself). Indexes must be taken in
  // rising order.
  std::optional<Outcome> Take(std::size_t index);

 private:
  void Work();

  const std::vector<std::string>& paths_;
  CountRequest request_;
  Typer typer_;
  std::vector<std::size_t> chosen_;  // indexes counted here, rising
  std::size_t ahead_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;    // the next position in chosen_ to hand to a worker
  std::size_t taken_ = 0;   // positions in chosen_ taken by the caller
  std::vector<std::optional<Outcome>> done_;  // by position in chosen_
  bool quit_ = false;
  std::vector<std::jthread> workers_;
};

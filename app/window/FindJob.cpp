/*
 * Runs FindByte on a worker through run_ and brings status, offset and error text back as one
 * tuple, which Finished then emits.
 */
#include "FindJob.h"

#include <tuple>

TFindJob::TFindJob(QObject* parent) : QObject(parent) {}

TFindJob::~TFindJob() = default;

void TFindJob::Start(FindRequest request) {
  run_.Start(
      [request = std::move(request)](const std::atomic<bool>& stop) mutable {
        // The flag is handed over by the run, so its address can be set only here.
        request.Stop = &stop;
        std::uint64_t offset = 0;
        std::string error;
        const FindStatus status = FindByte(request, offset, &error);
        return std::make_tuple(status, offset, QString::fromLocal8Bit(error));
      },
      [this](std::tuple<FindStatus, std::uint64_t, QString> found) {
        emit Finished(std::get<0>(found), std::get<1>(found), std::get<2>(found));
      });
}

void TFindJob::Cancel() { run_.Stop(); }

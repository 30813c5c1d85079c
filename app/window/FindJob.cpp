#include "FindJob.h"

#include <QMetaObject>

TFindJob::TFindJob(QObject* parent) : QObject(parent) {}

TFindJob::~TFindJob() { StopAndJoin(); }

void TFindJob::StopAndJoin() {
  if (run_) run_->Stop = true;
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

void TFindJob::Start(FindRequest request) {
  StopAndJoin();
  auto run = std::make_shared<Run>();
  run_ = run;
  running_ = true;
  request.Stop = &run->Stop;
  // The result comes back as a call queued on this object: it runs on the
  // GUI thread, only while its run is current, and never once the job is
  // gone (the destructor joins the worker first).
  worker_ = std::jthread([this, run, request = std::move(request)] {
    std::uint64_t offset = 0;
    std::string error;
    const FindStatus status = FindByte(request, offset, &error);
    QMetaObject::invokeMethod(
        this,
        [this, run, status, offset, text = QString::fromLocal8Bit(error)] {
          if (run_ != run || !running_) return;
          running_ = false;
          emit Finished(status, offset, text);
        },
        Qt::QueuedConnection);
  });
}

void TFindJob::Cancel() {
  if (running_ && run_) run_->Stop = true;
}

#include "TypeJob.h"

#include <QMetaObject>

#include "FileType.h"

TTypeJob::TTypeJob(QObject* parent) : QObject(parent) {}

TTypeJob::~TTypeJob() {
  run_.reset();
  if (worker_.joinable()) worker_.join();
}

void TTypeJob::Start(std::string path, std::uint64_t offset, std::optional<std::uint64_t> length) {
  // A question cannot be stopped inside libmagic; the last one's thread is
  // waited for, which is short next to a count.
  if (worker_.joinable()) worker_.join();
  auto run = std::make_shared<int>(0);
  run_ = run;
  worker_ = std::jthread([this, run, path = std::move(path), offset, length] {
    const std::optional<FileType> type =
        length ? SystemMagic().OfRange(path, offset, *length) : SystemMagic().OfFile(path);
    const QString text = type ? QString::fromLocal8Bit(type->Description) : QStringLiteral("n/a");
    QMetaObject::invokeMethod(
        this,
        [this, run, text] {
          if (run_ == run) emit Finished(text);
        },
        Qt::QueuedConnection);
  });
}

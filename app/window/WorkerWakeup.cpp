#include "WorkerWakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>

namespace {

// How often the fallback timer looks: as often as a count reports progress.
constexpr int kPollMilliseconds = 40;

}  // namespace

TWorkerWakeup::TWorkerWakeup() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (event_.IsOpen()) {
    notifier_ = std::make_unique<QSocketNotifier>(event_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TWorkerWakeup::Drain);
  } else {
    poll_ = std::make_unique<QTimer>();
    connect(poll_.get(), &QTimer::timeout, this, &TWorkerWakeup::Woken);
    poll_->start(kPollMilliseconds);
  }
}

// The notifier goes before the descriptor it watches is closed.
TWorkerWakeup::~TWorkerWakeup() {
  notifier_.reset();
  poll_.reset();
}

void TWorkerWakeup::Wake() const {
  if (!event_.IsOpen()) return;  // the timer looks anyway
  const std::uint64_t one = 1;
  // Fails only when the counter is full, which is a wake already pending.
  while (::write(event_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TWorkerWakeup::Drain() {
  std::uint64_t wakes = 0;
  while (::read(event_.Get(), &wakes, sizeof wakes) < 0 && errno == EINTR) {
  }
  emit Woken();
}

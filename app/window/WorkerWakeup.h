// Wakes an object of the GUI thread from a worker thread through an event
// descriptor that the GUI thread's event loop watches. The worker makes one
// system call and touches nothing of Qt: a result handed over beside it (under
// a std::mutex, or in atomics) is then read by the GUI thread with a
// happens-before edge that every tool sees, ThreadSanitizer included, which
// cannot see the locking inside Qt's event queue.
#pragma once

#include <QObject>
#include <memory>

#include "ZvDescriptor.h"

class QSocketNotifier;
class QTimer;

class TWorkerWakeup : public QObject {
  Q_OBJECT
 public:
  // Made on the GUI thread, which then receives Woken.
  TWorkerWakeup();
  ~TWorkerWakeup() override;

  // From any thread, any number of times: Woken follows on the GUI thread,
  // once for any number of wakes that came before it ran.
  void Wake() const;

 signals:
  void Woken();

 private:
  void Drain();

  ZvDescriptor event_;
  // Without an event descriptor (none left to open) a timer looks instead.
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> poll_;
};

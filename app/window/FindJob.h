// A search for the next or previous byte of a value (core FindByte) on a
// worker thread, with cancel; the result comes back to the GUI thread as a
// value. One search at a time: a new one stops the last.
#pragma once

#include <QObject>
#include <QString>

#include "BackgroundRun.h"
#include "FindByte.h"

class TFindJob : public QObject {
  Q_OBJECT
 public:
  explicit TFindJob(QObject* parent = nullptr);
  // Stops a running search and waits for its thread; no signal follows.
  ~TFindJob() override;

  // Starts request on a worker; a running search is stopped first, and its
  // Finished never comes.
  void Start(FindRequest request);
  // Asks the running search to stop; Finished(Cancelled) follows.
  void Cancel();
  bool Running() const { return run_.Running(); }

 signals:
  // On the GUI thread, once per Start that was not replaced by another.
  // offset is the byte found when status is Found.
  void Finished(FindStatus status, quint64 offset, const QString& error);

 private:
  BackgroundRun run_{this};
};

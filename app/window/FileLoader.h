// The window's counting of files: a whole file with its entropy map, or a
// range of it, on a worker (TCountJob), with the progress bar in the status
// bar and the Cancel Counting item enabled while it runs. One count at a
// time: a new one stops the last.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "CountJob.h"
#include "OpenRangeDialog.h"

class QAction;
class TCountProgressBar;
class TStatusPanels;

class TFileLoader : public QObject {
  Q_OBJECT
 public:
  // The progress bar goes over status's panel 0; cancel is enabled while a
  // count runs.
  TFileLoader(TStatusPanels* status, QAction* cancel, QObject* parent);

  // Starts counting the file at path, only the offsets of part when given,
  // and returns. A small count (a missing path or anything but a regular
  // file fails at once, too) is waited for briefly, so that it has usually
  // ended when this returns; false when it failed by then.
  bool Start(const std::string& path, const std::optional<ByteRange>& part = std::nullopt);

  // True from Start until Finished has been emitted.
  bool Running() const { return job_->Running(); }
  // As TCountJob's.
  void Cancel() { job_->Cancel(); }
  void CancelAndWait() { job_->CancelAndWait(); }

  // Asked at each start: whether the count takes ent's serial figures too
  // (they cost time, so only while they are shown).
  std::function<bool()> TakeSerial;

  // Fits the progress bar, when shown, to the status bar as it is now.
  void PlaceProgress();

 signals:
  // On the GUI thread, once per Start.
  void Finished(const TCountOutcome& outcome);

 private:
  TCountJob* job_;
  TCountProgressBar* bar_;
  QAction* cancel_;
  bool failed_ = false;  // the last count failed
};

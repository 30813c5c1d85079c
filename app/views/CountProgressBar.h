// The progress of a count, over the right part of status panel 0 (which
// names the file shown until the new one is counted): the share done, the
// speed and the time left. It appears only when a count takes longer than a
// moment, so that small files do not flash it. The count of a reference has
// a bar of its own, labelled, left of the file's.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <functional>

class TStatusPanels;

class TCountProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  // label, when given, goes before the figures ("Reference: 12% ..."); slot
  // 0 is the right end of the panel, slot 1 left of it.
  explicit TCountProgressBar(TStatusPanels* status, QString label = {}, int slot = 0);

  // A count started; the bar appears after a short delay if running() then
  // still says so.
  void Started(std::function<bool()> running);
  // counted of length bytes are done.
  void Update(quint64 counted, quint64 length);
  // The count ended, however: the bar goes and forgets its figures.
  void Finished();
  // Sizes the bar to the status bar's panel 0 as it is now.
  void Place();

 private:
  TStatusPanels* status_;
  QTimer delay_;
  QElapsedTimer clock_;
  std::function<bool()> running_;
  QString label_;
  int slot_ = 0;
};

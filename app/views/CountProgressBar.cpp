/*
 * Shows a running count's progress over a status panel. Started starts the clock and a one-shot
 * timer, whose timeout places and shows the bar; Update sets value and text, and Finished stops
 * the timer and hides the bar. Started comes before Update, which measures elapsed time from that
 * clock.
 */
#include "CountProgressBar.h"

#include <algorithm>
#include <utility>

#include "ProgressTexts.h"
#include "StatusPanels.h"

namespace {

constexpr int kProgressDelayMs = 150;

}  // namespace

TCountProgressBar::TCountProgressBar(TStatusPanels* status, QString label, int slot)
    : QProgressBar(status), status_(status), label_(std::move(label)), slot_(slot) {
  setObjectName(QStringLiteral("CountProgress"));
  setRange(0, 1000);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
  hide();
  delay_.setSingleShot(true);
  connect(&delay_, &QTimer::timeout, this, [this] {
    if (!running_ || !running_()) return;
    Place();
    show();
    raise();
  });
}

void TCountProgressBar::Started(std::function<bool()> running) {
  running_ = std::move(running);
  clock_.start();
  delay_.start(kProgressDelayMs);
}

// A length of 0 counts as complete, which avoids dividing by it; 1 of 4 bytes gives 250.
void TCountProgressBar::Update(quint64 counted, quint64 length) {
  // Per mille, so that lengths past 2^31 fit the bar's int range.
  setValue(length ? static_cast<int>(static_cast<long double>(counted) * 1000 / length) : 1000);
  const QString text =
      QString::fromStdString(ProgressText(counted, length, static_cast<double>(clock_.elapsed()) / 1000));
  setFormat(label_.isEmpty() ? text : label_ + QStringLiteral(": ") + text);
}

void TCountProgressBar::Finished() {
  delay_.stop();
  hide();
  setValue(0);
  setFormat(QString());
}

void TCountProgressBar::Place() {
  const int panel = status_->PanelWidth(0);
  const int width = std::min(260, panel * 2 / 3);
  // For a panel 600 wide the bar takes 260: slot 0 starts at 340, slot 1 at 80.
  const int left = std::max(0, panel - width * (slot_ + 1));
  setGeometry(left, 1, std::min(width, panel - left), status_->height() - 2);
}

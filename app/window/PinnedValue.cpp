/*
 * Keeps a pinned byte value and searches the shown range for it. Two members steer this: pinned_,
 * -1 for none, decides whether the find actions are enabled, and found_, when set, takes the place
 * of pointer_ as the start of the next search. Find hands a request to the job, whose result
 * returns through Finished. Shown, Pin and Finished end by having ShowOnStrip carry the state to
 * the graph.
 */
#include "PinnedValue.h"

#include <QAction>
#include <QApplication>
#include <QTableView>

#include "BytesPane.h"
#include "FindJob.h"
#include "GraphView.h"
#include "MainMenus.h"
#include "StatisticsPanel.h"

TPinnedValue::TPinnedValue(QObject* parent, const TMainMenus& menus, GraphView* graph, StatisticsPanel* statistics,
                           BytesPane* bytes)
    : QObject(parent),
      graph_(graph),
      bytes_(bytes),
      next_(menus.FindNext),
      previous_(menus.FindPrevious),
      job_(new TFindJob(this)) {
  connect(graph_, &GraphView::BarClicked, this, &TPinnedValue::Pin);
  connect(statistics->Table(), &QTableView::clicked, this, [this, statistics] { Pin(statistics->SelectedValue()); });
  connect(graph_, &GraphView::OffsetPointed, this, [this](quint64 offset) {
    pointer_ = offset;
    found_.reset();  // the pointer's offset is the current one now
  });
  connect(next_, &QAction::triggered, this, [this] { Find(FindDirection::Forward); });
  connect(previous_, &QAction::triggered, this, [this] { Find(FindDirection::Backward); });
  connect(job_, &TFindJob::Finished, this, &TPinnedValue::Finished);
  next_->setEnabled(false);
  previous_->setEnabled(false);
}

void TPinnedValue::Shown(const std::string& path, std::uint64_t begin, std::uint64_t end, const BlockCounts* blocks) {
  job_->Cancel();
  // A pin belongs to its file: another file starts without one.
  if (path != path_) pinned_ = -1;
  path_ = path;
  begin_ = begin;
  end_ = end;
  // Null blocks leave the held counts in place while there is a path; with an empty path they
  // clear them.
  if (blocks || path.empty()) blocks_ = blocks ? *blocks : BlockCounts{};
  pointer_ = begin;
  found_.reset();
  next_->setEnabled(pinned_ >= 0);
  previous_->setEnabled(pinned_ >= 0);
  ShowOnStrip();
}

void TPinnedValue::Pin(int v) {
  // With 65 pinned, Pin(66) moves the pin and Pin(65) gives -1. The range check also keeps pinned_
  // a valid index for ShowOnStrip.
  pinned_ = v == pinned_ || v < 0 || v > 255 || path_.empty() ? -1 : v;
  job_->Cancel();
  found_.reset();
  next_->setEnabled(pinned_ >= 0);
  previous_->setEnabled(pinned_ >= 0);
  ShowOnStrip();
}

bool TPinnedValue::Escape() {
  // One step a call: with a search running, the first call stops it and keeps the pin, the next
  // unpins.
  if (job_->Running()) {
    job_->Cancel();
    return true;
  }
  if (pinned_ < 0) return false;
  Pin(-1);
  return true;
}

bool TPinnedValue::Finding() const { return job_->Running(); }

void TPinnedValue::Find(FindDirection direction) {
  if (pinned_ < 0 || path_.empty()) return;
  FindRequest request;
  request.Path = path_;
  request.Value = pinned_;
  request.Direction = direction;
  request.Begin = begin_;
  request.End = end_;
  // From the last found, one step on; else from the pointer's offset.
  const bool forward = direction == FindDirection::Forward;
  if (found_) {
    // Stepping back from 0 would wrap the unsigned offset. Otherwise a find at 100 continues from
    // 101 forward or 99 backward.
    if (!forward && *found_ == 0) return QApplication::beep();
    request.From = forward ? *found_ + 1 : *found_ - 1;
  } else {
    request.From = pointer_;
  }
  job_->Start(std::move(request));
}

void TPinnedValue::Finished(FindStatus status, quint64 offset, const QString& error) {
  if (status == FindStatus::Found) {
    // Only a hit moves found_; after a miss or a failure the next search starts from the same
    // place.
    found_ = offset;
    bytes_->ShowAt(offset, offset);
  } else if (status == FindStatus::NotFound) {
    QApplication::beep();
  } else if (status == FindStatus::Failed) {
    emit Failed(QStringLiteral("Cannot search \"%1\" for the next byte of the value:\n%2")
                    .arg(QString::fromLocal8Bit(path_.c_str()), error));
  }
  ShowOnStrip();
  emit SearchEnded();
}

void TPinnedValue::ShowOnStrip() {
  GraphPicture picture = graph_->Picture();
  picture.PinnedValue = pinned_;
  picture.Occurrences.clear();
  if (pinned_ >= 0) {
    for (const BlockCountsArray& counts : blocks_.Counts) picture.Occurrences.push_back(counts[pinned_]);
  }
  // All ones means no offset, since 0 is a real one.
  picture.FoundOffset = found_ ? *found_ : ~std::uint64_t{0};
  graph_->SetPicture(picture);
}

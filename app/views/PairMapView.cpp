#include "PairMapView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "PairCounts.h"
#include "PairMap.h"
#include "UserLocale.h"

namespace {

QString Hex(int v) { return u'$' + QString::number(v, 16).toUpper().rightJustified(2, u'0'); }

QString Shown(int v) { return v > 32 && v < 127 ? QString(QChar(v)) : QStringLiteral("·"); }

}  // namespace

QString PairReadoutText(int a, int b, std::uint64_t count) {
  return QStringLiteral("%1 %2 (%3%4): %5 times")
      .arg(Hex(a), Hex(b), Shown(a), Shown(b), UserLocale().toString(static_cast<qulonglong>(count)));
}

PairMapCanvas::PairMapCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PairMapCanvas"));
  setMouseTracking(true);
  setMinimumSize(256, 256);
}

void PairMapCanvas::SetPairs(const std::vector<std::uint64_t>& pairs) {
  pairs_ = pairs;
  image_ = PairMapImage(pairs_);
  update();
}

QRect PairMapCanvas::MapRect() const {
  // Whole pixels a pair, the largest square that fits, centred.
  const int cell = std::max(1, std::min(width(), height()) / 256);
  const int side = cell * 256;
  return {(width() - side) / 2, (height() - side) / 2, side, side};
}

bool PairMapCanvas::PairAt(const QPoint& pos, int& a, int& b) const {
  const QRect map = MapRect();
  if (image_.isNull() || !map.contains(pos)) return false;
  const int cell = map.width() / 256;
  a = (pos.x() - map.left()) / cell;
  b = (pos.y() - map.top()) / cell;
  return true;
}

QString PairMapCanvas::ReadoutAt(const QPoint& pos) const {
  int a = 0, b = 0;
  if (!PairAt(pos, a, b)) return {};
  return PairReadoutText(a, b, pairs_[PairIndex(a, b)]);
}

void PairMapCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!image_.isNull()) painter.drawImage(MapRect(), image_);
}

void PairMapCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QString text = ReadoutAt(event->position().toPoint());
  setToolTip(text);
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPosition().toPoint(), text, this);
  }
}

PairMapView::PairMapView(QWidget* parent)
    : QDockWidget(QStringLiteral("Byte Pairs"), parent),
      canvas_(new PairMapCanvas),
      message_(new QLabel),
      progress_(new QProgressBar),
      cancel_(new QPushButton(QStringLiteral("Cancel"))) {
  setObjectName(QStringLiteral("PairMapView"));
  // Only the Byte Pairs command hides it, so its check mark tells the truth.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  message_->setObjectName(QStringLiteral("PairMapMessage"));
  message_->setAlignment(Qt::AlignCenter);
  progress_->setObjectName(QStringLiteral("PairMapProgress"));
  progress_->setRange(0, 1000);
  cancel_->setObjectName(QStringLiteral("PairMapCancel"));
  layout->addWidget(canvas_, 1);
  layout->addWidget(message_);
  auto* row = new QHBoxLayout;
  row->addWidget(progress_, 1);
  row->addWidget(cancel_);
  layout->addLayout(row);
  setWidget(body);
  connect(cancel_, &QPushButton::clicked, this, &PairMapView::CancelClicked);
  Finished();
  SetMessage(QString());
}

void PairMapView::SetPairs(const std::vector<std::uint64_t>& pairs) {
  canvas_->SetPairs(pairs);
  message_->setVisible(pairs.empty());
}

void PairMapView::SetMessage(const QString& message) {
  canvas_->SetPairs({});
  message_->setText(message);
  message_->setVisible(true);
}

void PairMapView::SetProgress(std::uint64_t counted, std::uint64_t length) {
  progress_->setValue(length == 0 ? 0 : static_cast<int>(1000.0 * static_cast<double>(counted) / static_cast<double>(length)));
  progress_->show();
  cancel_->show();
}

void PairMapView::Finished() {
  progress_->hide();
  progress_->setValue(0);
  cancel_->hide();
}

const QImage& PairMapView::Image() const { return canvas_->Image(); }

QString PairMapView::ReadoutAt(const QPoint& pos) const { return canvas_->ReadoutAt(pos); }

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
  return QStringLiteral("%1 %2 (%3%4): %5 %6")
      .arg(Hex(a), Hex(b), Shown(a), Shown(b), UserLocale().toString(static_cast<qulonglong>(count)),
           count == 1 ? QStringLiteral("time") : QStringLiteral("times"));
}

namespace {

// Room around the map for its axes and, at the right, its colour bar.
constexpr int kAxisLeft = 20;
constexpr int kAxisTop = 12;
constexpr int kAxisBottom = 4;
constexpr int kScaleRight = 58;
constexpr int kScaleWidth = 10;

QFont AxisFont(const QWidget& widget) {
  QFont font = widget.font();
  font.setPixelSize(9);
  return font;
}

}  // namespace

PairMapCanvas::PairMapCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PairMapCanvas"));
  setMouseTracking(true);
  setMinimumSize(kAxisLeft + 96 + kScaleRight, kAxisTop + 96 + kAxisBottom);
}

void PairMapCanvas::SetPairs(const std::vector<std::uint64_t>& pairs) {
  pairs_ = pairs;
  image_ = PairMapImage(pairs_);
  most_ = pairs_.empty() ? 0 : *std::max_element(pairs_.begin(), pairs_.end());
  update();
}

QRect PairMapCanvas::MapRect() const {
  // The largest square that fits beside the axes and the colour bar, at
  // the top left of the room they leave, so that the bar stays beside it.
  const int side = std::max(1, std::min(width() - kAxisLeft - kScaleRight, height() - kAxisTop - kAxisBottom));
  return {kAxisLeft, kAxisTop, side, side};
}

bool PairMapCanvas::PairAt(const QPoint& pos, int& a, int& b) const {
  const QRect map = MapRect();
  if (image_.isNull() || !map.contains(pos)) return false;
  a = std::clamp((pos.x() - map.left()) * 256 / map.width(), 0, 255);
  b = std::clamp((pos.y() - map.top()) * 256 / map.height(), 0, 255);
  return true;
}

QString PairMapCanvas::ReadoutAt(const QPoint& pos) const {
  int a = 0, b = 0;
  if (!PairAt(pos, a, b)) return {};
  return PairReadoutText(a, b, pairs_[PairIndex(a, b)]);
}

void PairMapCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (image_.isNull()) return;
  const QRect map = MapRect();
  // Whole pixels a pair where the map is larger than 256; smoothed where it
  // is smaller, so that a lone pair dims rather than vanishes.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, map.width() < 256);
  painter.drawImage(map, image_);

  // The axes: the first byte along the top, the second down the left side,
  // 00 to FF, a tick every 0x40.
  painter.setFont(AxisFont(*this));
  painter.setPen(palette().color(QPalette::WindowText));
  for (int v = 0; v <= 256; v += 64) {
    const int x = map.left() + v * map.width() / 256;
    const int y = map.top() + v * map.height() / 256;
    const QString label = QString::number(std::min(v, 255), 16).toUpper().rightJustified(2, u'0');
    painter.drawLine(x, map.top() - 3, x, map.top() - 1);
    painter.drawLine(map.left() - 3, y, map.left() - 1, y);
    const Qt::Alignment across = v == 0 ? Qt::AlignLeft : v == 256 ? Qt::AlignRight : Qt::AlignHCenter;
    painter.drawText(QRect(x - 20, 0, 40, kAxisTop - 3).translated(v == 0 ? 20 : v == 256 ? -20 : 0, 0),
                     across | Qt::AlignBottom, label);
    const Qt::Alignment down = v == 0 ? Qt::AlignTop : v == 256 ? Qt::AlignBottom : Qt::AlignVCenter;
    painter.drawText(QRect(0, y - 10, kAxisLeft - 4, 20).translated(0, v == 0 ? 10 : v == 256 ? -10 : 0),
                     Qt::AlignRight | down, label);
  }

  // The colour bar: black for no pair, then count 1 to the most frequent
  // pair's count on the map's log scale, bottom to top.
  const QRect bar(map.right() + 8, map.top(), kScaleWidth, map.height());
  for (int y = 0; y < bar.height(); ++y) {
    const int level = 48 + (255 - 48) * (bar.height() - 1 - y) / std::max(1, bar.height() - 1);
    painter.fillRect(QRect(bar.left(), bar.top() + y, bar.width(), 1), QColor(level, level, level));
  }
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  const QLocale locale = UserLocale();
  const QRect labels(bar.right() + 3, bar.top(), width() - bar.right() - 3, bar.height());
  painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, locale.toString(static_cast<qulonglong>(std::max<std::uint64_t>(most_, 1))));
  painter.drawText(labels, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("1"));
  painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("log"));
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

#include "StatusPanels.h"

#include <QLabel>

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFixedHeight(kHeight);
  for (int i = 0; i < kPanels; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Panel%1").arg(i));
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment((i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    label->setMargin(0);
    label->setIndent(2);
    panels_[i] = label;
  }
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("StatusInfo"));
  info_->setTextFormat(Qt::PlainText);
  info_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  info_->setAutoFillBackground(true);
  info_->setMargin(0);
  info_->setIndent(4);
  info_->hide();
  Arrange();
}

void TStatusPanels::SetInfo(const QString& text) {
  info_->setText(text);
  Arrange();
}

QString TStatusPanels::Info() const { return info_->text(); }

void TStatusPanels::SetText(int index, const QString& text) {
  panels_.at(index)->setText(text);
  // Painted with the next frame, not at once: a repaint here, while a resize
  // of the window is still laying out its docks, flushes the whole backing
  // store with the docks where they were, and the panes that move after it
  // stay black or keep the graph's old pixels.
  panels_[index]->update();
}

QString TStatusPanels::Text(int index) const { return panels_.at(index)->text(); }

void TStatusPanels::SetPanelWidth(int index, int width) {
  widths_.at(index) = std::max(width, 0);
  Arrange();
}

int TStatusPanels::PanelWidth(int index) const { return widths_.at(index); }

void TStatusPanels::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  Arrange();
}

void TStatusPanels::Arrange() {
  int x = 0;
  for (int i = 0; i < kPanels; ++i) {
    panels_[i]->setGeometry(x, 0, widths_[i], height());
    panels_[i]->setVisible(widths_[i] > 0);
    x += widths_[i];
  }
  // Inside panel 0's frame, at its right end; at most half of it, so that
  // the path's start stays readable.
  const int room = widths_[0] / 2;
  const int wanted = info_->sizeHint().width();
  const int width = std::min(room, wanted);
  info_->setGeometry(widths_[0] - 2 - width, 2, width, std::max(0, height() - 4));
  info_->setVisible(!info_->text().isEmpty() && width > 20);
  info_->raise();
}

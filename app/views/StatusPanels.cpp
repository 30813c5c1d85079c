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
  Arrange();
}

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
}

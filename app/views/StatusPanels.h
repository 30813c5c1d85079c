// The status bar: five text panels side by side, of fixed widths, with no
// size grip. Panel 0 is left-aligned, the others centred.
#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

class TStatusPanels : public QStatusBar {
  Q_OBJECT
 public:
  static constexpr int kPanels = 5;
  static constexpr int kHeight = 17;

  explicit TStatusPanels(QWidget* parent = nullptr);

  // Sets panel index (0..4) to text; it is painted with the next frame.
  void SetText(int index, const QString& text);
  QString Text(int index) const;

  // A line of its own at the right end of panel 0's room, over the path's
  // tail: the shown bytes' type, the offset under the pointer and the one
  // found last. Panel 0 keeps its width and text; empty hides the line.
  void SetInfo(const QString& text);
  QString Info() const;

  // A negative width is taken as 0.
  void SetPanelWidth(int index, int width);
  int PanelWidth(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();

  std::array<QLabel*, kPanels> panels_{};
  QLabel* info_ = nullptr;
  std::array<int, kPanels> widths_{250, 180, 180, 100, 100};
};

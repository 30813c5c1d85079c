// The Byte Pairs view (Options > Byte Pairs): the byte-pair map of the shown
// bytes as render/PairMap draws it, scaled to fit, each pair a square; the
// pointer's readout names the pair under it and its count. While the pairs
// are counted it shows the progress and a Cancel button.
#pragma once

#include <QDockWidget>
#include <QImage>
#include <cstdint>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class PairMapCanvas;

class PairMapView : public QDockWidget {
  Q_OBJECT
 public:
  explicit PairMapView(QWidget* parent = nullptr);

  // Shows the map of pairs (65536 counts); an empty vector shows message
  // instead ("Counting...", or why there is no map).
  void SetPairs(const std::vector<std::uint64_t>& pairs);
  void SetMessage(const QString& message);
  // Shows the progress of a count with its Cancel button; Finished hides it.
  void SetProgress(std::uint64_t counted, std::uint64_t length);
  void Finished();

  const QImage& Image() const;  // null without a map
  // The readout of the pair under canvas position pos, empty when none.
  QString ReadoutAt(const QPoint& pos) const;
  PairMapCanvas* Canvas() const { return canvas_; }

 signals:
  void CancelClicked();

 private:
  PairMapCanvas* canvas_;
  QLabel* message_;
  QProgressBar* progress_;
  QPushButton* cancel_;
};

// The widget the map is painted on.
class PairMapCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit PairMapCanvas(QWidget* parent = nullptr);
  void SetPairs(const std::vector<std::uint64_t>& pairs);
  const QImage& Image() const { return image_; }
  // The square the map fills beside its axes and colour bar, and the pair
  // (a, b) under pos; false outside.
  QRect MapRect() const;
  bool PairAt(const QPoint& pos, int& a, int& b) const;
  QString ReadoutAt(const QPoint& pos) const;
  QSize sizeHint() const override { return {512, 320}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::vector<std::uint64_t> pairs_;
  std::uint64_t most_ = 0;  // the count of the most frequent pair
  QImage image_;
};

// The readout of pair (a, b) counted count times:
// "$41 $42 (A B): 1,234 times", control characters and others by hex alone.
QString PairReadoutText(int a, int b, std::uint64_t count);

// The window as a whole: every pane repaints after a resize, the histogram
// keeps the most room, the file strip spans the window, and the marks of a
// pinned value come and go with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>

#include "GraphPicture.h"
#include "GraphView.h"
#include "Main.h"
#include "OpenWindow.h"
#include "StatisticsPanel.h"
#include "StatusPanels.h"
#include "TempDir.h"

namespace {

class WorkbenchWindowTest : public ::testing::Test {
 protected:
  TFormMain& Open(const std::string& bytes, const std::string& options, int width, int height) {
    dir_.Write("config.ini", "[General]\nBarWidth=4\n" + options + "[Window]\nWidth=" + std::to_string(width) +
                                 "\nHeight=" + std::to_string(height) + "\nLeft=0\nTop=0\n");
    file_ = dir_.Write("shown.bin", bytes);
    form_ = OpenWindow(dir_, file_, &errors_);
    Settle();
    return *form_;
  }
  // Lets every pending layout and paint run.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QTest::qWait(20);
    }
  }
  // The window's pixels as the screen has them: its backing store, not a
  // fresh painting of its widgets.
  QImage OnScreen() const {
    return form_->windowHandle()->screen()->grabWindow(form_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The share of the pixels of widget's rectangle in shot that are black.
  double BlackShare(const QImage& shot, const QWidget* widget) const {
    const QRect r(widget->mapTo(form_.get(), QPoint(0, 0)), widget->size());
    int black = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (!shot.rect().contains(x, y)) continue;
        ++all;
        if (qGray(shot.pixel(x, y)) < 16) ++black;
      }
    }
    return all == 0 ? 1.0 : static_cast<double>(black) / all;
  }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

// 0, 1, 2, ... 255 repeated.
std::string Ramp(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

// A window made smaller and larger again paints every pane anew: the
// statistics' figures and the docks' titles read on the window's own
// background, never on black or on what the graph left there.
TEST_F(WorkbenchWindowTest, EveryPaneRepaintsAfterShrinkAndGrow) {
  Open(Ramp(1 << 16), "Statistics=1\nRegions=1\nEntropyMap=1\n", 1280, 720);
  const QRgb window = form_->palette().color(QPalette::Window).rgb();
  for (const QSize size : {QSize(800, 500), QSize(1000, 600), QSize(1280, 720), QSize(820, 520)}) {
    SCOPED_TRACE(size.width());
    // As a window manager resizes it: through the platform window.
    form_->windowHandle()->resize(size);
    Settle();
    const QImage shot = OnScreen();
    ASSERT_FALSE(shot.isNull());
    for (const QLabel* label : form_->Statistics()->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      EXPECT_LT(BlackShare(shot, label), 0.5) << label->text().toStdString();
      // The figure's background is the window's, not a stripe of the graph.
      const QPoint corner = label->mapTo(form_.get(), QPoint(label->width() - 1, label->height() - 1));
      if (shot.rect().contains(corner)) {
        EXPECT_EQ(shot.pixel(corner), window) << label->text().toStdString();
      }
    }
    for (const QDockWidget* dock : form_->findChildren<QDockWidget*>()) {
      if (!dock->isVisible()) continue;
      EXPECT_LT(BlackShare(shot, dock), 0.5) << dock->windowTitle().toStdString();
    }
  }
}

}  // namespace

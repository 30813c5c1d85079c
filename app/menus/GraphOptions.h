// The graph's view options in the Options menu: "Fit to Window" (F), the
// "Scale" submenu (L steps to the next scale), "Ruler" (R) and "Entropy
// Map" (E), "Count Axis" (Y); and the picture the window draws from the settings.
#pragma once

#include <QObject>
#include <array>

#include "ByteHistogram.h"
#include "GraphPicture.h"
#include "Settings.h"

class QAction;
class QMenu;
class QPalette;
class QWidget;

class TGraphOptions : public QObject {
  Q_OBJECT
 public:
  // Appends the items to menu; the L key works anywhere in window.
  TGraphOptions(QMenu* menu, QWidget* window);

  // Sets the check marks from settings.
  void Show(const TSettings& settings);
  // Copies the check marks into settings.
  void Store(TSettings& settings) const;

 signals:
  // The user changed an option; the check marks show the new state.
  void Changed();

 private:
  QAction* fit_ = nullptr;
  std::array<QAction*, kGraphScales> scales_{};
  QAction* ruler_ = nullptr;
  QAction* map_ = nullptr;
  QAction* axis_ = nullptr;
};

// picture with the histogram, options and colours of the window's settings;
// what the settings do not decide (the marked value, the entropy map and its
// selection) is kept.
GraphPicture WithSettings(GraphPicture picture, const ByteHistogram& histogram, const TSettings& settings,
                          const QPalette& palette);

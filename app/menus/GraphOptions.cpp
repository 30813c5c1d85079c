/*
 * Keeps the graph's view options as check marks on menu actions, with no second copy of their
 * state. Settings go in through Show and come back through Store; a user's choice is announced by
 * Changed, after which the marks can be read. WithSettings does not touch the menu: it lays the
 * settings over a picture and returns it.
 */
#include "GraphOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPalette>
#include <QWidget>

#include "SystemColor.h"

TGraphOptions::TGraphOptions(QMenu* menu, QWidget* window) : QObject(menu) {
  menu->addSeparator()->setObjectName(QStringLiteral("N6"));
  auto addCheck = [&](QMenu* into, const char* name, const QString& caption) {
    QAction* action = into->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    // triggered follows a user's choice but not setChecked, so Show can set the marks without
    // emitting Changed.
    connect(action, &QAction::triggered, this, &TGraphOptions::Changed);
    return action;
  };
  fit_ = addCheck(menu, "FitToWindow1", QStringLiteral("Fit to Window"));
  fit_->setShortcut(QKeySequence(Qt::Key_F));

  QMenu* scale = menu->addMenu(QStringLiteral("Scale"));
  scale->setObjectName(QStringLiteral("Scale1"));
  // The group is exclusive by default: checking one scale clears the others.
  auto* group = new QActionGroup(scale);
  // A row's index is the stored Scale value, so reordering the rows would change what saved
  // settings mean.
  const std::array<std::pair<const char*, QString>, kGraphScales> items{{
      {"Linear1", QStringLiteral("Linear")},
      {"SquareRoot1", QStringLiteral("Square Root")},
      {"Logarithmic1", QStringLiteral("Logarithmic")},
  }};
  for (int i = 0; i < kGraphScales; ++i) {
    scales_[i] = addCheck(scale, items[i].first, items[i].second);
    group->addAction(scales_[i]);
  }

  // L is no item's shortcut: it steps through the radio items in turn.
  auto* next = new QAction(QStringLiteral("Next Scale"), window);
  next->setObjectName(QStringLiteral("NextScale1"));
  next->setShortcut(QKeySequence(Qt::Key_L));
  // Added to the window and to no menu, the action has a working key but no visible item.
  window->addAction(next);
  connect(next, &QAction::triggered, this, [this] {
    TSettings settings;
    Store(settings);
    // With Logarithmic checked, (2 + 1) % 3 gives 0, Linear again. setChecked does not emit
    // triggered, hence the explicit Changed.
    scales_[(settings.Scale + 1) % kGraphScales]->setChecked(true);
    emit Changed();
  });

  ruler_ = addCheck(menu, "Ruler1", QStringLiteral("Ruler"));
  ruler_->setShortcut(QKeySequence(Qt::Key_R));
  map_ = addCheck(menu, "EntropyMap1", QStringLiteral("Entropy Map"));
  map_->setShortcut(QKeySequence(Qt::Key_E));
  axis_ = addCheck(menu, "CountAxis1", QStringLiteral("Count Axis"));
  axis_->setShortcut(QKeySequence(Qt::Key_Y));
}

void TGraphOptions::Show(const TSettings& settings) {
  fit_->setChecked(settings.FitToWindow);
  // The clamp keeps the index inside the array: a Scale of 7 checks item 2.
  scales_[std::clamp(settings.Scale, 0, kGraphScales - 1)]->setChecked(true);
  ruler_->setChecked(settings.Ruler);
  map_->setChecked(settings.EntropyMap);
  axis_->setChecked(settings.CountAxis);
}

void TGraphOptions::Store(TSettings& settings) const {
  settings.FitToWindow = fit_->isChecked();
  for (int i = 0; i < kGraphScales; ++i) {
    // With no scale checked, as before the first Show, Scale keeps the value the caller passed in.
    if (scales_[i]->isChecked()) settings.Scale = i;
  }
  settings.Ruler = ruler_->isChecked();
  settings.EntropyMap = map_->isChecked();
  settings.CountAxis = axis_->isChecked();
}

GraphPicture WithSettings(GraphPicture picture, const ByteHistogram& histogram, const TSettings& settings,
                          const QPalette& palette) {
  picture.Histogram = histogram;
  picture.IgnoreZero = settings.IgnoreZero;
  picture.BarWidth = settings.BarWidth;
  picture.Scale = static_cast<GraphScale>(std::clamp(settings.Scale, 0, kGraphScales - 1));
  picture.Ruler = settings.Ruler;
  picture.CountGrid = true;
  // The window keeps gridlines readable across the bars and their labels
  // off them; pictures written to files keep their long-standing look.
  picture.ClearGrid = true;
  picture.CountAxis = settings.CountAxis;
  picture.MapLegend = true;
  picture.ReferenceCutSign = true;
  picture.MapStrip = settings.EntropyMap;
  picture.Back = ColorFromSetting(settings.BackColor, palette);
  picture.Bars[0] = ColorFromSetting(settings.BarColors[0], palette);
  picture.Bars[1] = ColorFromSetting(settings.BarColors[1], palette);
  // These two colours follow the palette alone, so a changed palette shows only after another
  // call.
  picture.Outside = palette.color(QPalette::Window);
  picture.Mark = palette.color(QPalette::Highlight);
  return picture;
}

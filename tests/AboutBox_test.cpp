// Window tests of the About box: the real dialog, driven with Qt Test keys and
// clicks, its texts, colours and layout read back from the widgets and from
// pictures of the rendered dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "AboutBox.h"
#include "AboutConfig.h"
#include "BuildStamp.h"
#include "ZvFile.h"

// Failures name the URLs.
void PrintTo(const QUrl& url, std::ostream* out) { *out << url.toString().toStdString(); }

namespace {

const QString kName = QStringLiteral("Vistrel");

// ExecutableFolder() is joined to the name with nothing between them, so these URLs are right only
// when its text already ends in a separator.
QUrl Document(const char* name) {
  return QUrl::fromLocalFile(QString::fromStdString(ExecutableFolder()) + QLatin1String(name));
}
// This constant and the three below are filled during static initialisation, normally before main
// starts, so nothing they call can count on an application object being there.
const QUrl kReadme = Document("readme.txt");
const QUrl kChangelog = Document("changelog.txt");
const QUrl kMailLink(QStringLiteral("mailto:") + QString::fromUtf8(AboutEmail));
const QUrl kWebLink(QString::fromUtf8(AboutWeb));

// Sets the default locale, which dates are formatted in, for one scope.
class TLocaleScope {
 public:
  // saved_ is built before this body runs, and a default-constructed QLocale is a copy of the
  // current default, so it holds the old locale by the time the new one is set.
  explicit TLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
  ~TLocaleScope() { QLocale::setDefault(saved_); }
  // A copy would restore the saved locale a second time, at the end of its own life, possibly in
  // the middle of another scope.
  TLocaleScope(const TLocaleScope&) = delete;
  TLocaleScope& operator=(const TLocaleScope&) = delete;

 private:
  QLocale saved_;
};

// Replaces the application palette for one scope.
class TPaletteScope {
 public:
  explicit TPaletteScope(const QPalette& palette) { QApplication::setPalette(palette); }
  ~TPaletteScope() { QApplication::setPalette(saved_); }
  TPaletteScope(const TPaletteScope&) = delete;
  TPaletteScope& operator=(const TPaletteScope&) = delete;

 private:
  // The initialiser reads the palette before the constructor's body replaces it. Assigning saved_
  // after setPalette would save the new palette and leave it in force for later tests.
  QPalette saved_ = QApplication::palette();
};

// Finds a control of the box by object name and type, at any depth. A missing name or a wrong type
// throws, which ends the test with a message instead of dereferencing null. The box owns the
// control, so the reference is good only while the box lives; in Control<QLabel>(*Show(), ...)
// that is to the end of the full expression.
template <class T>
T& Control(const TAboutBox& box, const char* name) {
  T* control = box.findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}

// Where keys go: the focus widget, as with a real keyboard.
QWidget& KeyTarget(TAboutBox& box) {
  // The focus widget is null when no window of the application has the focus; the key then goes to
  // the dialog itself.
  QWidget* focused = QApplication::focusWidget();
  return focused != nullptr ? *focused : box;
}

// Google Test makes a new fixture for each test, so opened_ starts empty and openSucceeds_ true.
// Within one test, boxes made by several Show() calls all record into the same list, which is why
// the loops below clear it. The opener holds a pointer to the fixture, so a box must not outlive
// its test.
class AboutBoxTest : public ::testing::Test {
 protected:
  // A shown and active dialog that records what it is asked to open.
  std::unique_ptr<TAboutBox> Show(std::uint32_t stamp = BuildStamp, const QString& name = kName) {
    // The box has no parent, so the unique_ptr is its sole owner.
    auto box = std::make_unique<TAboutBox>(nullptr, stamp, name);
    // The opener is set before the dialog is shown, so that the first key or click of a test is
    // already recorded. It reads openSucceeds_ at each call, not when it is set.
    box->SetOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return openSucceeds_;
    });
    box->show();
    box->activateWindow();
    // Without an active window there is no focus widget and keys would take another path. EXPECT
    // is used because ASSERT returns without a value, which does not compile in a function that
    // returns the box.
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.get()));
    return box;
  }

  std::vector<QUrl> opened_;
  bool openSucceeds_ = true;
};

TEST_F(AboutBoxTest, TitleIsAboutAndTheName) {
  EXPECT_EQ(Show()->windowTitle(), QStringLiteral("About Vistrel"));
  // Ampersand and angle brackets have to reach the title unchanged, neither doubled nor escaped.
  EXPECT_EQ(Show(BuildStamp, QStringLiteral("Hex & <Co>"))->windowTitle(), QStringLiteral("About Hex & <Co>"));
}

TEST_F(AboutBoxTest, CompiledLineShowsTheLongDateInTheUserLocale) {
  struct TCase {
    QLocale locale;
    std::uint32_t stamp;
    const char* expected;
  };
  // A stamp holds the years since 2000, the month and the day, one byte each from the top:
  // 0x0C021E is 12, 2 and 30, the 30th of February 2012.
  const std::vector<TCase> cases = {
      {QLocale(QLocale::English, QLocale::UnitedStates), BuildStamp, "Compiled on Saturday, January 14, 2012"},
      {QLocale(QLocale::German, QLocale::Germany), BuildStamp, "Compiled on Samstag, 14. Januar 2012"},
      {QLocale(QLocale::English, QLocale::UnitedStates), 0x000101, "Compiled on Saturday, January 1, 2000"},
      // No such dates: the line keeps its start alone.
      {QLocale(QLocale::English, QLocale::UnitedStates), 0x0C021E, "Compiled on "},  // 2012-02-30
      {QLocale(QLocale::English, QLocale::UnitedStates), 0x0C0D01, "Compiled on "},  // month 13
      {QLocale(QLocale::English, QLocale::UnitedStates), 0x0C0100, "Compiled on "},  // day 0
  };
  for (const TCase& c : cases) {
    // The trace gives the stamp in decimal: 0x0C021E appears as 786974.
    SCOPED_TRACE(c.locale.name().toStdString() + " " + std::to_string(c.stamp));
    // The locale must be in force before Show() builds the dialog and its date line. It is
    // restored at the end of each round, so the cases do not affect one another.
    const TLocaleScope locale(c.locale);
    EXPECT_EQ(Control<QLabel>(*Show(c.stamp), "Compiled14").text(), QString::fromUtf8(c.expected));
  }
}

TEST_F(AboutBoxTest, TextsOfTheStaticControls) {
  const auto box = Show();
  EXPECT_EQ(Control<QLabel>(*box, "Name10").text(), kName);
  // Both credit lines are in one label, parted by a line break.
  EXPECT_EQ(Control<QLabel>(*box, "Credits11").text(),
            QString::fromUtf8(AboutCreditLine) + QLatin1Char('\n') + QString::fromUtf8(AboutMakerLine));
  EXPECT_EQ(Control<QLabel>(*box, "Mail12").text(), QString::fromUtf8(AboutEmail));
  EXPECT_EQ(Control<QLabel>(*box, "Web13").text(), QString::fromUtf8(AboutWeb));
  // The ampersand in a button's text marks its mnemonic and is part of what text() returns.
  EXPECT_EQ(Control<QPushButton>(*box, "Readme40").text(), QStringLiteral("&Readme"));
  EXPECT_EQ(Control<QPushButton>(*box, "Close2").text(), QStringLiteral("&Close"));
  EXPECT_FALSE(Control<QLabel>(*box, "Icon20").pixmap().isNull());
}

TEST_F(AboutBoxTest, NameIsBoldAndNineteenPixelsHigh) {
  const QFont font = Control<QLabel>(*Show(), "Name10").font();
  // family() gives the family that was asked for, not the one the system found, so this holds on
  // machines without Verdana too.
  EXPECT_EQ(font.family(), QStringLiteral("Verdana"));
  EXPECT_EQ(font.weight(), QFont::Bold);
  // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
  // pixels.
  EXPECT_EQ(font.pixelSize(), 19);
  EXPECT_FALSE(font.italic());
  EXPECT_FALSE(font.underline());
}

// Ampersands are no mnemonics and angle brackets no markup: the name takes
// the room of every one of its characters.
TEST_F(AboutBoxTest, TextsAreShownLiterally) {
  const QString name = QStringLiteral("R&D <b>Lab</b> &&");
  const auto box = Show(BuildStamp, name);
  const QLabel& label = Control<QLabel>(*box, "Name10");
  EXPECT_EQ(label.text(), name);
  // QLabel treats an ampersand as a mnemonic only when it has a buddy; without one it is drawn as
  // it stands.
  EXPECT_EQ(label.buddy(), nullptr);
  // Read as markup, the tags would take no room and the hint would be narrower than the plain
  // text.
  EXPECT_GE(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(name));
  for (const QLabel* text : box->findChildren<QLabel*>()) {
    SCOPED_TRACE(text->objectName().toStdString());
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
  }
}

TEST_F(AboutBoxTest, DocumentsOpenedByReadmeAndIconFollowShift) {
  struct TCase {
    const char* what;
    std::function<void(TAboutBox&)> act;
    QUrl expected;
  };
  // The cases below capture this helper by reference, so it has to be declared before them and
  // outlive them.
  const auto readme = [](TAboutBox& box) -> QPushButton& { return Control<QPushButton>(box, "Readme40"); };
  // Enter is sent by several routes because focus decides who handles it: the dialog passes it to
  // its default button, a focused button takes it itself. The keypad case carries a modifier other
  // than Shift, which must not count as Shift. The icon works the other way round from the button:
  // changelog plain, readme with Shift.
  const std::vector<TCase> cases = {
      {"Enter", [](TAboutBox& b) { QTest::keyClick(&KeyTarget(b), Qt::Key_Return); }, kReadme},
      {"Shift+Enter", [](TAboutBox& b) { QTest::keyClick(&KeyTarget(b), Qt::Key_Return, Qt::ShiftModifier); },
       kChangelog},
      {"Enter sent to the dialog", [](TAboutBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, kReadme},
      {"Shift+Enter sent to the dialog",
       [](TAboutBox& b) { QTest::keyClick(&b, Qt::Key_Return, Qt::ShiftModifier); }, kChangelog},
      {"keypad Enter", [](TAboutBox& b) { QTest::keyClick(&KeyTarget(b), Qt::Key_Enter, Qt::KeypadModifier); },
       kReadme},
      {"Enter on the focused Readme button",
       [&](TAboutBox& b) {
         readme(b).setFocus();
         QTest::keyClick(&readme(b), Qt::Key_Return);
       },
       kReadme},
      {"Shift+Enter on the focused Readme button",
       [&](TAboutBox& b) {
         readme(b).setFocus();
         QTest::keyClick(&readme(b), Qt::Key_Return, Qt::ShiftModifier);
       },
       kChangelog},
      {"Space on the Readme button", [&](TAboutBox& b) { QTest::keyClick(&readme(b), Qt::Key_Space); }, kReadme},
      {"Shift+Space on the Readme button",
       [&](TAboutBox& b) { QTest::keyClick(&readme(b), Qt::Key_Space, Qt::ShiftModifier); }, kChangelog},
      {"click on Readme", [&](TAboutBox& b) { QTest::mouseClick(&readme(b), Qt::LeftButton); }, kReadme},
      {"Shift+click on Readme",
       [&](TAboutBox& b) { QTest::mouseClick(&readme(b), Qt::LeftButton, Qt::ShiftModifier); }, kChangelog},
      {"click on the icon",
       [](TAboutBox& b) { QTest::mouseClick(&Control<QLabel>(b, "Icon20"), Qt::LeftButton); }, kChangelog},
      {"Shift+click on the icon",
       [](TAboutBox& b) { QTest::mouseClick(&Control<QLabel>(b, "Icon20"), Qt::LeftButton, Qt::ShiftModifier); },
       kReadme},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    opened_.clear();
    const auto box = Show();
    c.act(*box);
    // Comparing the whole list also catches a command handled twice, for instance by both the
    // button and the dialog, which would leave two entries.
    EXPECT_EQ(opened_, std::vector<QUrl>{c.expected});
    EXPECT_TRUE(box->isVisible());
  }
}

// Shift counts only for the command it was held for.
TEST_F(AboutBoxTest, ShiftOfAnEarlierCommandDoesNotStick) {
  // One box serves all four commands, since a remembered Shift would be lost with a new one. Both
  // pairs run shifted first, then plain, so the plain command would show the leftover.
  const auto box = Show();
  QTest::keyClick(&KeyTarget(*box), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(&KeyTarget(*box), Qt::Key_Return);
  QTest::mouseClick(&Control<QLabel>(*box, "Icon20"), Qt::LeftButton, Qt::ShiftModifier);
  QTest::mouseClick(&Control<QLabel>(*box, "Icon20"), Qt::LeftButton);
  EXPECT_EQ(opened_, (std::vector<QUrl>{kChangelog, kReadme, kReadme, kChangelog}));
}

TEST_F(AboutBoxTest, MailAndWebLinesOpenTheirLinks) {
  const auto box = Show();
  QTest::mouseClick(&Control<QLabel>(*box, "Mail12"), Qt::LeftButton);
  // Shift is held here to show that it makes no difference to a link line.
  QTest::mouseClick(&Control<QLabel>(*box, "Web13"), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(opened_, (std::vector<QUrl>{kMailLink, kWebLink}));
  // The expected URL and the dialog's may come from the same constant, so the scheme is checked on
  // its own.
  EXPECT_EQ(kMailLink.scheme(), QStringLiteral("mailto"));
  EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxTest, OnlyTheLeftButtonClicksAndADoubleClickOpensOnce) {
  const auto box = Show();
  for (const char* name : {"Icon20", "Mail12", "Web13"}) {
    SCOPED_TRACE(name);
    opened_.clear();
    QLabel& control = Control<QLabel>(*box, name);
    QTest::mouseClick(&control, Qt::RightButton);
    QTest::mouseClick(&control, Qt::MiddleButton);
    // Checked before the left clicks, so that an opening by another button cannot be mistaken for
    // theirs.
    EXPECT_TRUE(opened_.empty());
    QTest::mouseClick(&control, Qt::LeftButton);
    // The click before is the first half of a double click and this call the second; together they
    // must add one entry, not two.
    QTest::mouseDClick(&control, Qt::LeftButton);
    EXPECT_EQ(opened_.size(), 1U);
  }
  // Clicks on the other texts do nothing.
  opened_.clear();
  for (const char* name : {"Name10", "Credits11", "Compiled14"}) {
    QTest::mouseClick(&Control<QLabel>(*box, name), Qt::LeftButton);
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxTest, FailureToOpenIsIgnored) {
  openSucceeds_ = false;
  const auto box = Show();
  QTest::keyClick(&KeyTarget(*box), Qt::Key_Return);
  QTest::mouseClick(&Control<QLabel>(*box, "Web13"), Qt::LeftButton);
  // Each failed attempt is recorded once: no retry follows, and the second command still works
  // after the first has failed.
  EXPECT_EQ(opened_, (std::vector<QUrl>{kReadme, kWebLink}));
  EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxTest, EscapeCloseButtonAndTitleBarEndTheDialogOpeningNothing) {
  struct TCase {
    const char* what;
    std::function<void(TAboutBox&)> act;
  };
  const std::vector<TCase> cases = {
      {"Escape", [](TAboutBox& b) { QTest::keyClick(&KeyTarget(b), Qt::Key_Escape); }},
      {"Escape with the Readme button focused",
       [](TAboutBox& b) {
         Control<QPushButton>(b, "Readme40").setFocus();
         QTest::keyClick(&Control<QPushButton>(b, "Readme40"), Qt::Key_Escape);
       }},
      {"Close button", [](TAboutBox& b) { QTest::mouseClick(&Control<QPushButton>(b, "Close2"), Qt::LeftButton); }},
      {"Enter on the focused Close button",
       [](TAboutBox& b) {
         // Readme is the default button, so this shows that Enter goes to the focused Close button
         // instead; otherwise kReadme would be in opened_.
         Control<QPushButton>(b, "Close2").setFocus();
         QTest::keyClick(&Control<QPushButton>(b, "Close2"), Qt::Key_Return);
       }},
      {"title bar", [](TAboutBox& b) { b.close(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    opened_.clear();
    const auto box = Show();
    c.act(*box);
    EXPECT_FALSE(box->isVisible());
    // Rejected is also the result of a dialog that has not finished, so it is the visibility check
    // that proves the closing; this one rules out Accepted.
    EXPECT_EQ(box->result(), QDialog::Rejected);
    EXPECT_TRUE(opened_.empty());
  }
}

TEST_F(AboutBoxTest, FocusStartsOnTheDialogAndReadmeIsTheDefault) {
  const auto box = Show();
  // With the focus on the dialog and not on a button, a plain Enter reaches the default button.
  EXPECT_EQ(QApplication::focusWidget(), box.get());
  EXPECT_TRUE(Control<QPushButton>(*box, "Readme40").isDefault());
  EXPECT_FALSE(Control<QPushButton>(*box, "Close2").isDefault());
}

// The layout in dialog units, converted with the dialog font's average
// character width (x) and height (y).
TEST_F(AboutBoxTest, ControlsSitAtTheirDialogUnits) {
  const auto box = Show();
  const QFontMetrics metrics(box->font());
  // The sum of the 52 letter widths over 26 is twice the average, and adding 1 before halving
  // rounds to nearest: a sum of 390 gives 15, then 8, for an average of 7.5.
  const int baseX =
      (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  const int baseY = metrics.height();
  EXPECT_EQ(box->BaseUnits(), QSize(baseX, baseY));
  // A horizontal unit is a quarter of baseX, a vertical one an eighth of baseY. With baseX 7, 210
  // units are 367.5 and round to 368; lround rounds halves away from zero, so -2 units become -4.
  const auto px = [&](int units) { return static_cast<int>(std::lround(units * baseX / 4.0)); };
  const auto py = [&](int units) { return static_cast<int>(std::lround(units * baseY / 8.0)); };

  EXPECT_EQ(box->size(), QSize(px(210), py(99)));
  // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
  EXPECT_EQ(box->minimumSize(), box->maximumSize());

  struct TCase {
    const char* name;
    int x, y, width, height;
  };
  // The separator starts 2 units left of the dialog and ends 2 units past its right edge (-2 + 214
  // = 212 against 210), so its ends are out of sight.
  const std::vector<TCase> cases = {
      {"Icon20", 8, 8, 21, 20},       {"Name10", 40, 8, 160, 20},     {"Credits11", 42, 26, 160, 16},
      {"Mail12", 42, 42, 160, 8},     {"Web13", 42, 50, 160, 8},      {"Compiled14", 42, 63, 160, 8},
      {"Separator30", -2, 78, 214, 1}, {"Readme40", 6, 83, 54, 13},   {"Close2", 150, 83, 54, 13},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Position and size are rounded apart, so a right edge can differ from the rounded sum: with
    // baseX 7, Readme40 has 11 + 95 = 106, while px(60) is 105.
    EXPECT_EQ(Control<QWidget>(*box, c.name).geometry(), QRect(px(c.x), py(c.y), px(c.width), py(c.height)));
  }
}

TEST_F(AboutBoxTest, BandFillsTheBottomBehindTheButtons) {
  const auto box = Show();
  const QWidget& band = Control<QWidget>(*box, "Band31");
  // The band's height is in pixels, not dialog units, and does not grow with the font.
  EXPECT_EQ(band.geometry(), QRect(0, box->height() - 32, box->width(), 32));

  const QPushButton& readme = Control<QPushButton>(*box, "Readme40");
  const QPushButton& close = Control<QPushButton>(*box, "Close2");
  EXPECT_TRUE(band.geometry().contains(readme.geometry()));
  EXPECT_TRUE(band.geometry().contains(close.geometry()));
  // childAt returns the topmost child at a point, so this fails if the band is stacked above the
  // buttons and takes their clicks.
  EXPECT_EQ(box->childAt(readme.geometry().center()), &readme);
  EXPECT_EQ(box->childAt(close.geometry().center()), &close);
  EXPECT_EQ(box->childAt(QPoint(box->width() / 2, band.geometry().bottom() - 1)), &band);
}

TEST_F(AboutBoxTest, CentredInTheWorkArea) {
  const auto box = Show();
  const QRect work = box->screen()->availableGeometry();
  const QRect frame = box->frameGeometry();
  // The gaps on opposite sides may differ by one pixel, since an odd remainder cannot be halved.
  // The frame is measured, so the title bar and borders count.
  EXPECT_LE(std::abs((frame.left() - work.left()) - (work.right() - frame.right())), 1);
  EXPECT_LE(std::abs((frame.top() - work.top()) - (work.bottom() - frame.bottom())), 1);
}

// How much of a text colour a rendered pixel holds over the background: 0 for
// the background, 1 for the text colour, negative when the pixel is no blend
// of the two (another colour was drawn there).
double Ink(QRgb pixel, QRgb back, QRgb text) {
  const int channels[3][3] = {{qRed(pixel), qRed(back), qRed(text)},
                              {qGreen(pixel), qGreen(back), qGreen(text)},
                              {qBlue(pixel), qBlue(back), qBlue(text)}};
  // The share is taken from the channel where background and text differ most, as rounding weighs
  // least there. For 240, 240, 240 against 0, 64, 128 the differences are 240, 176 and 112, so red
  // is used. The two colours must differ in some channel, or the division below is by zero.
  int widest = 0;
  for (int c = 1; c < 3; ++c) {
    if (std::abs(channels[c][2] - channels[c][1]) > std::abs(channels[widest][2] - channels[widest][1])) widest = c;
  }
  // Pixel 120, 152, 184 over that background gives (120 - 240) / (0 - 240) = 0.5. The other
  // channels then have to be near 240 - 88 = 152 and 240 - 56 = 184, which they are.
  const double share = double(channels[widest][0] - channels[widest][1]) / (channels[widest][2] - channels[widest][1]);
  if (share < -0.02 || share > 1.02) return -1;
  for (const auto& channel : channels) {
    const double expected = channel[1] + share * (channel[2] - channel[1]);
    // Three levels of slack allow for rounding in the blend; a larger gap means that the pixel
    // lies off the line between the two colours.
    if (std::abs(channel[0] - expected) > 3) return -1;
  }
  return share;
}

// The dialog as drawn, with a system palette whose face and window colours
// differ from the dialog's own background, so that each shows where it is used.
TEST_F(AboutBoxTest, RenderedColours) {
  QPalette system = QApplication::palette();
  const QColor face(200, 220, 180);
  system.setColor(QPalette::Button, face);
  system.setColor(QPalette::Window, QColor(255, 255, 200));
  // The palette is replaced before Show(), so the dialog is built and drawn with it.
  const TPaletteScope palette(system);

  const auto box = Show();
  const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Widget coordinates are used as pixel coordinates from here on, which needs one image pixel per
  // widget pixel. On a scaled screen the sizes differ and the test stops here.
  ASSERT_EQ(image.size(), box->size());
  const QRgb back = qRgb(240, 240, 240);

  EXPECT_EQ(image.pixel(1, 1), back);
  EXPECT_EQ(image.pixel(box->width() - 2, Control<QWidget>(*box, "Separator30").y() - 2), back);

  struct TCase {
    const char* name;
    QRgb text;
  };
  const std::vector<TCase> cases = {
      {"Name10", qRgb(0, 64, 128)}, {"Credits11", qRgb(0, 64, 128)}, {"Mail12", qRgb(0, 0, 255)},
      {"Web13", qRgb(0, 0, 255)},   {"Compiled14", qRgb(80, 80, 80)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect rect = Control<QWidget>(*box, c.name).geometry();
    // The counts overlap: a pixel of the exact text colour is also solid, with an ink of 1. The
    // checks below ask for no foreign colour, some full-strength text and more than half the area
    // left as background. Subpixel smoothing would tint the channels apart and show up as foreign.
    int foreign = 0;
    int exact = 0;
    int solid = 0;
    int background = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const double ink = Ink(image.pixel(x, y), back, c.text);
        if (ink < 0) ++foreign;
        if (ink > 0.9) ++solid;
        if (image.pixel(x, y) == back) ++background;
        if (image.pixel(x, y) == c.text) ++exact;
      }
    }
    EXPECT_EQ(foreign, 0);
    EXPECT_GT(solid, 0);
    EXPECT_GT(exact, 0);
    EXPECT_GT(background, rect.width() * rect.height() / 2);
  }

  // The band keeps the system's face colour between and around the buttons.
  const QRect band = Control<QWidget>(*box, "Band31").geometry();
  const QRect readme = Control<QWidget>(*box, "Readme40").geometry();
  const QRect close = Control<QWidget>(*box, "Close2").geometry();
  for (const QPoint point : {QPoint(1, band.bottom()), QPoint(box->width() / 2, band.center().y()),
                             QPoint(readme.right() + 2, readme.top()), QPoint(close.left() - 2, close.bottom()),
                             QPoint(box->width() - 2, band.top() + 1)}) {
    // Packs both coordinates into one number for the trace: the point 300, 150 reads 3000150.
    SCOPED_TRACE(point.x() * 10000 + point.y());
    EXPECT_EQ(QColor(image.pixel(point)), face);
  }

  // The separator is a sunken line: a dark row above a light one.
  const QRect separator = Control<QWidget>(*box, "Separator30").geometry();
  // The next lines take the top and bottom rows as the dark and the light one, which needs exactly
  // two. One dialog unit rounds to two pixels for a font height of 12 to 19.
  ASSERT_EQ(separator.height(), 2);
  const QColor upper(image.pixel(box->width() / 2, separator.top()));
  const QColor lower(image.pixel(box->width() / 2, separator.bottom()));
  EXPECT_LT(upper.lightness(), lower.lightness());
  const QFrame& frame = Control<QFrame>(*box, "Separator30");
  EXPECT_EQ(frame.frameShape(), QFrame::HLine);
  EXPECT_EQ(frame.frameShadow(), QFrame::Sunken);
}

TEST_F(AboutBoxTest, ShowAboutBoxRunsTheDialogModallyOverItsOwner) {
  QWidget owner;
  owner.show();
  QString title;
  QString compiled;
  const QWidget* parent = nullptr;
  bool modal = false;
  // ShowAboutBox does not return until the dialog ends, so the checks are queued first and run
  // inside the dialog's own event loop. The captured locals outlive that call.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no modal About box";
      // Any About box that is open without being modal is closed here, so that ShowAboutBox can
      // return and the test fails instead of hanging.
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* other = qobject_cast<TAboutBox*>(widget)) other->reject();
      }
      return;
    }
    // The values are copied out while the dialog exists, since it is gone by the time they are
    // compared.
    title = box->windowTitle();
    compiled = Control<QLabel>(*box, "Compiled14").text();
    parent = box->parentWidget();
    modal = box->isModal();
    box->SetOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    // Escape ends the modal loop; without it the call below would not return.
    QTest::keyClick(box, Qt::Key_Escape);
  });
  // The timer has not fired yet at this point, so the dialog is created and read under this
  // locale.
  const TLocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
  ShowAboutBox(&owner, BuildStamp, kName);

  EXPECT_EQ(title, QStringLiteral("About Vistrel"));
  EXPECT_EQ(compiled, QStringLiteral("Compiled on Saturday, January 14, 2012"));
  EXPECT_EQ(parent, &owner);
  EXPECT_TRUE(modal);
  EXPECT_EQ(opened_, std::vector<QUrl>{kChangelog});
  // The dialog must not stay behind as a hidden child of its owner, where one more would gather at
  // each call.
  EXPECT_TRUE(owner.findChildren<TAboutBox*>().isEmpty());
}

}  // namespace

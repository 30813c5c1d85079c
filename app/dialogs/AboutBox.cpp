#include "AboutBox.h"

#include <QDesktopServices>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QInputEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "AboutConfig.h"
#include "BuildStamp.h"
#include "ProgramIcon.h"
#include "ZvDataPath.h"

namespace {

// The dialog's size and where each control sits, in dialog units.
constexpr QSize kDialogUnits(210, 99);

struct TPlacement {
  int id;
  const char* role;
  QRect units;
};

constexpr std::array<TPlacement, 9> kPlacements{{
    {TAboutBox::kIcon, "Icon", QRect(8, 8, 21, 20)},
    {TAboutBox::kName, "Name", QRect(40, 8, 160, 20)},
    {TAboutBox::kCredits, "Credits", QRect(42, 26, 160, 16)},
    {TAboutBox::kMail, "Mail", QRect(42, 42, 160, 8)},
    {TAboutBox::kWeb, "Web", QRect(42, 50, 160, 8)},
    {TAboutBox::kCompiled, "Compiled", QRect(42, 63, 160, 8)},
    {TAboutBox::kSeparator, "Separator", QRect(-2, 78, 214, 1)},
    {TAboutBox::kReadme, "Readme", QRect(6, 83, 54, 13)},
    {TAboutBox::kClose, "Close", QRect(150, 83, 54, 13)},
}};

// The band behind the buttons is as high as this, in pixels, whatever the font.
constexpr int kBandHeight = 32;

constexpr QRgb kBackColor = qRgb(240, 240, 240);   // dialog and texts' background
constexpr QRgb kTitleColor = qRgb(0, 64, 128);     // name and credit lines
constexpr QRgb kLinkColor = qRgb(0, 0, 255);       // the two links
constexpr QRgb kDateColor = qRgb(80, 80, 80);      // build date

// number * numerator / denominator rounded half away from zero, the rounding
// dialog units are converted with.
int MulDiv(int number, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

// The dialog font is Tahoma at 8 points; where Tahoma is missing the font
// matcher picks a sans-serif face of the same size.
QFont DialogFont(const QWidget& dialog) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(MulDiv(8, dialog.logicalDpiY(), 72));
  return font;
}

// The program's name: Verdana (or a sans-serif substitute), bold, 19 pixels.
QFont NameFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Bold);
  font.setPixelSize(19);
  return font;
}

// The average character width the way dialog units define it: half the mean
// advance of the 26 letters in both cases, rounded up from one half.
int AverageCharWidth(const QFontMetrics& metrics) {
  const int alphabet =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return (alphabet / 26 + 1) / 2;
}

QString ObjectName(const TPlacement& placement) {
  return QString::fromLatin1(placement.role) + QString::number(placement.id);
}

const TPlacement& PlacementOf(int id) {
  for (const TPlacement& placement : kPlacements) {
    if (placement.id == id) return placement;
  }
  Q_UNREACHABLE();
}

void SetColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(role, color);
  widget.setPalette(palette);
}

// A static text: shown as given, on the dialog's light background.
void SetUpText(QLabel& label, const QString& text, QRgb color) {
  label.setTextFormat(Qt::PlainText);
  label.setText(text);
  label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label.setAutoFillBackground(true);
  SetColor(label, QPalette::WindowText, color);
}

// A static control that reports a press of the left mouse button, as a click
// on it. The press of a double click is not reported a second time.
class TClickLabel final : public QLabel {
 public:
  TClickLabel(QWidget* parent, std::function<void()> onClick)
      : QLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      event->accept();
      onClick_();
    } else {
      QLabel::mousePressEvent(event);
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

 private:
  std::function<void()> onClick_;
};

}  // namespace

bool OpenWithSystem(const QUrl& url) { return QDesktopServices::openUrl(url); }

TAboutBox::TAboutBox(QWidget* owner, std::uint32_t stamp, const QString& name)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      opener_(OpenWithSystem) {
  setWindowTitle(QStringLiteral("About ") + name);
  setFont(DialogFont(*this));
  const QFontMetrics metrics(font());
  baseUnits_ = QSize(AverageCharWidth(metrics), metrics.height());
  setFixedSize(MapDialogRect(QRect(QPoint(0, 0), kDialogUnits)).size());

  // Only the background changes; the band and the buttons keep the system's
  // face colour.
  const QColor faceColor = palette().color(QPalette::Button);
  SetColor(*this, QPalette::Window, QColor(kBackColor));
  setAutoFillBackground(true);

  // Created in this order so that the band lies behind the buttons.
  auto* icon = new TClickLabel(this, [this] { OpenDocument(kIcon); });
  auto* nameText = new QLabel(this);
  auto* credits = new QLabel(this);
  auto* mail = new TClickLabel(this, [this] { Open(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(AboutEmail))); });
  auto* web = new TClickLabel(this, [this] { Open(QUrl(QString::fromUtf8(AboutWeb))); });
  auto* compiled = new QLabel(this);
  auto* separator = new QFrame(this);
  auto* band = new QWidget(this);
  auto* readme = new QPushButton(QStringLiteral("&Readme"), this);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);

  const std::array<std::pair<int, QWidget*>, 9> placed{{
      {kIcon, icon},
      {kName, nameText},
      {kCredits, credits},
      {kMail, mail},
      {kWeb, web},
      {kCompiled, compiled},
      {kSeparator, separator},
      {kReadme, readme},
      {kClose, close},
  }};
  for (const auto& [id, widget] : placed) {
    const TPlacement& placement = PlacementOf(id);
    widget->setObjectName(ObjectName(placement));
    widget->setGeometry(MapDialogRect(placement.units));
  }

  const int iconSide = std::min(icon->width(), icon->height());
  icon->setPixmap(ProgramIconPixmap(iconSide, devicePixelRatio()));
  icon->setTextFormat(Qt::PlainText);
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  icon->setAutoFillBackground(true);

  SetUpText(*nameText, name, kTitleColor);
  nameText->setFont(NameFont());
  SetUpText(*credits, QString::fromUtf8(AboutCreditLine) + QLatin1Char('\n') + QString::fromUtf8(AboutMakerLine),
            kTitleColor);
  credits->setWordWrap(true);
  SetUpText(*mail, QString::fromUtf8(AboutEmail), kLinkColor);
  SetUpText(*web, QString::fromUtf8(AboutWeb), kLinkColor);
  SetUpText(*compiled, QStringLiteral("Compiled on ") + FormatBuildStamp(stamp, false), kDateColor);

  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);

  band->setObjectName(QStringLiteral("Band") + QString::number(kBand));
  band->setGeometry(0, height() - kBandHeight, width(), kBandHeight);
  band->setAutoFillBackground(true);
  SetColor(*band, QPalette::Window, faceColor);

  readme->setDefault(true);
  connect(readme, &QPushButton::clicked, this, [this] { OpenDocument(kReadme); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Which document the Readme button and the icon open depends on Shift, so
  // every control's input passes by the dialog first.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

}

void TAboutBox::SetOpener(TUrlOpener opener) { opener_ = std::move(opener); }

QRect TAboutBox::MapDialogRect(const QRect& units) const {
  return QRect(MulDiv(units.x(), baseUnits_.width(), 4), MulDiv(units.y(), baseUnits_.height(), 8),
               MulDiv(units.width(), baseUnits_.width(), 4), MulDiv(units.height(), baseUnits_.height(), 8));
}

bool TAboutBox::event(QEvent* event) {
  RememberModifiers(event);
  return QDialog::event(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  RememberModifiers(event);
  return QDialog::eventFilter(watched, event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // Enter presses the default button whatever Shift or Ctrl say (Shift picks
  // the other document), where QDialog wants it without modifiers.
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && held != Qt::NoModifier && !(held & (Qt::AltModifier | Qt::MetaModifier))) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & Qt::KeypadModifier, event->text(),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QDialog::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!placed_) {
    // Centred in the work area of the owner's screen, frame included, once:
    // later showings keep where the user moved it.
    placed_ = true;
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
    if (screen != nullptr) {
      const QRect frame = frameGeometry();
      const QRect work = screen->availableGeometry();
      move(work.x() + (work.width() - frame.width()) / 2, work.y() + (work.height() - frame.height()) / 2);
    }
  }
  // The keyboard focus starts on the dialog itself, not on a button; Enter
  // still reaches the default button and Escape the dialog.
  setFocus(Qt::ActiveWindowFocusReason);
}

void TAboutBox::RememberModifiers(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      modifiers_ = static_cast<const QInputEvent*>(event)->modifiers();
      break;
    default:
      break;
  }
}

// The Readme button opens the read-me and, with Shift held, the change log;
// the icon the other way round.
void TAboutBox::OpenDocument(int id) {
  const bool shift = modifiers_.testFlag(Qt::ShiftModifier);
  const char* document = shift != (id == kIcon) ? "changelog.txt" : "readme.txt";
  Open(QUrl::fromLocalFile(QString::fromStdString(DocumentPath(document))));
}

// A document or link that cannot be opened is not reported: the dialog simply
// stays as it is.
void TAboutBox::Open(const QUrl& url) const {
  if (opener_) static_cast<void>(opener_(url));
}

void ShowAboutBox(QWidget* owner, std::uint32_t stamp, const QString& name) {
  TAboutBox box(owner, stamp, name);
  box.exec();
}

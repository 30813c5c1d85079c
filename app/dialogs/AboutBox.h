// The About box: a small modal dialog with the program's name, its build
// date, the credit and contact lines, and buttons that open the read-me and
// the change log kept beside the executable.
#pragma once

#include <QDialog>
#include <QSize>
#include <QUrl>
#include <cstdint>
#include <functional>

class QEvent;
class QKeyEvent;
class QRect;
class QShowEvent;

// Hands a document, a "mailto:" link or a web address to the program that
// opens it. Returns false when that failed; the About box ignores the result.
using TUrlOpener = std::function<bool(const QUrl&)>;

// The opener the About box uses unless told otherwise: the desktop's default
// program for the file or link (QDesktopServices::openUrl).
bool OpenWithSystem(const QUrl& url);

// The dialog. Its controls are named after their role and their number, the
// number telling them apart in the layout and in the click handling:
//   "Icon20"      program icon, opens the change log (with Shift the read-me)
//   "Name10"      the program's name, bold
//   "Credits11"   credit line and maker line
//   "Mail12"      the maker's e-mail address, opens a "mailto:" link
//   "Web13"       the maker's web address, opens it
//   "Compiled14"  "Compiled on " and the build date in the user's long format
//   "Separator30" sunken line above the buttons
//   "Band31"      band in the system's face colour behind the buttons
//   "Readme40"    default button: opens the read-me (with Shift the change log)
//   "Close2"      ends the dialog, like Escape and the title bar's close button
// All texts are shown as they are: no markup, no mnemonic ampersands.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  enum ControlId : int {
    kClose = 2,
    kName = 10,
    kCredits = 11,
    kMail = 12,
    kWeb = 13,
    kCompiled = 14,
    kIcon = 20,
    kSeparator = 30,
    kBand = 31,
    kReadme = 40,
  };

  // Builds the dialog for the program called name, built on stamp (packed
  // 0x00YYMMDD as BuildStamp). When first shown the dialog is centred in the
  // work area of owner's screen (its own screen without an owner). Nothing
  // is opened until the user asks.
  TAboutBox(QWidget* owner, std::uint32_t stamp, const QString& name);

  // Replaces the way documents and links are opened; OpenWithSystem until then.
  void SetOpener(TUrlOpener opener);

  // Converts a rectangle in dialog units to pixels with this dialog's font:
  // x and width count quarters of the font's average character width, y and
  // height eighths of its height, each rounded on its own.
  QRect MapDialogRect(const QRect& units) const;

  // The average character width and the height of the dialog's font in pixels.
  QSize BaseUnits() const { return baseUnits_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RememberModifiers(const QEvent* event);
  void OpenDocument(int id);
  void Open(const QUrl& url) const;

  QSize baseUnits_;
  TUrlOpener opener_;
  // The modifier keys of the latest key or mouse event the dialog saw: what
  // was held when the command being handled was given.
  Qt::KeyboardModifiers modifiers_;
  bool placed_ = false;
};

// Shows the About box modally over owner and returns when it has been closed.
void ShowAboutBox(QWidget* owner, std::uint32_t stamp, const QString& name);

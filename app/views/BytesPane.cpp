/*
 * Shows a small window of a file as hex and text and lets the wheel move that window. SetFile,
 * SetRange, ShowAt and the wheel change the path, range, first row or mark, and each ends in
 * Refresh, which opens the file again, reads the window at first_, rebuilds the text and then
 * colours it. The colouring finds a byte by its character position, so Refresh relies on the exact
 * row layout that BytesRowText produces.
 */
#include "BytesPane.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QWheelEvent>
#include <cstdlib>
#include <array>
#include <cerrno>
#include <cstring>

#include "PlacedBuffer.h"
#include "SizedInput.h"

// The blanks for absent bytes keep the text part at a fixed column: with 8 digits it starts at 8 +
// 2 + 48 + 1 + 1 = 60. The mark lambda in Refresh computes the same positions, so a change of
// layout has to be made in both.
QString BytesRowText(std::uint64_t offset, const std::uint8_t* bytes, int count, int digits) {
  QString row = QString::number(offset, 16).toUpper().rightJustified(digits, u'0') + QStringLiteral("  ");
  QString text;
  for (int i = 0; i < BytesPane::kRowBytes; ++i) {
    if (i == 8) row += u' ';
    if (i < count) {
      row += QString::number(bytes[i], 16).toUpper().rightJustified(2, u'0') + u' ';
      text += bytes[i] >= 32 && bytes[i] <= 126 ? QChar(bytes[i]) : QChar(u'.');
    } else {
      row += QStringLiteral("   ");
    }
  }
  return row + u' ' + text;
}

BytesPane::BytesPane(QWidget* parent) : QDockWidget(QStringLiteral("Bytes"), parent), text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("BytesPane"));
  // Only the Bytes command hides it, so its check mark tells the truth.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  text_->setObjectName(QStringLiteral("BytesText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The columns line up only in a fixed-width font, and the height below is measured from it, so
  // it is set first.
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const QFontMetrics metrics(text_->font());
  text_->setMinimumHeight(metrics.lineSpacing() * (kMinRows + 1) + 2 * text_->frameWidth());
  setWidget(text_);
  // The wheel reads on through the file: the pane holds only kRows rows.
  text_->viewport()->installEventFilter(this);
}

int BytesPane::RowWidth() const {
  const std::array<std::uint8_t, kRowBytes> row{};
  const QFontMetrics metrics(text_->font());
  return metrics.horizontalAdvance(BytesRowText(0, row.data(), kRowBytes, 8) + u' ') +
         2 * text_->frameWidth() + text_->document()->documentMargin() * 2 +
         text_->verticalScrollBar()->sizeHint().width();
}

bool BytesPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_->viewport() && event->type() == QEvent::Wheel && !path_.empty()) {
    // One wheel notch is 120 units; a smaller movement truncates to 0 steps and is left to the
    // text's own scrolling.
    const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
    QScrollBar* bar = text_->verticalScrollBar();
    // Within the rows read, the text scrolls; at their ends the pane reads
    // the next or previous rows.
    if ((steps < 0 && bar->value() >= bar->maximum()) || (steps > 0 && bar->value() <= bar->minimum())) {
      const std::uint64_t step = static_cast<std::uint64_t>(std::abs(steps)) * 3 * kRowBytes;
      // The offset is unsigned, so a step back is cut to what lies before first_: from 32, one
      // notch of 48 bytes leads to 0, not below it.
      const std::uint64_t first = steps < 0 ? first_ + step : first_ - std::min(first_, step);
      if (first != first_) {
        ShowAt(first, marked_);
        bar->setValue(steps < 0 ? bar->minimum() : bar->maximum());
      }
      return true;
    }
  }
  return QDockWidget::eventFilter(watched, event);
}

void BytesPane::SetFile(const std::string& path) {
  path_ = path;
  // The old file's range is dropped before ShowAt draws, or it would dim bytes of the new file.
  // ShowAt without a second argument also clears the mark.
  rangeBegin_ = 0;
  rangeEnd_.reset();
  ShowAt(0);
}

void BytesPane::SetRange(std::uint64_t begin, std::optional<std::uint64_t> end) {
  rangeBegin_ = begin;
  rangeEnd_ = end;
  Refresh();
}

bool BytesPane::Dimmed(std::uint64_t offset) const {
  return offset < rangeBegin_ || (rangeEnd_ && offset >= *rangeEnd_);
}

QString BytesPane::Text() const { return text_->toPlainText(); }

void BytesPane::ShowAt(std::uint64_t offset, std::optional<std::uint64_t> marked) {
  // Rows start at multiples of 16, so offset 0x123 shows from 0x120 on; marked_ keeps its exact
  // offset.
  first_ = offset - offset % kRowBytes;
  marked_ = marked;
  Refresh();
}

void BytesPane::Refresh() {
  if (path_.empty()) {
    text_->setPlainText(QStringLiteral("A table has no bytes to show."));
    return;
  }
  const PlacedBuffer bytes = MakeReadBuffer(kRows * kRowBytes, first_);
  std::string reason;
  const std::optional<SizedInput> file = OpenSizedInput(path_, &reason);
  const ssize_t got = file ? ReadFullyAt(file->File.Get(), bytes.get(), bytes.size(), first_) : -1;
  if (got < 0) {
    // With the file open it was the read that failed, so errno holds the cause and is fetched
    // before another call can change it.
    if (file) reason = std::strerror(errno);
    text_->setPlainText(QStringLiteral("Cannot read the bytes: ") + QString::fromLocal8Bit(reason.c_str()));
    return;
  }
  const std::uint64_t last = first_ + kRows * kRowBytes;
  // The width comes from the window's end, so its rows share one width: a window ending at
  // 0x100000080 needs 9 digits. The limit of 16 keeps the shift below 64 bits.
  int digits = 8;
  while (digits < 16 && (last >> (4 * digits)) != 0) ++digits;
  QStringList rows;
  for (int r = 0; r * kRowBytes < got; ++r) {
    // The last row may be short: 20 bytes read give a row of 16 and one of 4.
    const int count = std::min<int>(kRowBytes, static_cast<int>(got) - r * kRowBytes);
    rows << BytesRowText(first_ + static_cast<std::uint64_t>(r * kRowBytes), bytes.get() + r * kRowBytes, count, digits);
  }
  if (rows.isEmpty()) rows << QStringLiteral("(end of the file)");
  text_->setPlainText(rows.join(u'\n'));

  QList<QTextEdit::ExtraSelection> marks;
  // The byte at index (from first_) in hex and as text, in format.
  const auto mark = [&](int index, const QTextCharFormat& format) {
    const QTextBlock block = text_->document()->findBlockByNumber(index / kRowBytes);
    const int column = index % kRowBytes;
    // With 8 digits, index 25 is column 9 of row 1: its hex starts at 8 + 2 + 27 + 1 = 38 and its
    // character stands at 60 + 9 = 69.
    const int hexAt = digits + 2 + column * 3 + (column >= 8 ? 1 : 0);
    const int textAt = digits + 2 + kRowBytes * 3 + 1 + 1 + column;
    for (const auto& [at, length] : {std::pair{hexAt, 2}, std::pair{textAt, 1}}) {
      QTextEdit::ExtraSelection selection;
      selection.cursor = QTextCursor(block);
      selection.cursor.setPosition(block.position() + at);
      selection.cursor.setPosition(block.position() + at + length, QTextCursor::KeepAnchor);
      selection.format = format;
      marks << selection;
    }
  };
  // Bytes outside the range shown: greyed, so the range's first row says
  // where it starts.
  QTextCharFormat dim;
  dim.setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  for (int index = 0; index < got; ++index) {
    if (Dimmed(first_ + static_cast<std::uint64_t>(index))) mark(index, dim);
  }
  // Wheel steps pass the mark along, so it may lie outside the bytes read; it is then not drawn,
  // but shows again once its row returns.
  if (marked_ && *marked_ >= first_ && *marked_ < first_ + static_cast<std::uint64_t>(got)) {
    QTextCharFormat found;
    found.setBackground(palette().highlight());
    found.setForeground(palette().highlightedText());
    mark(static_cast<int>(*marked_ - first_), found);
  }
  // This replaces the previous set as a whole, so an empty list removes old colouring.
  text_->setExtraSelections(marks);
}

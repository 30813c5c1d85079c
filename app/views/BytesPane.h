// The Bytes pane (Options > Bytes): a read-only view of the bytes of the
// shown file around an offset: an offset column, 16 bytes a row in hex and
// the same bytes as text, kRows rows. Each showing reads those few bytes
// with a positioned read, never the file.
#pragma once

#include <QDockWidget>
#include <cstdint>
#include <optional>
#include <string>

class QPlainTextEdit;

class BytesPane : public QDockWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 16;
  static constexpr int kRowBytes = 16;
  // The rows the pane shows at the least; the rest of kRows scroll.
  static constexpr int kMinRows = 6;

  explicit BytesPane(QWidget* parent = nullptr);

  // The width that shows a whole row, offset to text, without scrolling.
  int RowWidth() const;

  // The file whose bytes are shown; empty for a table, which has none.
  // Shows its start.
  void SetFile(const std::string& path);

  // The range of the file being shown, [begin, end) (to the file's end
  // without end): bytes of the shown rows outside it, such as those before
  // the range's start in its first row, are drawn dimmed. SetFile shows the
  // whole file.
  void SetRange(std::uint64_t begin, std::optional<std::uint64_t> end);
  // Whether the byte at offset is drawn as outside the shown range.
  bool Dimmed(std::uint64_t offset) const;

  // Shows the rows from the one holding offset on; marked (when given) is
  // an offset drawn highlighted, such as an occurrence found.
  void ShowAt(std::uint64_t offset, std::optional<std::uint64_t> marked = std::nullopt);

  // The offset of the first row shown.
  std::uint64_t FirstOffset() const { return first_; }
  // The text shown, one line a row.
  QString Text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();

  QPlainTextEdit* text_;
  std::string path_;
  std::uint64_t first_ = 0;
  std::optional<std::uint64_t> marked_;
  std::uint64_t rangeBegin_ = 0;
  std::optional<std::uint64_t> rangeEnd_;
};

// One row as the pane shows it: the offset in hex (at least 8 digits), the
// bytes in hex, in two groups of 8, blanks where the file ended, and the
// bytes as text (printable ASCII as itself, anything else a dot).
QString BytesRowText(std::uint64_t offset, const std::uint8_t* bytes, int count, int digits);

// Main > Open Range...: asks for the offset and the length of the part of the
// file to count, for ranges too fine to drag on the entropy map.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

// Offsets [Begin, End) of a file.
struct ByteRange {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  bool Empty() const { return End <= Begin; }
};

class TOpenRangeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TOpenRangeDialog(QWidget* parent = nullptr);

  // The texts as typed; the window parses them (decimal, 0x hex, K/M/G).
  QString OffsetText() const;
  QString LengthText() const;
  void SetTexts(const QString& offset, const QString& length);

  // Runs the dialog, offering shown (when not empty) to be moved or widened,
  // and checks the answer against the file at path as it is now (the count
  // checks again as it starts). The range chosen; nothing when cancelled, or
  // when the texts are no range within the file, and then error says why.
  std::optional<ByteRange> Ask(const ByteRange& shown, const std::string& path, QString* error);

 private:
  QLineEdit* offset_ = nullptr;
  QLineEdit* length_ = nullptr;
  QLabel* size_ = nullptr;  // the file's size, to choose against
};

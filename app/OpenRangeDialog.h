// Main > Open Range...: asks for the offset and the length of the part of the
// file to count, for ranges too fine to drag on the entropy map.
#pragma once

#include <QDialog>

class QLineEdit;

class TOpenRangeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TOpenRangeDialog(QWidget* parent = nullptr);

  // The texts as typed; the window parses them (decimal, 0x hex, K/M/G).
  QString OffsetText() const;
  QString LengthText() const;
  void SetTexts(const QString& offset, const QString& length);

 private:
  QLineEdit* offset_ = nullptr;
  QLineEdit* length_ = nullptr;
};

/*
 * Asks for an offset and a length as text and turns them into a byte range that fits in the file.
 * The constructor builds the form; Ask fills it from the range shown, runs it modally, then parses
 * and checks the answer. Ask rewrites both fields and the file size each time, so one instance can
 * be asked repeatedly.
 */
#include "OpenRangeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "InputKind.h"
#include "LocalPath.h"
#include "ReadoutTexts.h"
#include "SizeText.h"
#include "UserLocale.h"
#include "ZvFile.h"

TOpenRangeDialog::TOpenRangeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OpenRangeDialog1"));
  setWindowTitle(QStringLiteral("Open Range"));
  auto* layout = new QFormLayout(this);
  offset_ = new QLineEdit(this);
  offset_->setObjectName(QStringLiteral("RangeOffset"));
  length_ = new QLineEdit(this);
  length_->setObjectName(QStringLiteral("RangeLength"));
  layout->addRow(new QLabel(QStringLiteral("Numbers in decimal or 0x hex; K, M, G for 1024, 1024^2, 1024^3."), this));
  size_ = new QLabel(this);
  size_->setObjectName(QStringLiteral("RangeFileSize"));
  layout->addRow(QStringLiteral("File size:"), size_);
  layout->addRow(QStringLiteral("&Offset:"), offset_);
  layout->addRow(QStringLiteral("&Length:"), length_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(buttons);
}

QString TOpenRangeDialog::OffsetText() const { return offset_->text().trimmed(); }
QString TOpenRangeDialog::LengthText() const { return length_->text().trimmed(); }

void TOpenRangeDialog::SetTexts(const QString& offset, const QString& length) {
  offset_->setText(offset);
  length_->setText(length);
  offset_->setFocus();
  offset_->selectAll();
}

std::optional<ByteRange> TOpenRangeDialog::Ask(const ByteRange& shown, const std::string& path, QString* error) {
  // A shown range of [4096, 6144) is offered as "0x1000" and "2048"; toUpper touches the digits
  // only, not the prefix.
  SetTexts(shown.Empty() ? QStringLiteral("0") : QStringLiteral("0x") + QString::number(shown.Begin, 16).toUpper(),
           shown.Empty() ? QString() : QString::number(shown.End - shown.Begin));
  const QLocale locale = UserLocale();
  // A block device's size is asked of the device.
  const std::optional<std::uint64_t> known = InputSize(path);
  size_->setText(known ? locale.toString(static_cast<qulonglong>(*known)) + QStringLiteral(" bytes (0x") +
                             QString::number(*known, 16).toUpper() + u')'
                       : QStringLiteral("n/a"));
  // Cancelling leaves error untouched, which tells it apart from a refused answer.
  if (exec() != QDialog::Accepted) return std::nullopt;
  const auto offset = ParseSize(OffsetText().toStdString());
  const auto length = ParseSize(LengthText().toStdString());
  if (!offset || !length || *length == 0) {
    *error = QStringLiteral("The offset \"%1\" and length \"%2\" are not a range: give numbers such as 4096, "
                            "0x1000 or 64K, and a length of at least 1 byte.")
                 .arg(OffsetText(), LengthText());
    return std::nullopt;
  }
  // The size is asked again because the file may have changed while the dialog was open. An
  // unknown size counts as 0, which refuses every range, as the length is at least 1 here.
  const std::uint64_t size = InputSize(path).value_or(0);
  // Testing the offset first keeps the subtraction from wrapping, and the sum of offset and length
  // is not formed, as it could overflow. With a size of 100, offset 90 and length 20, 20 exceeds
  // the 10 bytes left.
  if (*offset > size || *length > size - *offset) {
    *error = QStringLiteral("The range %1 (%2 bytes) ends past the end of \"%3\", which has %4 bytes.")
                 .arg(HexRangeText(*offset, *offset + std::min(*length, UINT64_MAX - *offset)),
                      locale.toString(static_cast<qulonglong>(*length)), FromLocal(path),
                      locale.toString(static_cast<qulonglong>(size)));
    return std::nullopt;
  }
  // The sum cannot overflow here: it is at most size.
  return ByteRange{*offset, *offset + *length};
}

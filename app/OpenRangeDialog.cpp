/*
 * Builds a form of two text fields and hands out what they hold, trimmed but not parsed. The
 * caller fills them with SetTexts, runs the dialog, and reads both texts once it is accepted.
 */
#include "OpenRangeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TOpenRangeDialog::TOpenRangeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OpenRangeDialog1"));
  setWindowTitle(QStringLiteral("Open Range"));
  auto* layout = new QFormLayout(this);
  offset_ = new QLineEdit(this);
  offset_->setObjectName(QStringLiteral("RangeOffset"));
  length_ = new QLineEdit(this);
  length_->setObjectName(QStringLiteral("RangeLength"));
  layout->addRow(new QLabel(QStringLiteral("Numbers in decimal or 0x hex; K, M, G for 1024, 1024^2, 1024^3."), this));
  layout->addRow(QStringLiteral("&Offset:"), offset_);
  layout->addRow(QStringLiteral("&Length:"), length_);
  // Ok accepts whatever was typed, even nothing, so the caller has to check both texts.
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
  // With the offset focused and selected, typing replaces it at once.
  offset_->setFocus();
  offset_->selectAll();
}

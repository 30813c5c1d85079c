// How files come to the window: the file-open dialog of Main > Open File...
// and drops. The dialog is made afresh each time, so no name typed before, no
// folder of an earlier visit and no completion popup outlive it.
#pragma once

#include <QString>

class QMimeData;
class QWidget;

// Runs the dialog over parent, starting in folder with an empty name field
// and listing every file. The chosen file's path, or an empty text when the
// user cancels.
QString AskFileToOpen(QWidget* parent, const QString& folder, const QString& title = QStringLiteral("Open"));

// The first local file of a drop's data, empty when it names none; the
// window shows that one and ignores the rest.
QString LocalFileOfDrop(const QMimeData* data);

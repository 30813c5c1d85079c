// The file-open dialog of Main > Open File...: a new dialog each time, so no
// name typed before, no folder of an earlier visit and no completion popup
// outlive it.
#pragma once

#include <QString>

class QWidget;

// Runs the dialog over parent, starting in folder with an empty name field
// and listing every file. The chosen file's path, or an empty text when the
// user cancels.
QString AskFileToOpen(QWidget* parent, const QString& folder);

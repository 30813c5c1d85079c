// Paths as the system gives them (bytes in the locale's encoding) and as Qt
// shows them, both ways without loss: a byte that does not decode comes back
// as it was.
#pragma once

#include <QFile>
#include <QString>
#include <string>

inline QString FromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string ToLocal(const QString& path) { return QFile::encodeName(path).toStdString(); }

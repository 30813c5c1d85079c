// Naming the type of the bytes shown (core MagicDatabase, the system's) on a
// worker thread; the description comes back to the GUI thread as a value.
// libmagic reads the file's first bytes and may take its time over them, so
// the window never waits for it. One question at a time: a new one replaces
// the last, whose answer is dropped.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "BackgroundRun.h"
#include "FileType.h"

class TTypeJob : public QObject {
  Q_OBJECT
 public:
  explicit TTypeJob(QObject* parent = nullptr);
  // Waits for a running question; no signal follows.
  ~TTypeJob() override;

  // Asks for the type of the file at path, or of its bytes [offset, offset +
  // *length) when a length is given, as vistrel-stat's "Type:" line names it.
  void Start(std::string path, std::uint64_t offset = 0, std::optional<std::uint64_t> length = std::nullopt);

 signals:
  // On the GUI thread, once per Start that was not replaced: the type, none
  // when libmagic has none (or no database).
  void Finished(const std::optional<FileType>& type);

 private:
  BackgroundRun run_{this};
};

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
#include <memory>
#include <string>
#include <vector>

#include "BackgroundRun.h"
#include "FileType.h"
#include "InstructionSet.h"

class TTypeJob : public QObject {
  Q_OBJECT
 public:
  explicit TTypeJob(QObject* parent = nullptr);
  // Waits for a running question; no signal follows.
  ~TTypeJob() override;

  // Asks for the type of the file at path, or of its bytes [offset, offset +
  // *length) when a length is given, as vistrel-stat's "Type:" line names it.
  // With instruction sets (SetInstructionSets), the same worker names the
  // processor the bytes are code for, from a sample of them.
  void Start(std::string path, std::uint64_t offset = 0, std::optional<std::uint64_t> length = std::nullopt);
  // The sets CodeFound names from; none by default (no CodeFound then).
  void SetInstructionSets(std::vector<InstructionSetTable> sets);

 signals:
  // On the GUI thread, once per Start that was not replaced: the type, none
  // when libmagic has none (or no database).
  void Finished(const std::optional<FileType>& type);
  // Right after Finished, with sets: InstructionSetText of the bytes.
  void CodeFound(const QString& code);

 private:
  std::shared_ptr<const std::vector<InstructionSetTable>> sets_;
  BackgroundRun run_{this};
};

// Figures of the shown bytes that the window's plain count leaves out
// because they cost time: ent's serial figures (for the statistics panel)
// and the byte-pair counts (for the Byte Pairs view). Taken on demand by a
// count of their own on a worker (TCountJob), with progress and cancel; the
// results arrive on the GUI thread as values.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SerialFigures.h"

class TCountJob;
struct TCountOutcome;

class TExtraFigures : public QObject {
  Q_OBJECT
 public:
  explicit TExtraFigures(QObject* parent = nullptr);

  // What the window shows now: offsets [offset, offset + length) of the file
  // at path (to its end without a length); an empty path for a table or
  // nothing, which has no byte order. serial: the figures its count took,
  // if any. Drops everything taken before and stops a running count.
  void SetShown(const std::string& path, std::uint64_t offset, std::optional<std::uint64_t> length,
                std::optional<SerialFigures> serial);

  // Starts a count for what is wanted and not at hand yet (nothing when all
  // is, or for a table). A count already running for the same want goes on.
  void Want(bool serial, bool pairs);
  // Stops a running count; what it was taking stays missing, and Want
  // starts nothing until Resume or the next SetShown.
  void Cancel();
  void Resume() { cancelled_ = false; }

  bool Running() const;
  bool CountingPairs() const { return Running() && countingPairs_; }
  bool HasBytes() const { return !path_.empty(); }
  const std::optional<SerialFigures>& Serial() const { return serial_; }
  // 65536 counts, index a * 256 + b; empty until counted.
  const std::vector<std::uint64_t>& Pairs() const { return pairs_; }

 signals:
  void Progress(quint64 counted, quint64 length);
  // Figures arrived or were dropped, or a count started or ended.
  void Changed();
  // The count of what is shown failed (the file went, say): why. Nothing is
  // counted again until the next SetShown.
  void Failed(const QString& message);

 private:
  void Finished(const TCountOutcome& outcome);

  TCountJob* job_;
  std::string path_;
  std::uint64_t offset_ = 0;
  std::optional<std::uint64_t> length_;
  std::optional<SerialFigures> serial_;
  std::vector<std::uint64_t> pairs_;
  bool countingSerial_ = false;
  bool countingPairs_ = false;
  bool cancelled_ = false;
  bool failed_ = false;
};

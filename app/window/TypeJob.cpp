/*
 * Start copies the question and a shared pointer to the sets into the worker's closure, so a later
 * SetInstructionSets does not disturb a running question. The worker returns an Answer, from which
 * the second closure emits the signals.
 */
#include "TypeJob.h"

#include "InputKind.h"

TTypeJob::TTypeJob(QObject* parent) : QObject(parent) {}

TTypeJob::~TTypeJob() = default;

void TTypeJob::SetInstructionSets(std::vector<InstructionSetTable> sets) {
  sets_ = std::make_shared<const std::vector<InstructionSetTable>>(std::move(sets));
}

void TTypeJob::Start(std::string path, std::uint64_t offset, std::optional<std::uint64_t> length) {
  struct Answer {
    std::optional<FileType> Type;
    // Unset without sets, which is what holds CodeFound back; an empty text would still be sent.
    std::optional<QString> Code;
  };
  // A question cannot be stopped inside libmagic: the last one's thread is
  // waited for, which is short next to a count.
  run_.Start(
      [path = std::move(path), offset, length, sets = sets_](const std::atomic<bool>&) {
        Answer answer;
        answer.Type = length ? SystemMagic().OfRange(path, offset, *length) : SystemMagic().OfFile(path);
        if (sets && !sets->empty()) {
          // A size that InputSize cannot give counts as 0 bytes.
          const std::uint64_t size = length ? *length : InputSize(path).value_or(0);
          answer.Code = QString::fromStdString(InstructionSetText(NameRangeInstructionSet(path, offset, size, *sets)));
        }
        return answer;
      },
      [this](const Answer& answer) {
        emit Finished(answer.Type);
        if (answer.Code) emit CodeFound(*answer.Code);
      });
}

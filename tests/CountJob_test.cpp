// The window's count job: a count on a worker whose progress and end come
// back to the GUI thread as values, once per start, whatever the timing.
// Run under ThreadSanitizer, whose report of a hand-off it cannot see (Qt's
// own event-queue locking) would fail these cases now and then.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CountJob.h"
#include "TempDir.h"

namespace {

class CountJobTest : public ::testing::Test {
 protected:
  CountRequest Request(const std::string& path) const {
    CountRequest request;
    request.Path = path;
    request.Threads = 2;
    return request;
  }

  TempDir dir_;
};

// Starts in quick succession, each replacing the last: every start ends
// exactly once, in order, and only the last one's counts are Done.
TEST_F(CountJobTest, EachStartEndsOnceAndTheLastCountsItsFile) {
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    std::string name(1, 'f');
    name += std::to_string(i);
    files.push_back(dir_.Write(name, std::string(1000 + i, 'a')));
  }
  TCountJob job;
  std::vector<TCountOutcome> ended;
  QObject::connect(&job, &TCountJob::Finished, [&](const TCountOutcome& outcome) { ended.push_back(outcome); });
  for (const std::string& file : files) job.Start(Request(file));
  QTRY_VERIFY_WITH_TIMEOUT(!job.Running(), 20000);
  QTest::qWait(50);  // a stray wake of a replaced count would come now
  ASSERT_EQ(ended.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ended[i].Request.Path, files[i]);
  ASSERT_EQ(ended.back().Status, CountStatus::Done);
  EXPECT_EQ(ended.back().Result.Histogram.Total, 1019);
}

// A count long enough to report progress: rising values on the GUI thread,
// then one end with the whole count; a Wait that saw the end delivers it,
// and the wake that follows delivers nothing more.
TEST_F(CountJobTest, ProgressRisesAndAWaitedEndIsDeliveredOnce) {
  const std::string big = dir_ / "big";
  {
    const std::string block(std::size_t{1} << 20, 'b');
    std::string bytes;
    for (int i = 0; i < 48; ++i) bytes += block;
    dir_.Write("big", bytes);
  }
  for (const bool waited : {false, true}) {
    SCOPED_TRACE(waited);
    TCountJob job;
    std::vector<quint64> seen;
    int ends = 0;
    std::int64_t total = 0;
    QObject::connect(&job, &TCountJob::Progress, [&](quint64 counted, quint64) { seen.push_back(counted); });
    QObject::connect(&job, &TCountJob::Finished, [&](const TCountOutcome& outcome) {
      ++ends;
      total = outcome.Result.Histogram.Total;
    });
    job.Start(Request(big));
    if (waited) {
      ASSERT_TRUE(job.Wait(std::chrono::seconds(60)));
      EXPECT_EQ(ends, 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!job.Running(), 60000);
    QTest::qWait(50);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(total, std::int64_t{48} << 20);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  }
}

// A job that goes while its count runs, or right after it was cancelled,
// ends its worker and delivers nothing.
TEST_F(CountJobTest, AJobGoneDuringItsCountDeliversNothing) {
  const std::string file = dir_.Write("data", std::string(std::size_t{8} << 20, 'c'));
  for (int round = 0; round < 10; ++round) {
    int ends = 0;
    {
      auto job = std::make_unique<TCountJob>();
      QObject::connect(job.get(), &TCountJob::Finished, [&](const TCountOutcome&) { ++ends; });
      job->Start(Request(file));
      if (round % 2 == 1) job->Cancel();
    }
    QTest::qWait(5);
    EXPECT_EQ(ends, 0);
  }
}

}  // namespace

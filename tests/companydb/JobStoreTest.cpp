// The job store: request numbers, and what survives a job's life in the table.
#include "companydb/JobStore.h"

#include "tests/companydb/ScratchDatabase.h"

#include <gtest/gtest.h>


namespace {

TJobRecord Job(const char* program) {
  TJobRecord job;
  job.Source = "Request";
  job.ProgramId = program;
  job.RunAt = "2024-03-01 08:00:00.000";
  job.State = "queued";
  job.SubmittedAt = job.RunAt;
  job.Params = std::string("\x81\x0c\x00\x00", 4);
  return job;
}

TEST(JobStoreTest, RequestNumbersStartWithTheDayAndAlwaysIncrease) {
  TScratchDatabase s;
  TJobStore store(*s.Db);
  TJobRecord a = Job("A"), b = Job("B"), c = Job("C"), d = Job("D");
  EXPECT_EQ(store.Add(a, "20240301"), "20240301000001");
  EXPECT_EQ(store.Add(b, "20240301"), "20240301000002");
  // A clock set back continues the later day's numbers rather than repeat one.
  EXPECT_EQ(store.Add(c, "20240229"), "20240301000003");
  EXPECT_EQ(store.Add(d, "20240302"), "20240302000001");
  const auto found = store.Find("20240301000002");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ProgramId, "B");
  EXPECT_EQ(found->Params, b.Params);
  EXPECT_EQ(found->JobId, b.JobId);
}

TEST(JobStoreTest, QueueOrderAndInterruptedRunsGoBackToTheQueue) {
  TScratchDatabase s;
  TJobStore store(*s.Db);
  TJobRecord first = Job("A"), second = Job("B");
  store.Add(first, "20240301");
  store.Add(second, "20240301");
  ASSERT_EQ(store.NextQueued()->JobId, first.JobId);
  EXPECT_TRUE(store.MarkRunning(first.JobId, "2024-03-01 08:00:01.000"));
  // A second runner on the same database does not take it again.
  EXPECT_FALSE(store.MarkRunning(first.JobId, "2024-03-01 08:00:02.000"));
  EXPECT_EQ(store.NextQueued()->JobId, second.JobId);
  EXPECT_EQ(store.RequeueInterrupted(), 1);
  const auto again = store.FindId(first.JobId);
  EXPECT_EQ(again->State, "queued");
  EXPECT_EQ(again->Attempts, 1);
  EXPECT_EQ(store.NextQueued()->JobId, first.JobId);
}

}  // namespace

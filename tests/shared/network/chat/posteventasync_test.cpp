/*
 * Checks that a PostEventAsync job raises its event on the first driver step, neither when it is
 * built nor when it is queued, and that the same step ends it.
 */
#include "shared/network/core/posteventasync.h"

#include <gtest/gtest.h>

#include <memory>

#include "recordingchatservice.h"
#include "shared/network/core/asyncjobdriver.h"

namespace
{
TEST(PostEventAsyncTest, RaisesItsEventOnTheFirstStepOnly)
{
    chattest::HeardEvents<Net::LeaveChannelEvent> heard;
    Net::AsyncJobDriver jobs;
    auto* job = new Net::PostEventAsync("label", std::make_unique<Net::LeaveChannelEvent>(true, 9));
    // The job is read only before AddJob; afterwards the test goes through the driver, which drops
    // the finished job.
    EXPECT_EQ(job->GetName(), "PostEventAsync");
    jobs.AddJob(job);
    EXPECT_TRUE(heard.events.empty());  // nothing at once
    EXPECT_TRUE(jobs.Step(false));
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].channelID, 9u);
    EXPECT_EQ(heard.events[0].succeeded, 1);
    EXPECT_FALSE(jobs.Step(false));  // gone
    EXPECT_EQ(heard.events.size(), 1u);
}

TEST(PostEventAsyncTest, WithoutAnEventItFinishesSilently)
{
    chattest::AnyEvents heard;
    Net::PostEventAsync job("label", nullptr);
    EXPECT_EQ(job.Process(), Net::kJobFinished);
    EXPECT_EQ(heard.count, 0);
}
}  // namespace

// The achievement object of the network manager: every operation reaches the service's
// operation of the same slot with its arguments and answers with its answer; without a service
// and over the service base every query answers false; calls from another thread wait for the
// object's own thread. The icon record's copies own their pixels.

#include "shared/network/core/achievementinternal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shared/network/core/achievementevents.h"
#include "shared/network/core/serviceinterface.h"

namespace
{
// Records each call as "operation(arguments)" and answers `answer`, writing 7 to every output.
class RecordingService final : public Net::AchievementService
{
public:
    void BeginLoad() override { calls.push_back("BeginLoad()"); }
    void EndLoad() override { calls.push_back("EndLoad()"); }
    void Load(const char* id, const char* statistic, int32_t target, int32_t mode) override
    {
        calls.push_back("Load(" + Text(id) + "," + Text(statistic) + "," + std::to_string(target) +
                        "," + std::to_string(mode) + ")");
    }
    void Load(const char* id) override { calls.push_back("Load(" + Text(id) + ")"); }
    bool AreStatsReady() override
    {
        calls.push_back("AreStatsReady()");
        return answer;
    }
    void RequestStats() override { calls.push_back("RequestStats()"); }
    void Grant(const char* id) override { calls.push_back("Grant(" + Text(id) + ")"); }
    void Clear(const char* id) override { calls.push_back("Clear(" + Text(id) + ")"); }
    void IncProgress(const char* id, int32_t step) override
    {
        calls.push_back("IncProgress(" + Text(id) + "," + std::to_string(step) + ")");
    }
    void SetProgress(const char* id, int32_t value) override
    {
        calls.push_back("SetProgress(" + Text(id) + "," + std::to_string(value) + ")");
    }
    bool HasProgress(const char* id, int32_t& flag) override
    {
        calls.push_back("HasProgress(" + Text(id) + ")");
        flag = 7;
        return answer;
    }
    bool IsGranted(const char* id, bool& granted) override
    {
        calls.push_back("IsGranted(" + Text(id) + ")");
        granted = true;
        return answer;
    }
    bool GetProgress(const char* id, int32_t& value) override
    {
        calls.push_back("GetProgress(" + Text(id) + ")");
        value = 7;
        return answer;
    }
    bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                          int32_t& current) override
    {
        calls.push_back("GetProgressRange(" + Text(id) + ")");
        minimum = maximum = current = 7;
        return answer;
    }
    bool GetDisplayName(const char* id, char16_t* buffer, int32_t length) override
    {
        calls.push_back("GetDisplayName(" + Text(id) + "," + std::to_string(length) + ")");
        buffer[0] = u'7';
        return answer;
    }
    bool GetDescription(const char* id, char16_t* buffer, int32_t length) override
    {
        calls.push_back("GetDescription(" + Text(id) + "," + std::to_string(length) + ")");
        buffer[0] = u'7';
        return answer;
    }
    void RequestIcon(const char* id) override { calls.push_back("RequestIcon(" + Text(id) + ")"); }

    static std::string Text(const char* text) { return text != nullptr ? text : "null"; }

    bool answer = true;
    std::vector<std::string> calls;
};

struct ForwardCase
{
    std::function<bool(Net::AchievementInterface&)> call;  // the answer and the outputs seen
    const char* expected;

    // The operations that answer (the others answer true here).
    bool IsQuery() const
    {
        const std::string name = expected;
        return name.rfind("AreStats", 0) == 0 || name.rfind("Has", 0) == 0 ||
               name.rfind("Is", 0) == 0 || name.rfind("Get", 0) == 0;
    }
};

const std::vector<ForwardCase>& ForwardCases()
{
    static const std::vector<ForwardCase> cases = {
        {[](Net::AchievementInterface& a) { return a.BeginLoad(), true; }, "BeginLoad()"},
        {[](Net::AchievementInterface& a) { return a.EndLoad(), true; }, "EndLoad()"},
        {[](Net::AchievementInterface& a) { return a.Load("A", "Stat_A", 5, 0), true; },
         "Load(A,Stat_A,5,0)"},
        {[](Net::AchievementInterface& a) { return a.Load("A", nullptr, -1, 9), true; },
         "Load(A,null,-1,9)"},
        {[](Net::AchievementInterface& a) { return a.LoadAchievement("B"), true; }, "Load(B)"},
        {[](Net::AchievementInterface& a) { return a.AreStatsReady(); }, "AreStatsReady()"},
        {[](Net::AchievementInterface& a) { return a.RequestStats(), true; }, "RequestStats()"},
        {[](Net::AchievementInterface& a) { return a.Grant("A"), true; }, "Grant(A)"},
        {[](Net::AchievementInterface& a) { return a.Clear(nullptr), true; }, "Clear(null)"},
        {[](Net::AchievementInterface& a) { return a.SetProgressOrGrant("A", -3), true; },
         "IncProgress(A,-3)"},
        {[](Net::AchievementInterface& a) { return a.SetProgress("A", 12), true; },
         "SetProgress(A,12)"},
        {[](Net::AchievementInterface& a)
         {
             bool hasProgress = false;
             return a.GetAchievementInfo("A", hasProgress) && hasProgress;
         },
         "HasProgress(A)"},
        {[](Net::AchievementInterface& a)
         {
             bool achieved = false;
             return a.IsAchieved("A", achieved) && achieved;
         },
         "IsGranted(A)"},
        {[](Net::AchievementInterface& a)
         {
             int32_t value = 0;
             return a.GetProgress("A", value) && value == 7;
         },
         "GetProgress(A)"},
        {[](Net::AchievementInterface& a)
         {
             int32_t minimum = 0;
             int32_t maximum = 0;
             int32_t current = 0;
             return a.GetProgressRange("A", minimum, maximum, current) && minimum == 7 &&
                    maximum == 7 && current == 7;
         },
         "GetProgressRange(A)"},
        {[](Net::AchievementInterface& a)
         {
             char16_t text[16] = {};
             return a.GetName("A", text, 16) && text[0] == u'7';
         },
         "GetDisplayName(A,16)"},
        {[](Net::AchievementInterface& a)
         {
             char16_t text[4] = {};
             return a.GetDescription("A", text, 4) && text[0] == u'7';
         },
         "GetDescription(A,4)"},
        {[](Net::AchievementInterface& a) { return a.FetchIcon("A"), true; }, "RequestIcon(A)"},
    };
    return cases;
}
}  // namespace

TEST(AchievementInternal, EveryOperationReachesTheServiceWithItsArgumentsAndAnswer)
{
    for (const bool answer : {true, false})
    {
        for (const ForwardCase& c : ForwardCases())
        {
            RecordingService service;
            service.answer = answer;
            Net::AchievementInternal achievements(&service);
            const bool seen = c.call(achievements);
            ASSERT_EQ(service.calls, std::vector<std::string>{c.expected});
            EXPECT_EQ(seen, answer || !c.IsQuery()) << c.expected;
        }
    }
}

// Without a service and over the base every query answers false.
TEST(AchievementInternal, TheBaseAnswersNothing)
{
    Net::AchievementService base;
    Net::AchievementInternal overBase(&base);
    Net::AchievementInternal withoutService(nullptr);
    for (Net::AchievementInternal* achievements : {&overBase, &withoutService})
    {
        for (const ForwardCase& c : ForwardCases())
        {
            if (c.IsQuery())
            {
                EXPECT_FALSE(c.call(*achievements)) << c.expected;
            }
            else
            {
                c.call(*achievements);  // nothing happens
            }
        }
    }
}

// From another thread a change waits, in order, for the object's own thread; a query answers
// false without reaching the service.
TEST(AchievementInternal, CallsFromAnotherThreadWaitForItsOwnThread)
{
    RecordingService service;
    Net::AchievementInternal achievements(&service);
    std::thread loader(
        [&achievements]
        {
            std::string id = "Loaded";
            achievements.Load(id.c_str(), "Stat", 3, 1);
            id = "Overwritten";  // the call kept its own copy
            achievements.RequestStats();
            bool achieved = false;
            EXPECT_FALSE(achievements.IsAchieved("Loaded", achieved));
            EXPECT_FALSE(achievements.AreStatsReady());
            achievements.Process();  // not its thread: nothing is passed on
        });
    loader.join();
    EXPECT_TRUE(service.calls.empty());
    EXPECT_EQ(achievements.GetDeferredCount(), 2u);
    achievements.Grant("Now");  // on its own thread, after what was kept
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"Load(Loaded,Stat,3,1)", "RequestStats()", "Grant(Now)"}));
    EXPECT_EQ(achievements.Process(), Net::kJobWaiting);
    EXPECT_EQ(achievements.GetDeferredCount(), 0u);
}

TEST(AchievementIconRecord, ACopyOwnsItsPixelsAndKeepsAtMost127Characters)
{
    Net::AchievementIconRecord source;
    source.id = std::string(130, 'x');
    source.achieved = true;
    source.width = 1;
    source.height = 2;
    source.bufferSize = 8;
    source.pixels = std::make_unique<uint8_t[]>(8);
    source.pixels[5] = 0xAB;
    const Net::AchievementIconEvent event(true, source);
    source.pixels[5] = 0;
    EXPECT_EQ(event.kindType, Net::AchievementEvent::AET_Icon);
    EXPECT_EQ(event.kind, Net::kListenerAchievement);
    EXPECT_EQ(event.record.id, std::string(127, 'x'));
    EXPECT_TRUE(event.record.achieved);
    ASSERT_EQ(event.record.GetPixels().size(), 8u);
    EXPECT_EQ(static_cast<uint8_t>(event.record.GetPixels()[5]), 0xAB);

    Net::AchievementIconRecord empty;
    empty.width = 4;  // no pixels: the copy has none either
    const Net::AchievementIconRecord copy = empty;
    EXPECT_EQ(copy.pixels, nullptr);
    EXPECT_EQ(copy.width, 4u);
    EXPECT_EQ(Net::AchievementGrantedEvent(std::string(200, 'y').c_str(), true).id.size(), 127u);
}

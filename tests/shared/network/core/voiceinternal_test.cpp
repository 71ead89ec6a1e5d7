#include "shared/network/core/voiceinternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "support/tracecapture.h"

namespace
{
class CountingVoiceService final : public Net::VoiceService
{
public:
    bool RegisterTalker(uint64_t userId) override
    {
        asked.push_back(userId);
        return userId != refused;
    }
    uint64_t refused = 0;
    std::vector<uint64_t> asked;
};

// Records the mute calls the voice object makes.
class RecordingSessionManager final : public Net::SessionManager
{
public:
    RecordingSessionManager() : SessionManager("none") {}
    void MuteRecipient(uint64_t userId) override
    {
        calls.push_back("mute " + std::to_string(userId));
    }
    void UnmuteRecipient(uint64_t userId) override
    {
        calls.push_back("unmute " + std::to_string(userId));
    }
    std::vector<std::string> calls;
};

TEST(VoiceInternal, RemoteTalkersAreRegisteredOnceWithThePlatform)
{
    CountingVoiceService service;
    service.refused = 9;
    Net::VoiceInternal voice(&service);
    EXPECT_TRUE(voice.AddRemoteTalker(7));
    EXPECT_FALSE(voice.AddRemoteTalker(7));  // already one: the platform is not asked again
    EXPECT_FALSE(voice.AddRemoteTalker(9));  // refused
    EXPECT_EQ(service.asked, (std::vector<uint64_t>{7, 9}));
    EXPECT_TRUE(voice.IsRemoteTalker(7));
    EXPECT_FALSE(voice.IsRemoteTalker(9));

    testsupport::TraceCapture traces("VoiceInternal::UnregisterRemoteTalker");
    voice.UnregisterRemoteTalker(7);
    EXPECT_FALSE(voice.IsRemoteTalker(7));
    voice.UnregisterRemoteTalker(7);
    EXPECT_EQ(traces.Count("remote talker 7 doesn't exist, bailing"), 1u);

    // Without a platform voice service nobody is a talker.
    Net::VoiceInternal silent;
    EXPECT_FALSE(silent.AddRemoteTalker(7));
}

TEST(VoiceInternal, MutingReachesTheSessionManagerAndGatingIsKept)
{
    RecordingSessionManager manager;
    Net::VoiceInternal voice(nullptr, &manager);
    voice.SetMuteState(7, 0, true);
    voice.SetMuteState(7, 0, false);
    voice.SetMuteState(8, 1, true);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"mute 7", "unmute 7", "mute 8"}));
    EXPECT_EQ(voice.GetMuteState(7), 0);
    EXPECT_EQ(voice.GetMuteState(8), 1);
    EXPECT_EQ(voice.GetMuteState(9), -1);

    // The kinds are kept apart: the user stays muted until the last of them is cleared, and
    // the state names the strongest.
    manager.calls.clear();
    voice.SetMuteState(10, Net::VoiceInternal::kTeamMute, true);
    EXPECT_EQ(voice.GetMuteState(10), 2);
    voice.SetMuteState(10, Net::VoiceInternal::kPlayerMute, true);
    EXPECT_EQ(voice.GetMuteState(10), 3);
    voice.SetMuteState(10, 1, true);
    EXPECT_EQ(voice.GetMuteState(10), 1);
    voice.SetMuteState(10, 1, false);
    voice.SetMuteState(10, Net::VoiceInternal::kTeamMute, false);
    EXPECT_EQ(voice.GetMuteState(10), 3);
    voice.SetMuteState(10, Net::VoiceInternal::kPlayerMute, false);
    EXPECT_EQ(voice.GetMuteState(10), 0);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"mute 10", "mute 10", "mute 10", "mute 10",
                                                       "mute 10", "unmute 10"}));

    EXPECT_FALSE(voice.IsTalkKeyGated());
    voice.SetPushToTalk(true);
    voice.SetTalkKeyHeld(true);
    EXPECT_TRUE(voice.IsTalkKeyGated());
    EXPECT_TRUE(voice.IsTalkKeyHeld());
}
}  // namespace

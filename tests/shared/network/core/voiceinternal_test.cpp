/*
 * Drives Net::VoiceInternal against fake services, two of which log the requests made of them as
 * text, so that tests can compare exact call lists. The fixture owns the fakes; a test builds the
 * voice object with MakeVoice, sets plain fields on a fake to pose a situation, then checks the
 * voice object's answers and the logs. The logs accumulate, so a test clears them before the part
 * it wants to compare. A field that matters during construction has to be set before MakeVoice,
 * the others before the call that reads them.
 */
#include "shared/network/internal/interfaces/voiceinternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tracecapture.h"

namespace
{
using Net::VoiceInterface;

// A platform voice that records what it is asked.
class RecordingVoiceService final : public Net::VoiceService
{
public:
    // Logs before deciding, so refused and repeated registrations appear in the log too. The
    // result is false for the id in `refused` and for one already in `talkers`.
    bool RegisterTalker(uint64_t userId) override
    {
        calls.push_back("register " + std::to_string(userId));
        if (userId == refused || std::find(talkers.begin(), talkers.end(), userId) != talkers.end())
        {
            return false;
        }
        talkers.push_back(userId);
        return true;
    }
    bool UnregisterTalker(uint64_t userId) override
    {
        calls.push_back("unregister " + std::to_string(userId));
        // std::erase returns how many entries went, so an id that was not registered gives false.
        return std::erase(talkers, userId) != 0;
    }
    // Queries leave no entry in `calls`; otherwise the exact comparisons would depend on how often
    // the voice object asks.
    void GetTalkers(std::vector<uint64_t>& out) override { out = talkers; }
    bool IsSystemMuted(uint64_t userId) override { return userId == systemMuted; }
    void SetTalkerMuted(uint64_t userId, bool muted) override
    {
        calls.push_back((muted ? "muted " : "unmuted ") + std::to_string(userId));
    }
    bool IsTalking(uint64_t userId) override { return userId == talking; }
    void SetSpeaking(bool speaking) override { calls.push_back(speaking ? "speaking" : "silent"); }
    // Counted instead of logged, so update passes do not add entries to the call list.
    void UpdateTalking() override { ++updates; }
    void Shutdown() override { calls.push_back("shutdown"); }
    Net::OwnedJob Initialise() override
    {
        calls.push_back("initialise");
        // Null, the default here, means there is no start-up job; otherwise the caller takes
        // ownership of the job.
        return startJob ? std::make_unique<StartJob>() : nullptr;
    }

    // Would finish on its first pass. The name is the key by which a test looks it up in the job
    // driver.
    class StartJob final : public Net::AsyncJob
    {
    public:
        StartJob() : AsyncJob("VoiceStart") {}
        Net::JobState Process() override { return Net::kJobFinished; }
    };

    // Each of these three ids picks out one user; 0 means nobody, which holds as long as no test
    // uses 0 as a user id.
    uint64_t refused = 0;
    uint64_t systemMuted = 0;
    uint64_t talking = 0;
    bool startJob = false;
    int updates = 0;
    std::vector<uint64_t> talkers;
    std::vector<std::string> calls;
};

// Records the send-flag calls the voice object makes.
class RecordingSessionManager final : public Net::SessionManager
{
public:
    RecordingSessionManager() : SessionManager("none") {}
    // Muting is logged as "disable" and unmuting as "enable", so "disable 7" in an expected list
    // means MuteRecipient(7).
    void MuteRecipient(uint64_t userId) override
    {
        calls.push_back("disable " + std::to_string(userId));
    }
    void UnmuteRecipient(uint64_t userId) override
    {
        calls.push_back("enable " + std::to_string(userId));
    }
    std::vector<std::string> calls;
};

// One signed-in user on controller 0, with no profile data and no files. The voice tests vary the
// connection state alone.
class LocalAccount final : public Net::AccountInterface
{
public:
    bool IsSignedIn(int32_t userIndex) const override { return userIndex == 0; }
    bool GetUserInfo(int32_t, Net::UserInfo&) const override { return false; }
    bool GetLocalUserID(int32_t controller, uint64_t& out) const override
    {
        // The id is written for any controller, but only controller 0 returns true, so the result
        // decides whether `out` counts.
        out = localUser;
        return controller == 0;
    }
    bool IsConnected() const override { return connected; }
    uint32_t GetUserFileCount() const override { return 0; }
    bool GetUserFileName(uint32_t, std::u16string&) const override { return false; }
    uint32_t GetUserFileSize(const std::u16string&) const override { return 0; }
    uint32_t ReadUserFile(const std::u16string&, void*, uint32_t) const override { return 0; }
    void WriteUserFile(const std::u16string&, const void*, uint32_t, bool& success) override
    {
        success = false;
    }
    bool DeleteUserFile(const std::u16string&) override { return false; }
    uint64_t GetAvailableUserStorage() const override { return 0; }

    uint64_t localUser = 100;
    bool connected = true;
};

class VoiceInternalTest : public ::testing::Test
{
protected:
    // Builds the voice object on the fixture's fakes. The caller owns it and must let it go before
    // the fixture's members, as a local in the test body does, because Services carries plain
    // pointers.
    std::unique_ptr<Net::VoiceInternal> MakeVoice()
    {
        Net::VoiceInternal::Services services;
        services.voice = &service;
        services.sessions = &sessions;
        services.account = &account;
        services.jobs = &jobs;
        auto voice = std::make_unique<Net::VoiceInternal>(services);
        // Construction already asks the platform to initialise, which is logged. Clearing here
        // lets a test's expected lists hold its own calls alone.
        service.calls.clear();
        sessions.calls.clear();
        return voice;
    }

    RecordingVoiceService service;
    RecordingSessionManager sessions;
    LocalAccount account;
    Net::AsyncJobDriver jobs;
};

// One talker goes through the table in order, each step starting from the mutes left by the one
// before. With both mutes set, the player mute is the one reported. Clearing the team mute then
// still sends "disable 7"; "enable 7" comes only once the player mute is cleared as well.
TEST_F(VoiceInternalTest, MutesStackAndVoiceStaysOffUntilTheLastIsCleared)
{
    auto voice = MakeVoice();
    ASSERT_TRUE(voice->RegisterRemoteTalker(7));
    EXPECT_EQ(sessions.calls, (std::vector<std::string>{"enable 7"}));
    sessions.calls.clear();

    // `state` is the mute state expected after the step. A null sessionCall also means that the
    // platform must not be called.
    struct Step
    {
        int32_t type;
        bool muted;
        int32_t state;
        const char* sessionCall;  // null: the session manager is not called
    };
    const Step steps[] = {
        {VoiceInterface::kTeamMute, true, VoiceInterface::kTeamMute, "disable 7"},
        {VoiceInterface::kPlayerMute, true, VoiceInterface::kPlayerMute, "disable 7"},
        {VoiceInterface::kTeamMute, false, VoiceInterface::kPlayerMute, "disable 7"},
        {VoiceInterface::kTeamMute, false, VoiceInterface::kPlayerMute, nullptr},   // no change
        {VoiceInterface::kPlayerMute, true, VoiceInterface::kPlayerMute, nullptr},  // no change
        {VoiceInterface::kPlayerMute, false, VoiceInterface::kNotMuted, "enable 7"},
        {4, true, VoiceInterface::kNotMuted, nullptr},  // no such mute
    };
    for (const Step& step : steps)
    {
        sessions.calls.clear();
        service.calls.clear();
        voice->SetMuted(7, step.type, step.muted);
        EXPECT_EQ(voice->GetMuteState(7), step.state) << step.type << step.muted;
        EXPECT_EQ(sessions.calls, step.sessionCall != nullptr
                                      ? std::vector<std::string>{step.sessionCall}
                                      : std::vector<std::string>{})
            << step.type << step.muted;
        // The platform hears of exactly the changes.
        EXPECT_EQ(service.calls.size(), step.sessionCall != nullptr ? 1u : 0u);
    }
    // The table ends with no mute set, so the talker has voice again; a single team mute is enough
    // to change that.
    EXPECT_EQ(voice->GetTalkerState(7), VoiceInterface::kTalkerHasVoice);
    voice->SetMuted(7, VoiceInterface::kTeamMute, true);
    EXPECT_EQ(voice->GetTalkerState(7), VoiceInterface::kTalkerMuted);
}

// The platform's own mute is read while a talker registers, so `systemMuted` is set before that
// call. User 8 starts disabled and user 9 enabled.
TEST_F(VoiceInternalTest, SystemMutesComeOnlyFromThePlatformAtRegistration)
{
    auto voice = MakeVoice();
    service.systemMuted = 8;
    ASSERT_TRUE(voice->RegisterRemoteTalker(8));
    ASSERT_TRUE(voice->RegisterRemoteTalker(9));
    EXPECT_EQ(sessions.calls, (std::vector<std::string>{"disable 8", "enable 9"}));
    EXPECT_EQ(voice->GetMuteState(8), VoiceInterface::kSystemMute);

    testsupport::TraceCapture traces;
    sessions.calls.clear();
    // Both directions are tried: setting the system mute on a talker without it and clearing it on
    // one who has it. Each leaves a trace, hence the count of two, and neither alters state nor
    // reaches the session manager.
    voice->SetMuted(9, VoiceInterface::kSystemMute, true);
    voice->SetMuted(8, VoiceInterface::kSystemMute, false);
    EXPECT_EQ(traces.Count("VoiceInternal::SetMuted() -- ignored. MT_SystemMute should be "
                           "handled internally."),
              2u);
    EXPECT_EQ(voice->GetMuteState(9), VoiceInterface::kNotMuted);
    EXPECT_EQ(voice->GetMuteState(8), VoiceInterface::kSystemMute);
    EXPECT_TRUE(sessions.calls.empty());
    // Clearing the others leaves the system mute in place.
    voice->SetMuted(8, VoiceInterface::kPlayerMute, true);
    voice->SetMuted(8, VoiceInterface::kPlayerMute, false);
    EXPECT_EQ(voice->GetMuteState(8), VoiceInterface::kSystemMute);
    // Clearing the player mute sends "disable 8" a second time instead of "enable 8", since the
    // system mute still holds.
    EXPECT_EQ(sessions.calls, (std::vector<std::string>{"disable 8", "disable 8"}));
}

TEST_F(VoiceInternalTest, UnknownTalkersAreTracedAndChangeNothing)
{
    auto voice = MakeVoice();
    testsupport::TraceCapture traces;
    // The id has 1 in its upper 32 bits and 2 in its lower, so the mute traces show it as
    // [00000001:00000002]. The unregister trace below prints the same id in decimal: 2^32 + 2 =
    // 4294967298.
    voice->SetMuted(0x0000000100000002ull, VoiceInterface::kPlayerMute, true);
    voice->SetMuted(0x0000000100000002ull, VoiceInterface::kTeamMute, false);
    EXPECT_EQ(traces.Count("Unable to mute remote talker [00000001:00000002], he was not "
                           "registered"),
              1u);
    EXPECT_EQ(traces.Count("Unable to unmute remote talker [00000001:00000002], he was not "
                           "registered"),
              1u);
    voice->UnregisterRemoteTalker(4294967298ull);
    EXPECT_EQ(traces.Count("VoiceInternal::UnregisterRemoteTalker remote talker 4294967298 "
                           "doesn't exist, bailing"),
              1u);
    EXPECT_TRUE(sessions.calls.empty());
    EXPECT_TRUE(service.calls.empty());
    // Not registered: not muted, has voice, not talking.
    EXPECT_EQ(voice->GetMuteState(5), VoiceInterface::kNotMuted);
    EXPECT_EQ(voice->GetTalkerState(5), VoiceInterface::kTalkerHasVoice);
}

// The voice object takes on a talker only if the platform accepts him, and drops his mutes when he
// is unregistered.
TEST_F(VoiceInternalTest, RegistrationFollowsThePlatformAndEndsWithIt)
{
    auto voice = MakeVoice();
    service.refused = 9;
    EXPECT_FALSE(voice->RegisterRemoteTalker(9));
    EXPECT_TRUE(voice->RegisterRemoteTalker(7));
    EXPECT_FALSE(voice->RegisterRemoteTalker(7));  // the platform has him already
    EXPECT_TRUE(voice->RegisterRemoteTalker(6));
    EXPECT_FALSE(voice->IsRemoteTalker(9));

    // A re-registered talker starts unmuted.
    voice->SetMuted(7, VoiceInterface::kPlayerMute, true);
    voice->UnregisterRemoteTalker(7);
    EXPECT_FALSE(voice->IsRemoteTalker(7));
    EXPECT_TRUE(voice->RegisterRemoteTalker(7));
    EXPECT_EQ(voice->GetMuteState(7), VoiceInterface::kNotMuted);

    service.calls.clear();
    voice->Shutdown();
    // Talkers still registered are released before the platform itself shuts down. User 9 is
    // absent because his registration was refused.
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"unregister 6", "unregister 7", "shutdown"}));
    EXPECT_FALSE(voice->IsRemoteTalker(6));
}

// `startJob` must be set before MakeVoice, because the job is requested during construction.
TEST_F(VoiceInternalTest, TalkingPushToTalkAndTheJobPart)
{
    service.startJob = true;
    auto voice = MakeVoice();
    // The platform's start-up job went to the driver.
    EXPECT_TRUE(jobs.IsJobRunning("VoiceStart", nullptr));

    // The local user talks while connected; a remote one only while registered.
    service.talking = 100;
    // User 100 is the account's local user, so he counts as talking without being registered.
    // Losing the connection ends that, although the platform still reports him talking.
    EXPECT_EQ(voice->GetTalkerState(100), VoiceInterface::kTalkerTalking);
    account.connected = false;
    EXPECT_EQ(voice->GetTalkerState(100), VoiceInterface::kTalkerHasVoice);
    service.talking = 7;
    EXPECT_FALSE(voice->IsTalking(7));
    ASSERT_TRUE(voice->RegisterRemoteTalker(7));
    // The account is still disconnected here; for a remote talker registration is what counts.
    EXPECT_TRUE(voice->IsTalking(7));

    service.calls.clear();
    EXPECT_FALSE(voice->IsPushToTalk());
    // Switching push-to-talk on sends nothing to the platform. The key does: down gives
    // "speaking", up gives "silent".
    voice->SetPushToTalk(true);
    voice->SetTalkKeyDown(true);
    voice->SetTalkKeyDown(false);
    EXPECT_TRUE(voice->IsPushToTalk());
    EXPECT_FALSE(voice->IsTalkKeyDown());
    EXPECT_EQ(service.calls, (std::vector<std::string>{"speaking", "silent"}));

    // The job part keeps waiting instead of finishing, and each pass updates the platform's
    // talking state once.
    EXPECT_EQ(voice->Process(), Net::kJobWaiting);
    EXPECT_EQ(voice->Process(), Net::kJobWaiting);
    EXPECT_EQ(service.updates, 2);

    // Without a platform voice nobody registers and nobody talks.
    Net::VoiceInternal silent(Net::VoiceInternal::Services{});
    EXPECT_FALSE(silent.RegisterRemoteTalker(7));
    EXPECT_FALSE(silent.IsTalking(7));
}
}  // namespace

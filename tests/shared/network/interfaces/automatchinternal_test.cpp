// The automatch object over a fixed match, a fake automatch service and a virtual calendar:
// who may start a search, what a search is hosted with, the seating steps with their back-off,
// completion, swap answers, and the party data limit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "advertisementaccount.h"
#include "invitationfakes.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"
#include "support/tracecapture.h"

namespace
{
constexpr uint64_t kLocal = 101;
constexpr uint64_t kOther = 102;

class OnlineAccount : public advertisementtest::TestAccount
{
public:
    OnlineAccount() : TestAccount(kLocal) {}
    bool IsConnected() const override { return true; }
    bool IsLoggedIn(int32_t controller) const override { return controller == 0; }
};

// A job that runs until the test finishes it.
class HeldJob : public Net::AsyncJob
{
public:
    explicit HeldJob(std::string name) : AsyncJob(std::move(name)) {}
    Net::JobState Process() override { return Net::kJobWaiting; }
};

// Answers the party and search requests with held jobs when `answers` is set (else as the
// plain service, with none) and keeps what a search was started with.
class FakeAutomatchService : public Net::AutomatchService
{
public:
    Net::OwnedJob CreatePartyJob(uint64_t) override { return Held("AutomatchCreatePartyAsync"); }
    Net::OwnedJob CreateStartPollingJob(Net::OwnedRequest request) override
    {
        auto* start = dynamic_cast<Net::AutomatchStartRequest*>(request.get());
        if (start != nullptr)
        {
            started = *start;
            ++starts;
        }
        return Held("StartPollingAsync");
    }
    Net::OwnedJob CreatePollJob(uint64_t) override
    {
        ++polls;
        return Held("PollAutomatchAsync");
    }

    Net::OwnedJob Held(const char* name)
    {
        return answers ? std::make_unique<HeldJob>(name) : nullptr;
    }

    bool answers = false;
    int starts = 0;
    int polls = 0;
    Net::AutomatchStartRequest started;
};

class RecordingChat : public Net::ChatService
{
public:
    Net::OwnedJob SendWhisper(uint64_t recipient, const std::u16string& /*name*/,
                              const std::u16string& text, const std::u16string& tag) override
    {
        sent.push_back({recipient, tag, text});
        return nullptr;
    }
    struct Whisper
    {
        uint64_t recipient;
        std::u16string tag;
        std::u16string text;
    };
    std::vector<Whisper> sent;
};

// A connected two-station match whose description the test sets; records the seating
// requests and swap replies.
class SeatingMatch : public Net::NoMatch
{
public:
    SeatingMatch()
    {
        info.changeNumber = 4;
        for (int32_t i = 0; i < 2; ++i)
        {
            Net::MatchSlotInfo slot;
            slot.slotIndex = i;
            slot.teamID = static_cast<uint8_t>(i);
            slot.factionID = static_cast<uint8_t>(i);
            slot.raceID = static_cast<uint8_t>(i);
            info.slots.push_back(slot);
        }
        Seat(1, kLocal);
        Seat(0, kOther);
    }
    void Seat(size_t slot, uint64_t user) { info.slots[slot].userID = user; }
    Net::MatchSlotInfo& SlotOf(uint64_t user)
    {
        for (Net::MatchSlotInfo& slot : info.slots)
        {
            if (slot.userID == user)
            {
                return slot;
            }
        }
        return info.slots.front();
    }

    const Net::MatchInfo* GetMatchInfo() const override { return &info; }
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = info;
        return true;
    }
    bool GetLocalStation(Net::StationInfo& out) const override { return StationOf(kLocal, out); }
    bool GetStationOfPlayer(uint64_t user, Net::StationInfo& out) const override
    {
        return StationOf(user, out);
    }
    bool IsConnected() const override { return connected; }
    void SetPlayerReady(uint64_t user, bool ready) override
    {
        readyCalls.push_back(ready);
        SlotOf(user).isReady = ready;
    }
    void RequestSlot(uint64_t, int32_t slot, uint8_t, uint8_t, uint8_t,
                     const std::vector<uint8_t>&) override
    {
        requested.push_back(slot);
    }
    void ReplySwapSlot(uint32_t, uint32_t reply) override { replies.push_back(reply); }

    bool StationOf(uint64_t user, Net::StationInfo& out) const
    {
        out.Reset();
        out.stationID = user;
        out.ackedChangeNumber = acked;
        Net::MatchPlayerInfo player;
        player.userID = user;
        out.players.push_back(player);
        return true;
    }

    Net::MatchInfo info;
    bool connected = true;
    int64_t acked = 4;
    std::vector<bool> readyCalls;
    std::vector<int32_t> requested;
    std::vector<uint32_t> replies;
};

class AutomatchTest : public ::testing::Test
{
protected:
    AutomatchTest()
    {
        Net::AutomatchServices services;
        services.jobs = &jobs;
        services.service = &service;
        services.account = &account;
        services.match = &match;
        services.chat = &chatObject;
        services.sink = [this](const Net::Event& event)
        {
            if (const auto* done = dynamic_cast<const Net::AutomatchPollCompleteEvent*>(&event))
            {
                completions.push_back(done->result);
            }
        };
        automatch = std::make_unique<Net::AutomatchInternal>(services);
    }

    // A leader's search for one-against-one on team 0 as the service's match chose it.
    void StartSearchOnTeam(uint8_t team)
    {
        match.connected = false;
        ASSERT_TRUE(automatch->CreateParty());
        automatch->SetMembers({{u"user1", kLocal, 1, 0}, {u"user2", kOther, 1, 0}});
        ASSERT_TRUE(automatch->StartPolling(1, {{kLocal, team, team}}, {u"Ashen Ford"}, ""));
        automatch->SetAutomatchID(77);
        automatch->SetTeam(team);
        match.connected = true;
        automatch->Process();  // the first poll
    }

    Net::AsyncJobDriver jobs;
    FakeAutomatchService service;
    RecordingChat chat;
    Net::ChatInternal chatObject{Net::ChatLinks{&chat, &jobs, nullptr, nullptr}};
    OnlineAccount account;
    SeatingMatch match;
    invitationtest::Calendar clock;
    std::unique_ptr<Net::AutomatchInternal> automatch;
    std::vector<int32_t> completions;
};

TEST_F(AutomatchTest, StartPollingRefusals)
{
    struct Case
    {
        const char* what;
        bool leader;
        bool connected;
        const char* trace;
    };
    const Case cases[] = {
        {"member", false, false, "StartPolling - Not the party leader, ignoring"},
        {"in a game", true, true, "according to IsConnected, ignoring"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        automatch->SetMembers(
            {{u"a", c.leader ? kLocal : kOther, 1, 0}, {u"b", c.leader ? kOther : kLocal, 1, 0}});
        match.connected = c.connected;
        testsupport::TraceCapture traces("AutomatchInternal");
        EXPECT_FALSE(automatch->StartPolling(2, {}, {}, ""));
        EXPECT_EQ(traces.Count(c.trace), 1u);
        EXPECT_EQ(service.starts, 0);
        EXPECT_FALSE(automatch->IsActive());
    }
}

TEST_F(AutomatchTest, SearchSettingsAndTemplate)
{
    match.connected = false;
    ASSERT_TRUE(automatch->CreateParty());
    EXPECT_TRUE(automatch->IsPartyLeader());
    ASSERT_TRUE(automatch->StartPolling(3, {{kOther, 4, 5}, {kLocal, 2, 3}}, {u"Ashen Ford"}, "x"));
    EXPECT_TRUE(automatch->IsActive());
    Net::AutomatchSettings settings;
    Net::AutomatchInfo info;
    ASSERT_TRUE(automatch->GetAutomatchState(settings, info));
    EXPECT_EQ(settings.teamCount, 2);
    EXPECT_EQ(settings.teamSize, 3);
    EXPECT_EQ(settings.raceID, 2);
    EXPECT_EQ(settings.factionID, 3);
    EXPECT_EQ(settings.teamID, 255);
    ASSERT_EQ(service.starts, 1);
    const Net::MatchInfo& hosted = service.started.matchTemplate;
    EXPECT_EQ(hosted.sessionName, u"AUTOMATCH");
    EXPECT_EQ(hosted.password, Net::AutomatchInternal::kAutomatchPassword);
    EXPECT_EQ(hosted.password.size(), 14u);
    EXPECT_TRUE(hosted.hasPassword);
    EXPECT_TRUE(hosted.isRanked);
    EXPECT_EQ(hosted.matchTypeID, 3u);
    // A second search is refused while the first runs.
    EXPECT_FALSE(automatch->StartPolling(3, {}, {}, ""));
}

TEST_F(AutomatchTest, TeamSizeByMatchType)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{1, 1}, {2, 2}, {5, 2}, {3, 3},
                                                 {6, 3}, {4, 4}, {7, 4}};
    for (const auto& [type, size] : cases)
    {
        SCOPED_TRACE(type);
        Net::AutomatchInternal fresh(
            {&jobs, nullptr, &account, nullptr, nullptr, nullptr, nullptr, {}});
        ASSERT_TRUE(fresh.CreateParty());
        ASSERT_TRUE(fresh.StartPolling(type, {}, {}, ""));
        EXPECT_EQ(fresh.GetSettings().teamSize, size);
    }
}

// Wrong team and ready: unready once, then no slot action for the next second.
TEST_F(AutomatchTest, WrongTeamBacksOffTwoSeconds)
{
    StartSearchOnTeam(0);
    match.SlotOf(kLocal).isReady = true;  // seated on team 1
    testsupport::TraceCapture traces("AutomatchInternal::Process");
    automatch->Process();
    EXPECT_EQ(match.readyCalls, std::vector<bool>{false});
    EXPECT_TRUE(match.requested.empty());
    clock.seconds += 1;
    automatch->Process();
    EXPECT_TRUE(match.requested.empty());
    clock.seconds += 1;
    automatch->Process();
    // Team 0's slot is taken: a swap to it is asked for.
    EXPECT_EQ(match.requested, std::vector<int32_t>{0});
    EXPECT_EQ(match.readyCalls.size(), 1u);
    EXPECT_EQ(traces.Count("wrong team set, and I'm ready"), 1u);
    EXPECT_EQ(traces.Count("I'm in the wrong slot"), 1u);
}

TEST_F(AutomatchTest, CompletesOnceWhenAllReadyAndAcknowledged)
{
    StartSearchOnTeam(1);
    automatch->Process();  // correct seat, everyone present: ready up
    EXPECT_EQ(match.readyCalls, std::vector<bool>{true});
    match.SlotOf(kOther).isReady = true;
    match.acked = 3;  // a station still holds an older description
    clock.seconds += 5;
    automatch->Process();
    EXPECT_TRUE(completions.empty());
    match.acked = 4;
    automatch->Process();
    automatch->Process();
    EXPECT_EQ(completions, std::vector<int32_t>{2});
    EXPECT_FALSE(automatch->IsActive());
    EXPECT_EQ(automatch->GetTeamID(), ~uint64_t{0});
}

TEST_F(AutomatchTest, UnreadiesWhenPlayersAreMissing)
{
    StartSearchOnTeam(1);
    match.Seat(0, 0);
    match.SlotOf(kLocal).isReady = true;
    automatch->Process();
    EXPECT_EQ(match.readyCalls, std::vector<bool>{false});
}

TEST_F(AutomatchTest, RunningServiceJobHoldsTheTick)
{
    StartSearchOnTeam(1);
    service.answers = true;
    clock.seconds += 21;
    automatch->Process();  // the next poll, held at the service
    EXPECT_EQ(service.polls, 2);
    automatch->Process();
    EXPECT_TRUE(match.readyCalls.empty());
}

TEST_F(AutomatchTest, SwapAnswers)
{
    Net::SwapSlotRequest request;
    request.requestID = 9;
    request.requesterName = u"user2";
    EXPECT_FALSE(automatch->OnSwapSlotRequest(request));  // no search
    StartSearchOnTeam(1);
    EXPECT_TRUE(automatch->OnSwapSlotRequest(request));  // on team 1 already
    automatch->SetTeam(0);
    EXPECT_TRUE(automatch->OnSwapSlotRequest(request));
    EXPECT_EQ(match.replies, (std::vector<uint32_t>{2, 1}));
}

TEST_F(AutomatchTest, PartyDataLimit)
{
    match.connected = false;
    ASSERT_TRUE(automatch->CreateParty());
    automatch->SetMembers({{u"user1", kLocal, 1, 0}, {u"user2", kOther, 1, 0}});
    EXPECT_FALSE(automatch->SendPartyData(std::vector<uint8_t>(382, 0xA5)));
    EXPECT_TRUE(automatch->SendPartyData(std::vector<uint8_t>(381, 0xA5)));
    EXPECT_TRUE(automatch->SendPartyMessage(u"gg"));
    // The party text is raised through the listeners once the whispers went out.
    struct PartyTexts : Net::Listener
    {
        PartyTexts() : Listener(Net::EventDelegate(this, &PartyTexts::On)) {}
        void On(const Net::Event& event)
        {
            if (const auto* text = dynamic_cast<const Net::AutomatchSendPartyTextEvent*>(&event))
            {
                texts.push_back(text->text);
            }
        }
        std::vector<std::u16string> texts;
    } heard;
    while (jobs.Step(false))
    {
    }
    ASSERT_EQ(chat.sent.size(), 2u);
    EXPECT_EQ(chat.sent[0].recipient, kOther);
    EXPECT_EQ(chat.sent[0].tag, u"AS:PartyD");
    EXPECT_EQ(chat.sent[0].text.size(), 508u);
    EXPECT_EQ(chat.sent[0].text.substr(0, 4), u"paWl");
    EXPECT_EQ(chat.sent[1].tag, u"AS:PartyMsg");
    ASSERT_EQ(heard.texts.size(), 2u);
    EXPECT_EQ(heard.texts[1], u"gg");
}

TEST_F(AutomatchTest, LosingTheLoginResetsEverything)
{
    match.connected = false;
    struct Offline : OnlineAccount
    {
        bool IsConnected() const override { return false; }
    };
    Offline offline;
    Net::AutomatchInternal other({&jobs, nullptr, &offline, &match, nullptr, nullptr, nullptr, {}});
    ASSERT_TRUE(other.CreateParty());
    other.Process();
    EXPECT_FALSE(other.IsInParty());
}
}  // namespace

// A lag kick vote among three stations in one process over hub sessions, on the virtual
// clock: Carla lags for Bruno, whose lag rule prompts his player after the grace period; his
// kick opens the vote; Alice's vote box counts down and, the scores tied, votes against the
// accused; the two ballots send Carla the kick notice and vote her out; when she leaves, the
// HUDs that still knew her vote have nothing left to show.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingkickvotebox.h"
#include "game/gamemodui/bindings/kickvotesession.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/kickvotebox.h"
#include "game/gameobj/p2ptestsupport.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/network/internal/interfaces/match/matchevents.h"

namespace
{
constexpr uint64_t kAlice = 1;
constexpr uint64_t kBruno = 2;
constexpr uint64_t kCarla = 3;
const std::vector<uint64_t> kStations = {kAlice, kBruno, kCarla};

// One machine: its match session, its lag arbitrator over it and, for Alice and Bruno, the
// kick-vote bindings of its HUD.
class Station : public LagArbitrator::Host, public KickVoteSession
{
public:
    Station(p2ptest::StationHub& hub, uint64_t id) : m_id(id), m_hub(hub)
    {
        hub.Ensure(kStations);
        m_match = hub.Program(id);
        hub.SetSink(id, [this](const Net::Event& event) { OnEvent(event); });
        m_match.GetMessages()->CreateChannel(kModChannel, true, true);
        m_match.GetMessages()->CreateChannel(kSyncChannel, true, true);
    }
    ~Station() override { m_hub.SetSink(m_id, {}); }

    LagArbitrator& Arbitrator() { return m_arbitrator; }
    BindingHost& Hud() { return m_hud; }
    void Frame(float seconds)
    {
        m_hub.StepStation(m_id);
        ProgramMatch::Scope scope(m_match);
        m_arbitrator.Update(seconds);
        m_hud.Update(m_context);
    }

    std::set<uint64_t> lagging;
    std::vector<uint32_t> kickNotices;  // the frames of the kick notices received
    int votedOut = 0;

    // LagArbitrator::Host
    int64_t Now() const override { return Plat::Time::GetClock().CalendarSeconds(); }
    uint64_t GetLocalStation() const override { return m_id; }
    bool IsMember(uint64_t station) const override { return m_match.HasStation(station); }
    int32_t GetNumPlayers() const override
    {
        std::vector<Net::MatchPlayerInfo> members;
        return m_match.GetMatch()->GetMembers(members) ? static_cast<int32_t>(members.size()) : 0;
    }
    void SendToAll(const ModMessage& message) override
    {
        m_match.GetMessages()->SendToMatch(message);
    }
    void SendKickNotice(uint64_t station, uint32_t turn) override
    {
        SynchronizationStrategyMessage message;
        message.WriteKick(turn);
        m_match.GetMessages()->SendToMatchPeer(message, station);
    }
    uint32_t GetTurn() const override { return 500; }
    void OnVotedOut() override { ++votedOut; }
    void OpenVoteBox(uint64_t station, uint64_t asker) override
    {
        KickVoteNotices::OnKickVote(&m_hud, station, asker);
    }
    void AddSystemLine(const std::u16string& /*text*/) override {}
    void ShowLowFrameRate(uint64_t /*station*/) override {}
    float GetFrameRate() const override { return 30.0f; }
    std::vector<RemoteSlot> GetRemoteHumanSlots() const override
    {
        std::vector<RemoteSlot> slots;
        for (size_t i = 0; i < kStations.size(); ++i)
        {
            if (kStations[i] != m_id)
            {
                slots.push_back({i, kStations[i], Name(kStations[i])});
            }
        }
        return slots;
    }
    bool IsStationLagging(uint64_t station) const override { return lagging.count(station) != 0; }
    void OnPlayerLagging(uint64_t station) override
    {
        KickVoteNotices::OnKickVote(&m_hud, station, 0);
    }

    // KickVoteSession
    bool GetStationInfo(uint64_t station, KickVoteStationInfo& out) const override
    {
        Net::MatchPlayerInfo member;
        if (!m_match.GetStationPlayer(station, member))
        {
            return false;
        }
        out.name = member.name;
        return true;
    }
    std::u16string GetStationPlayerName(uint64_t station) const override { return Name(station); }
    int32_t GetStationLagTime(uint64_t station) const override
    {
        return m_arbitrator.GetLagSeconds(station);
    }
    int32_t GetStationComplaints(uint64_t station) const override
    {
        return m_arbitrator.GetLagReportCount(station);
    }
    void VoteToKickPlayer(uint64_t station, bool kick, bool initiate) override
    {
        m_arbitrator.VoteToKickPlayer(station, kick, initiate);
    }

private:
    static std::u16string Name(uint64_t station)
    {
        return u"player" + std::u16string(1, static_cast<char16_t>(u'0' + station - 1));
    }
    void OnEvent(const Net::Event& event)
    {
        m_arbitrator.OnEvent(event);
        const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event);
        uint32_t frame = 0;
        if (message != nullptr && message->channel == kSyncChannel &&
            SynchronizationStrategyMessage(message->body).ReadKick(frame))
        {
            kickNotices.push_back(frame);
        }
        if (const auto* removed = Net::EventAs<Net::RemovePlayerEvent>(event))
        {
            KickVoteNotices::OnStationLeft(&m_hud, removed->departure.stationID);
        }
    }

    uint64_t m_id;
    p2ptest::StationHub& m_hub;
    ProgramMatch m_match;
    LagArbitrator m_arbitrator{*this, false};
    BindingHost m_hud{nullptr, nullptr};
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
};

class KickVoteStationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_clock.SetCalendarSeconds(1'800'000'000);
        Plat::Time::SetClock(&m_clock);
        SFMovieManager::Create();
        m_prompt = AddPanel<InitiateKickVoteBox>(m_promptView.Get());
        m_box = AddPanel<KickVoteBox>(m_boxView.Get());
        SFMovieManager::Instance()->ProcessRequestQueue();
        for (const uint64_t id : kStations)
        {
            m_stations.push_back(std::make_unique<Station>(m_hub, id));
        }
        // Bruno's HUD asks about the stations that lag for him; Alice's shows the votes.
        Add<BindingInitiateKickVoteBox>(Bruno(), BindingHostField::InitiateKickVoteBox);
        Add<BindingKickVoteBox>(Alice(), BindingHostField::KickVoteBox);
        Frames(1);  // the links come up
    }
    void TearDown() override
    {
        m_stations.clear();
        SFMovieManager::Destroy();
        ClearPanelMovieID(InitiateKickVoteBox::kPanelSlot);
        ClearPanelMovieID(KickVoteBox::kPanelSlot);
        Plat::Time::SetClock(nullptr);
    }

    template <class Panel>
    Panel* AddPanel(GFxMovieView* view)
    {
        auto* panel = new Panel(view);
        SFMovieManager::Instance()->AddMovie(panel, Panel::kLayer);
        panel->SetVisible(false);
        return panel;
    }
    template <class Kind>
    Kind* Add(Station& station, BindingHostField field)
    {
        auto* binding = new Kind(&station.Hud(), &station);
        station.Hud().AddBinding(binding);
        station.Hud().SetFieldBinding(field, binding);
        return binding;
    }
    // Frames of 100 ms on every station, the hub and the clock moving alike.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_clock.Advance(100'000);
            m_hub.Advance(100'000);
            for (const auto& station : m_stations)
            {
                station->Frame(0.1f);
            }
        }
    }
    Station& Alice() { return *m_stations[0]; }
    Station& Bruno() { return *m_stations[1]; }
    Station& Carla() { return *m_stations[2]; }

    Plat::VirtualClock m_clock;
    p2ptest::StationHub m_hub;
    GFxPtr<RecordingMovieDef> m_promptDef{
        GFxNew<RecordingMovieDef>("initiate_kick_vote_box.uid", 480.0f, 200.0f)};
    GFxPtr<GFxMovieView> m_promptView{m_promptDef->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_boxDef{
        GFxNew<RecordingMovieDef>("kick_vote_box.uid", 720.0f, 300.0f)};
    GFxPtr<GFxMovieView> m_boxView{m_boxDef->CreateInstance(true)};
    InitiateKickVoteBox* m_prompt = nullptr;
    KickVoteBox* m_box = nullptr;
    std::vector<std::unique_ptr<Station>> m_stations;
};

TEST_F(KickVoteStationsTest, ThreeStationsVoteALaggingStationOut)
{
    auto* prompt = dynamic_cast<BindingInitiateKickVoteBox*>(
        Bruno().Hud().GetFieldBinding(BindingHostField::InitiateKickVoteBox));
    auto* votes = dynamic_cast<BindingKickVoteBox*>(
        Alice().Hud().GetFieldBinding(BindingHostField::KickVoteBox));
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(votes, nullptr);

    // Carla's lag outlasts Bruno's grace: his player is asked.
    Bruno().lagging.insert(kCarla);
    for (int i = 0; i < 300 && !m_prompt->IsVisible(); ++i)
    {
        Frames(1);
    }
    ASSERT_TRUE(m_prompt->IsVisible());
    EXPECT_EQ(prompt->GetCurrentStation(), kCarla);
    EXPECT_FALSE(m_box->IsVisible());

    // He kicks: the vote opens on the other machines and Alice's box shows it.
    static_cast<RecordingMovieView&>(*m_promptView).RaiseFSCommand("OnRelease", "/kick_btn");
    EXPECT_FALSE(m_prompt->IsVisible());
    EXPECT_EQ(Bruno().Arbitrator().CountKickBallots(kCarla), 1);
    Frames(2);
    ASSERT_TRUE(m_box->IsVisible());
    EXPECT_EQ(votes->GetAccused(), kCarla);
    EXPECT_EQ(votes->GetInitiator(), kBruno);
    EXPECT_TRUE(Alice().Arbitrator().IsVoteOpen(kCarla));
    EXPECT_EQ(votes->GetScore(BindingKickVoteBox::kRowInitiator),
              votes->GetScore(BindingKickVoteBox::kRowAccused));

    // Nobody answers at Alice's: after 15 seconds the tie votes against the accused.
    Frames(148);
    EXPECT_TRUE(m_box->IsVisible());
    EXPECT_TRUE(Carla().kickNotices.empty());
    Frames(4);
    EXPECT_FALSE(m_box->IsVisible());
    EXPECT_EQ(Alice().Arbitrator().CountKickBallots(kCarla), 2);
    Frames(2);
    EXPECT_EQ(Bruno().Arbitrator().CountKickBallots(kCarla), 2);
    // Both machines that voted send Carla the notice, and her own arbitrator votes her out.
    EXPECT_EQ(Carla().kickNotices, (std::vector<uint32_t>{500, 500}));
    EXPECT_EQ(Carla().votedOut, 1);
    EXPECT_EQ(Alice().votedOut + Bruno().votedOut, 0);

    // A second vote about Carla reaches Alice's box; then Carla leaves and the vote ends
    // without a ballot.
    KickVoteNotices::OnKickVote(&Alice().Hud(), kCarla, kBruno);
    ASSERT_TRUE(m_box->IsVisible());
    m_hub.MachineOf(kCarla).match->DisconnectAsync();
    for (int i = 0; i < 100 && (Alice().IsMember(kCarla) || Bruno().IsMember(kCarla)); ++i)
    {
        Frames(1);
    }
    Frames(2);
    EXPECT_FALSE(m_box->IsVisible());
    EXPECT_EQ(votes->GetAccused(), KickVoteBinding::kNoStation);
    EXPECT_FALSE(Alice().IsMember(kCarla));
    EXPECT_FALSE(Bruno().IsMember(kCarla));
    EXPECT_EQ(Alice().Arbitrator().CountKickBallots(kCarla), 0);
}
}  // namespace

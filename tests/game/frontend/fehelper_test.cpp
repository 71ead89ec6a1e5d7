/*
 * Runs the front end's helper calls and checks what they decide: hosting a match, listing its
 * players, leaving a lobby, naming a scheme, noting seen videos, classing a processor and
 * filtering chat. The hosting tests share a fixture of sources which HostGame turns into a
 * HostChoice, a filled GameInfo and the NetworkMatchSetup instance. That instance outlives the
 * call, so a test that hosts in a loop removes it before the next round. Message boxes are watched
 * by making a manager the global MessageBoxManager front end for one case and clearing it
 * afterwards.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "game/app/networkstacktestsupport.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "kits/gfx/gfxvalue.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/voiceinternal.h"
#include "support/programinstance.h"
#include "support/tempfolder.h"

namespace
{
// The last part of the path is what the tests later compare as the scenario's file name:
// "Data:Maps/PvP/ember_crossing" is hosted as "ember_crossing".
ScenarioInfo Scenario(const std::string& path, int32_t maxPlayers)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(maxPlayers);
    scenario.SetName(u"Sample");
    return scenario;
}

// The sources point at m_info and the global ModSetup instance points at m_mod, so neither pointer
// may be used once the fixture is gone.
class HostGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ids 3 and 7 differ from the list positions 0 and 1, so a test that expects race 3
        // can tell an id from an index.
        m_mod.AddRace({3, "ordovar", "", {}});
        m_mod.AddRace({7, "vendrake", "", {}});
        ModSetup::SetInstance(&m_mod);
        m_sources.gameInfo = &m_info;
        // The order matters: the two-slot map stands first and is the one hosted when no last
        // played map is found.
        m_sources.scenarios = {Scenario("Data:Maps/PvP/ember_crossing", 2),
                               Scenario("Data:Maps/PvP/mp_quad", 4)};
        m_sources.haveProfile = true;
        m_sources.profileName = u"Captain";
        m_sources.port = testsupport::FreeUdpPort();
    }
    void TearDown() override
    {
        // The match is dropped first, while the mod, the game info and the network it was set up
        // with still exist. It also cleans up after an assertion that left a test early.
        NetworkMatchSetup::Remove();
        ModSetup::SetInstance(nullptr);
    }

    // The program's network: one machine over the datagram hub.
    TestNetworkStack m_network;
    // Members are destroyed in reverse order, so the network declared above outlives the mod, the
    // game info and the sources.
    ModSetup m_mod;
    GameInfo m_info;
    FEHelper::HostSources m_sources;
};

// Visibility comes out as 0 only for a public match while online; the offline public case and both
// private ones give 1. The match kind follows survivalActive alone: 2 when it is set, otherwise 1.
TEST_F(HostGameTest, TheKindChoosesVisibilityAndMatchKind)
{
    struct Case
    {
        int32_t kind;
        bool online;
        bool survival;
        int32_t visibility;
        int32_t matchKind;
    };
    const Case cases[] = {
        {FEHelper::Host_Public, false, false, 1, 1}, {FEHelper::Host_Public, true, false, 0, 1},
        {FEHelper::Host_Private, true, false, 1, 1}, {FEHelper::Host_Private, false, true, 1, 2},
        {FEHelper::Host_Public, true, true, 0, 2},
    };
    for (const Case& c : cases)
    {
        m_sources.online = c.online;
        m_sources.survivalActive = c.survival;
        m_sources.port = testsupport::FreeUdpPort();
        FEHelper::HostChoice choice;
        ASSERT_TRUE(FEHelper::HostGame(c.kind, m_sources, &choice)) << c.kind;
        EXPECT_EQ(choice.visibility, c.visibility) << c.kind << c.online;
        EXPECT_EQ(choice.matchKind, c.matchKind) << c.kind << c.survival;
        // Compared with the helper's own limit and not with the scenario's slots, which are 2 for
        // the map hosted here.
        EXPECT_EQ(choice.maxPlayers, FEHelper::kMaxPlayers);
        // HostGame refuses while a set-up exists, so without this the second case would fail its
        // assertion.
        NetworkMatchSetup::Remove();
    }
}

// A caller may name the match (the game list's host name) and show its own box in place of
// the wait box; otherwise the match is named after the profile (text 559093) and the wait box
// shows.
TEST_F(HostGameTest, ANamedHostKeepsItsNameAndMayLeaveOutTheWaitBox)
{
    struct Case
    {
        const char16_t* title;
        bool waitBox;
        const char16_t* hosted;
        size_t boxes;
    };
    // The expected title is built from the same text id and profile name, so the test holds
    // whatever wording the localizer returns.
    LocString named;
    Localizer::FormatText(named, FEHelper::kMatchTitleText, std::u16string_view(u"Captain"));
    const std::u16string profileTitle = named.GetText();
    // The second row keeps a pointer into profileTitle, which must therefore stay unchanged for as
    // long as the table is read.
    const Case cases[] = {{u"Fort", false, u"Fort", 0}, {u"", true, profileTitle.c_str(), 1}};
    for (const Case& c : cases)
    {
        // The manager has neither a movie nor a modal tracker here; it still keeps its list of
        // boxes, and the count is all this test reads.
        FEMessageBoxManager boxes(nullptr, nullptr);
        MessageBoxManager::SetFrontEnd(&boxes);
        m_sources.title = c.title;
        m_sources.showWaitBox = c.waitBox;
        m_sources.port = testsupport::FreeUdpPort();
        FEHelper::HostChoice choice;
        const bool hosted = FEHelper::HostGame(FEHelper::Host_Public, m_sources, &choice);
        // Cleared before the assertions, because a failing ASSERT_TRUE returns at once and would
        // leave the global pointer on a destroyed local.
        MessageBoxManager::SetFrontEnd(nullptr);
        ASSERT_TRUE(hosted);
        EXPECT_EQ(choice.title, c.hosted);
        EXPECT_EQ(m_info.GetSessionName(), c.hosted);
        EXPECT_EQ(boxes.GetBoxCount(), c.boxes);
        NetworkMatchSetup::Remove();
    }
}

// The last played name is matched without regard to case, so "MP_QUAD" finds mp_quad. An empty
// name and one that is not listed, "gone", both fall back to the first scenario.
TEST_F(HostGameTest, TheLastPlayedMapIsHostedElseTheListsFirst)
{
    struct Case
    {
        const char* lastPlayed;
        const char* hosted;
    };
    const Case cases[] = {
        {"MP_QUAD", "mp_quad"}, {"", "ember_crossing"}, {"gone", "ember_crossing"}};
    for (const Case& c : cases)
    {
        m_sources.lastPlayedMap = c.lastPlayed;
        m_sources.port = testsupport::FreeUdpPort();
        FEHelper::HostChoice choice;
        ASSERT_TRUE(FEHelper::HostGame(FEHelper::Host_Private, m_sources, &choice));
        EXPECT_EQ(choice.scenario, c.hosted) << c.lastPlayed;
        EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), c.hosted);
        EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_SKIRMISH);
        // The host takes slot 0 as the local human, under the profile name given in the sources.
        EXPECT_EQ(m_info.GetPlayer(0).kind, GameInfo::LocalHuman);
        EXPECT_EQ(m_info.GetPlayer(0).name, u"Captain");
        ASSERT_NE(NetworkMatchSetup::Instance(), nullptr);
        EXPECT_TRUE(NetworkMatchSetup::Instance()->IsHost());
        NetworkMatchSetup::Remove();
    }
}

// Each of the first four cases takes one thing away from sources that would otherwise host, so the
// refusal can only come from that change. The last two leave the sources alone and are refused for
// their kind.
TEST_F(HostGameTest, NothingIsHostedWithoutWhatAMatchNeeds)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*change)(FEHelper::HostSources&);
    };
    const Case cases[] = {
        {"no scenario", FEHelper::Host_Public,
         [](FEHelper::HostSources& s) { s.scenarios.clear(); }},
        {"no profile", FEHelper::Host_Public,
         [](FEHelper::HostSources& s) { s.haveProfile = false; }},
        {"no description", FEHelper::Host_Private,
         [](FEHelper::HostSources& s) { s.gameInfo = nullptr; }},
        {"a scenario of one slot", FEHelper::Host_Private,
         [](FEHelper::HostSources& s) { s.scenarios = {Scenario("Data:Maps/Test/tiny", 1)}; }},
        {"the campaign", FEHelper::Host_Campaign, [](FEHelper::HostSources&) {}},
        {"an unknown kind", 3, [](FEHelper::HostSources&) {}},
    };
    for (const Case& c : cases)
    {
        // Changed on a copy, so that a cleared list or a null game info does not carry over into
        // the next case.
        FEHelper::HostSources sources = m_sources;
        c.change(sources);
        EXPECT_FALSE(FEHelper::HostGame(c.kind, sources)) << c.name;
        EXPECT_EQ(NetworkMatchSetup::Instance(), nullptr) << c.name;
        // A refusal must also leave the game info alone: its type is still the 0 it had before any
        // hosting.
        EXPECT_EQ(m_info.GetGameType(), 0u) << c.name;
    }
}

TEST_F(HostGameTest, ASecondHostIsRefusedAndKeepsTheFirst)
{
    ASSERT_TRUE(FEHelper::HostGame(FEHelper::Host_Private, m_sources));
    const NetworkMatchSetup* first = NetworkMatchSetup::Instance();
    // Seed and map are both compared after the refusal. The second attempt asks for mp_quad, so
    // game info overwritten before the refusal would show up as a changed map.
    const uint32_t seed = m_info.GetRandomSeed();
    FEHelper::HostSources again = m_sources;
    again.port = testsupport::FreeUdpPort();
    again.lastPlayedMap = "mp_quad";
    EXPECT_FALSE(FEHelper::HostGame(FEHelper::Host_Private, again));
    EXPECT_EQ(NetworkMatchSetup::Instance(), first);
    EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "ember_crossing");
    EXPECT_EQ(m_info.GetRandomSeed(), seed);
}

// Follows the player list through its three states: refused with no match, refused while the host
// has no seat, then a single row once the host is seated.
TEST_F(HostGameTest, TheHostAloneIsListedWithTheFirstRaceOnTeamZero)
{
    std::vector<FEHelper::HostedPlayer> players;
    std::string error;
    EXPECT_FALSE(FEHelper::GetHostedPlayers(players, &error));  // nothing hosted
    ASSERT_TRUE(FEHelper::HostGame(FEHelper::Host_Private, m_sources));
    ASSERT_NE(NetworkMatchSetup::Instance(), nullptr);
    // The set-up hears the host's result as the program's does.
    m_network.machine.ads.SetEventSink(
        [](const Net::Event& event)
        {
            // The instance is looked up at each event and not captured, because the set-up may
            // have been removed while the sink is still registered.
            if (NetworkMatchSetup* current = NetworkMatchSetup::Instance())
            {
                current->OnAdvertisement(event);
            }
        });
    EXPECT_FALSE(FEHelper::GetHostedPlayers(players, &error));  // not seated yet
    // Stepped until the host is seated and its slot has its team.
    for (int step = 0; step < 50 && (!FEHelper::GetHostedPlayers(players, &error) ||
                                     players.empty() || players[0].team == 255);
         ++step)
    {
        // The network steps before the set-up, so what it delivers can be acted on in the same
        // round. The limit of 50 rounds makes a host who is never seated fail the assertion below
        // instead of looping forever; team 255 counts as not yet assigned.
        m_network.machine.Step();
        NetworkMatchSetup::Step();
    }
    ASSERT_TRUE(FEHelper::GetHostedPlayers(players, &error)) << error;
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, u"user1");  // the account's persona
    // Race 3 is the first one the fixture added to the mod, and nobody has chosen another.
    EXPECT_EQ(players[0].raceId, 3);
    EXPECT_EQ(players[0].raceName, "ordovar");
    EXPECT_EQ(players[0].team, 0);
    EXPECT_TRUE(players[0].local);
}

// The physical count decides first: 4 and 8 give class 3, while 2 and 3 give class 2, even with 6
// logical processors. Below two physical, more than one logical processor gives 1, as in 1 and 2
// or 0 and 4; otherwise the class is 0.
TEST(FEHelperProcessorClass, ByPhysicalThenLogicalCount)
{
    struct Case
    {
        int32_t physical, logical, expected;
    };
    const Case cases[] = {{8, 16, 3}, {4, 4, 3}, {3, 6, 2}, {2, 2, 2},
                          {1, 2, 1},  {1, 1, 0}, {0, 4, 1}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(FEHelper::ProcessorClass(c.physical, c.logical), c.expected)
            << c.physical << " " << c.logical;
    }
}

TEST(FEHelperMarkVideoSeen, EachNameIsListedOnceWhateverItsCase)
{
    // Declared before the profile, so the folder is removed only after the profile that was given
    // a file in it is destroyed.
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    // A missing profile and an empty name are both refused, and neither adds to the count: the
    // first real name below still brings it to 1.
    EXPECT_FALSE(FEHelper::MarkVideoSeen(nullptr, "movies:a.lua"));
    EXPECT_FALSE(FEHelper::MarkVideoSeen(&profile, ""));
    struct Step
    {
        const char* name;
        bool added;
        float count;
    };
    const Step steps[] = {{"movies:credits_intro.lua", true, 1.0f},
                          {"MOVIES:Credits_Intro.lua", false, 1.0f},
                          {"movies:startup.lua", true, 2.0f}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(FEHelper::MarkVideoSeen(&profile, step.name), step.added) << step.name;
        // The default of -1 tells a count that was never written from one that was stored.
        EXPECT_EQ(profile.GetFloat("seen_videos", "num_seen", -1.0f), step.count) << step.name;
    }
    std::string name;
    // The second distinct name sits under 01, so the repeat in other letter case used up no
    // number.
    ASSERT_TRUE(profile.GetString("seen_videos", "video_01", name));
    EXPECT_EQ(name, "movies:startup.lua");
}
}  // namespace

namespace
{
// A front-end message-box manager that names its boxes "box<n>" and keeps no movie.
class AnsweringBoxes : public MessageBoxManager
{
public:
    // Registers itself as the global front end for its own lifetime. The destructor sets null and
    // does not restore an earlier manager, so only one of these may be alive at a time.
    AnsweringBoxes() { MessageBoxManager::SetFrontEnd(this); }
    ~AnsweringBoxes() override { MessageBoxManager::SetFrontEnd(nullptr); }
    // Stands in for the movie: a create call is answered with the next name, starting at "box0",
    // and other calls simply succeed. The tests pass that name back when they press a button.
    bool Invoke(const char* function, GFxValue* result, const GFxValue*, uint32_t) override
    {
        if (std::string(function) == "Receive_CreateMessageBox" && result != nullptr)
        {
            // Kept in a member so that the characters handed to MakeString outlive this call.
            m_name = "box" + std::to_string(m_created++);
            *result = GFxValue::MakeString(m_name.c_str());
        }
        return true;
    }
    // Nothing needs to be registered, because the tests call the button handlers directly.
    void RegisterCallback(const char*, EventDelegate) override {}

private:
    std::string m_name;
    int32_t m_created = 0;
};

struct LeaveCounter
{
    int left = 0;
    void Leave() { ++left; }
};

// Zero or one player leaves at once and no box is made. With two or more a box opens and the
// delegate waits: for 2 players the count is still 0 until OnButton1 brings it to 1, while
// OnButton2 leaves it at 0.
TEST(FEHelperConfirmLeaveLobby, OnePlayerLeavesAtOnceOthersAreAskedFirst)
{
    struct Case
    {
        size_t players;
        const char* answer;  // the button event, or "" for none
        bool leftAtOnce;
        int leftAfter;
    };
    const Case cases[] = {
        {1, "", true, 1},           {0, "", true, 1},           {2, "", false, 0},
        {2, "OnButton1", false, 1}, {8, "OnButton2", false, 0},
    };
    for (const Case& c : cases)
    {
        AnsweringBoxes boxes;
        LeaveCounter counter;
        EXPECT_EQ(FEHelper::ConfirmLeaveLobby(
                      c.players, FEHelper::LeaveDelegate(&counter, &LeaveCounter::Leave)),
                  c.leftAtOnce)
            << c.players;
        EXPECT_EQ(boxes.GetBoxCount(), c.leftAtOnce ? 0u : 1u);
        if (std::string(c.answer) == "OnButton1")
        {
            // Each case builds a new manager whose numbering restarts, so the only open box is
            // "box0".
            boxes.OnButton1("box0");
        }
        else if (std::string(c.answer) == "OnButton2")
        {
            boxes.OnButton2("box0");
        }
        EXPECT_EQ(counter.left, c.leftAfter) << c.players << " " << c.answer;
    }
}

TEST_F(HostGameTest, TheWaitBoxClosesOnceTheMatchIsUp)
{
    AnsweringBoxes boxes;
    ASSERT_TRUE(FEHelper::HostGame(FEHelper::Host_Public, m_sources));
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    // The box is still open when HostGame returns; it goes only when the manager polls the monitor
    // attached to it.
    boxes.PollStateMonitors();
    EXPECT_EQ(boxes.GetBoxCount(), 0u);
    // A refused host shows the box too; its monitor closes it alike.
    EXPECT_FALSE(FEHelper::HostGame(FEHelper::Host_Public, m_sources));
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    boxes.PollStateMonitors();
    EXPECT_EQ(boxes.GetBoxCount(), 0u);
}

TEST(FEHelperCampaignSave, TheNoFurtherSaveAnswerEndsTheCampaignManager)
{
    // Both answers must end the campaign, and since each round does end it, the manager is created
    // anew every time.
    for (const int32_t answer : {1, 2})
    {
        CampaignManager::Create();
        ASSERT_TRUE(CampaignManager::Exists());
        FEHelper::OnNoCampaignSaveClosed(0, answer);
        EXPECT_FALSE(CampaignManager::Exists()) << answer;
    }
}
struct NameAnswer
{
    int32_t calls = 0;
    void OnName(int32_t, const LocString&) { ++calls; }
};

// The result says what was shown: 1 the message box, 2 the input box, 0 nothing. Reasons 0 and 1
// open the input box with different texts, reasons 2 and -1 open nothing, and neither does a call
// made while another input request is open.
TEST(FEHelperSchemeName, TheBoxOrTheInputBoxWhateverIsDue)
{
    struct Case
    {
        bool canSave;
        int32_t reason;
        bool inputOpen;
        int32_t shown;
        const char* text;  // of the input box's text argument, as its id
    };
    const Case cases[] = {
        {false, 0, false, 1, ""}, {true, 0, false, 2, "9110077"}, {true, 1, false, 2, "9110560"},
        {true, 0, true, 0, ""},   {true, 2, false, 0, ""},        {true, -1, false, 0, ""},
    };
    for (const Case& c : cases)
    {
        AnsweringBoxes boxes;
        GFxPtr<RecordingMovieDef> definition(
            GFxNew<RecordingMovieDef>("input_box.uid", 400.0f, 200.0f));
        GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
        InputBoxManager inputs(view.Get(), nullptr);
        NameAnswer answer;
        if (c.inputOpen)
        {
            // Occupies the input box with an unrelated request, so the call under test finds it
            // busy.
            inputs.Show(LocString(u"other"), LocString(u""), 8,
                        InputBoxManager::ResultDelegate(&answer, &NameAnswer::OnName));
        }
        // Taken before the call because the busy case already has one request waiting; only the
        // difference shows whether another was added.
        const size_t pending = inputs.GetPendingCount();
        EXPECT_EQ(
            FEHelper::ShowSchemeNameBox(
                c.canSave, c.reason, InputBoxManager::ResultDelegate(&answer, &NameAnswer::OnName),
                &inputs, &boxes),
            c.shown)
            << c.canSave << " " << c.reason;
        EXPECT_EQ(boxes.GetBoxCount(), c.shown == 1 ? 1u : 0u);
        EXPECT_EQ(inputs.GetPendingCount(), pending + (c.shown == 2 ? 1u : 0u));
        if (c.shown == 2)
        {
            const auto* args =
                static_cast<RecordingMovieView&>(*view).LastInvokeArgs("Receive_PopulateInputBox");
            ASSERT_NE(args, nullptr);
            // The movie's arguments go by position: 1 is the text and 2 the length limit. The text
            // is compared through the localizer by its id, so the test does not depend on the
            // wording.
            EXPECT_EQ((*args)[2].GetNumber(), FEHelper::kSchemeNameLimit);
            EXPECT_EQ(Localizer::GetString(static_cast<uint32_t>(std::stoul(c.text))).GetText(),
                      (*args)[1].GetStringW());
        }
    }
}

TEST(FEHelperHardwareWarning, TheClosedBoxLeavesTheList)
{
    std::vector<int32_t> open = {4, 7, 9};
    FEHelper::OnHardwareWarningClosed(open, 7);
    EXPECT_EQ(open, (std::vector<int32_t>{4, 9}));
    // Closing an id that is no longer listed changes nothing, so a repeated close is harmless to
    // the other entries.
    FEHelper::OnHardwareWarningClosed(open, 7);
    EXPECT_EQ(open, (std::vector<int32_t>{4, 9}));
}
}  // namespace

namespace
{
// A platform whose voice takes every talker and mutes user 42 itself.
class MutingVoiceService final : public Net::VoiceService
{
public:
    bool RegisterTalker(uint64_t userId) override
    {
        talkers.push_back(userId);
        return true;
    }
    // Returns true only if the user was listed; std::erase removes every equal entry, so a talker
    // registered twice goes in one call.
    bool UnregisterTalker(uint64_t userId) override { return std::erase(talkers, userId) != 0; }
    void GetTalkers(std::vector<uint64_t>& out) override { out = talkers; }
    bool IsSystemMuted(uint64_t userId) override { return userId == 42; }
    std::vector<uint64_t> talkers;
};

class MutingServiceSet final : public Net::BaseServiceSet
{
public:
    MutingServiceSet() { SetVoiceService(new MutingVoiceService()); }
    // A static function without arguments, so that its address can be set as the platform's
    // service factory.
    static Net::ServiceInterface* Create() { return new MutingServiceSet(); }
};
}  // namespace

// The chat filter hides exactly the users the platform's voice holds muted, and nobody without
// a network manager.
TEST(FEHelperChatFilter, HidesMutedUsersOnly)
{
    // Asked before a network manager exists: even user 42, hidden further down, is not hidden
    // here.
    EXPECT_FALSE(FEHelper::ShouldHideChatFrom(42, true));
    // The factory is global, so it is set just around Create and cleared right after, which keeps
    // this service set out of later tests.
    Net::SetPlatformServiceSetFactory(&MutingServiceSet::Create);
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    Net::SetPlatformServiceSetFactory(nullptr);
    auto* voice = static_cast<Net::VoiceInternal*>(Net::NetworkManager::Get()->GetVoiceInterface());
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(voice->RegisterRemoteTalker(42));
    ASSERT_TRUE(voice->RegisterRemoteTalker(45));
    // An opponent's voice muted for the match keeps his text in the chat.
    voice->SetMuted(45, Net::VoiceInterface::kTeamMute, true);
    struct Case
    {
        uint64_t userId;
        bool hidden;
    };
    // User 42 is muted by the platform and hidden. Users 43 and 44 were never registered as
    // talkers and stay visible, as does 45, whose mute is only the team one.
    for (const Case& c : {Case{42, true}, Case{43, false}, Case{44, false}, Case{45, false}})
    {
        // Both values of the second argument are tried, and the answer must not depend on it.
        EXPECT_EQ(FEHelper::ShouldHideChatFrom(c.userId, true), c.hidden) << c.userId;
        EXPECT_EQ(FEHelper::ShouldHideChatFrom(c.userId, false), c.hidden) << c.userId;
    }
    // Removes the global manager, so that tests run after this one start without a network.
    Net::NetworkManager::Destroy();
}

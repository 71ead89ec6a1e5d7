// The squad tabs: the mode's layout, the entry lists and their order, who gets a tab, the
// presses (selection, targeting, revive), minion tabs, and what a tab shows: campaign pips,
// health, suppression, the consumables trains, the level and the voice states.
#include "game/gamemodui/bindings/bindingsquadtabs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/squadtabspanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// AddSquad derives the relationship from these ids: kEnemyPlayer gives 1, the other two give 2.
// The simulation tests further down pass kLocal as the owner of the squads they spawn.
constexpr uint32_t kLocal = 1;
constexpr uint32_t kAllyPlayer = 2;
constexpr uint32_t kEnemyPlayer = 3;

// One squad as the environment reports it. A test keeps the reference AddSquad returns and edits
// `info` between frames; DescribeSquad copies the current values out on each call, so an edit
// needs no further step to take effect.
struct FakeSquad
{
    uint32_t owner = kLocal;
    int32_t relationship = 2;
    SquadTabSquadInfo info;
};

// The world, selection and clock of the tests; it records what the binding asks it to do.
class FakeEnvironment : public SquadTabsEnvironment
{
public:
    // The default 4 gives the multiplayer layout, which is why tests that leave it alone look for
    // clips under "/mp_tab00". The layout is chosen at the bind, so a test wanting another one
    // sets this before its first Frame.
    uint32_t gameType = 4;
    bool armyBuilder = false;
    bool networkCampaign = false;
    bool pushToTalk = false;
    // The clock moves only when a test assigns it, so the millisecond limits of the consumables
    // trains can be hit exactly.
    uint32_t now = 1000;
    std::set<int32_t> keysDown;
    // A std::map keeps references to its elements valid when others are inserted, so a FakeSquad&
    // from AddSquad survives later AddSquad calls.
    std::map<uint32_t, FakeSquad> squads;
    // The selection methods below only log what was asked and leave this set alone, so a press
    // never feeds back into IsSquadSelected.
    std::set<uint32_t> selected;
    ResourceAmount resources;
    std::vector<SquadTabVoicePlayer> voicePlayers;
    // Requests in the order they were made, as "verb id". Tests compare the whole vector, so an
    // extra, repeated or reordered request fails as surely as an absent one. Tests that check
    // several steps clear it before each one.
    std::vector<std::string> calls;

    // Registers a squad that is ready to show: it has a picture and health of 50 out of 100, so a
    // bar reads 0.5 unless the test changes the values. Calling it again for the same id resets
    // only the fields set here.
    FakeSquad& AddSquad(uint32_t id, uint32_t owner = kLocal)
    {
        FakeSquad& squad = squads[id];
        squad.owner = owner;
        squad.relationship = owner == kEnemyPlayer ? 1 : 2;
        squad.info.ownerId = owner;
        // The picture path must not be empty, because a tab whose squad has none is kept hidden.
        squad.info.portraitPath = "DATA:UI/textures/neutral/squad_tabs/s" + std::to_string(id);
        squad.info.healthKnown = true;
        squad.info.healthCurrent = 50.0f;
        squad.info.healthMax = 100.0f;
        return squad;
    }

    uint32_t GetGameType() const override { return gameType; }
    bool IsArmyBuilderEnabled() const override { return armyBuilder; }
    bool IsNetworkCampaign() const override { return networkCampaign; }
    bool IsPlaying(const BindingUpdateContext&) const override { return true; }
    uint32_t GetLocalPlayerId() const override { return kLocal; }
    uint32_t GetTimeMilliseconds() const override { return now; }
    bool IsKeyDown(int32_t keyCode) const override { return keysDown.count(keyCode) != 0; }
    bool IsPushToTalk() const override { return pushToTalk; }
    bool HasTrackedHQ() const override { return true; }
    bool SquadExists(uint32_t id) const override { return squads.count(id) != 0; }
    // at() throws for an id that was never added, here and in GetRelationshipToLocal, so a binding
    // that asks about a listed squad which does not exist fails the test. It has to find out
    // whether the squad exists first.
    uint32_t GetSquadOwner(uint32_t id) const override { return squads.at(id).owner; }
    int32_t GetRelationshipToLocal(uint32_t id) const override
    {
        return squads.at(id).relationship;
    }
    // The mode is ignored: these tests get the same description in every layout. How the mode
    // changes the pictures is checked against the default environment at the end.
    bool DescribeSquad(uint32_t id, SquadTabMode, SquadTabSquadInfo& out) override
    {
        auto found = squads.find(id);
        if (found == squads.end())
        {
            return false;
        }
        out = found->second.info;
        return true;
    }
    bool IsSquadSelected(uint32_t id) const override { return selected.count(id) != 0; }
    bool GetPickOf(uint32_t id, Math::Vector3f& position, UIEntity*& first) override
    {
        if (squads.count(id) == 0)
        {
            return false;
        }
        // The squad id becomes the x coordinate, so a test can tell from the pick alone which
        // squad it came from: squad 10 gives (10, 0, 2).
        position = {static_cast<float>(id), 0.0f, 2.0f};
        first = nullptr;
        return true;
    }
    bool SelectHoldOf(uint32_t) override { return false; }
    void ToggleSquadInSelection(uint32_t id) override
    {
        calls.push_back("toggle " + std::to_string(id));
    }
    void SelectSquadOnly(uint32_t id) override { calls.push_back("only " + std::to_string(id)); }
    void CentreOnSelection() override { calls.push_back("centre selection"); }
    void CentreOnSquad(uint32_t id) override { calls.push_back("centre " + std::to_string(id)); }
    ResourceAmount GetLocalResources(const BindingUpdateContext&) const override
    {
        return resources;
    }
    void SubmitRevive(const BindingUpdateContext&, uint32_t id) override
    {
        calls.push_back("revive " + std::to_string(id));
    }
    // The id here is that of the error message and not of a squad, as the entries "error 9109821"
    // in the revive test show.
    void ShowResourceError(uint32_t id) override { calls.push_back("error " + std::to_string(id)); }
    std::vector<SquadTabVoicePlayer> GetVoicePlayers() const override { return voicePlayers; }
    void RunVoiceButtonAction(uint32_t id) override
    {
        calls.push_back("voice " + std::to_string(id));
    }
    // Tooltips are not logged, so they cannot disturb the exact comparisons of `calls`.
    void SetVoiceButtonTooltip(SFButton*, int32_t, bool) override {}
    std::u16string GetPartyMemberName(int32_t) const override { return u"Ada"; }
};

// A binding that only targets.
class TargetingBinding : public Binding
{
public:
    using Binding::Binding;
};

// Runs the binding against a recording movie and the fake environment. A test changes m_env, calls
// Frame, then checks the widgets for the binding's own state and the view's journal for what was
// sent to the movie. The journal keeps everything since the start, so tests read the last entry,
// or clear it, when they want one frame only.
class BindingSquadTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager has to exist before the panel can be added to it, and the request queue is
        // run before the binding is made so that the panel is in place by the first frame.
        SFMovieManager::Create();
        m_panel = new SquadTabsPanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, SquadTabsPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto environment = std::make_unique<FakeEnvironment>();
        // The raw pointer is taken before the move, since the unique_ptr is null afterwards. The
        // binding owns the environment from then on, so m_env is valid only as long as the binding
        // is.
        m_env = environment.get();
        m_binding = new BindingSquadTabs(&m_host, std::move(environment));
        m_host.AddBinding(m_binding);
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        // The panel's movie id sits in a slot outside the fixture, so it is cleared here to keep
        // one test's id from reaching the next.
        ClearPanelMovieID(SquadTabsPanel::kPanelSlot);
    }

    // The downcast holds because m_view is created by a RecordingMovieDef.
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    // One host update. The context carries only null pointers, so whatever the binding learns
    // about the game in these tests has to come from m_env.
    void Frame() { m_host.Update(m_context); }
    // The squad ids of the first `count` tabs from the top; a tab without a squad contributes 0.
    // Expectations often ask for one tab more than is filled, to show that nothing follows the
    // last squad.
    std::vector<uint32_t> TabSquads(int count = 9) const
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < count; ++i)
        {
            ids.push_back(m_binding->GetTab(i).squadId);
        }
        return ids;
    }
    // Calls of `method` with the clip, after the path.
    std::vector<std::vector<GFxStoredValue>> ClipCalls(const char* method, const std::string& clip)
    {
        std::vector<std::vector<GFxStoredValue>> calls;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The emptiness and type checks come before GetString because the journal also
                // holds calls without arguments and calls whose first argument is a bool or a
                // number, such as "Suppressed".
                if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                    !entry.args.empty() && entry.args[0].GetType() == GFxValue::String &&
                    entry.args[0].GetString() == clip)
                {
                    // The path is dropped, so index 0 is the first real argument: a width call
                    // recorded as (path, 66) comes back as {66}.
                    calls.emplace_back(entry.args.begin() + 1, entry.args.end());
                }
            });
        return calls;
    }
    // The labels played on a clip, oldest first.
    std::vector<std::string> Labels(const std::string& clip)
    {
        std::vector<std::string> labels;
        for (const auto& args : ClipCalls("Receive_SetFrame", clip))
        {
            // Receive_SetFrame is sent with either a label or a frame number. Numbers, such as the
            // revival's progress, are skipped here and read through ClipCalls instead.
            if (!args.empty() && args[0].GetType() == GFxValue::String)
            {
                labels.push_back(args[0].GetString());
            }
        }
        return labels;
    }
    void Press(SFWidget* widget)
    {
        // An ASSERT inside a helper leaves only the helper, so after a null widget the calling
        // test records the failure and carries on with its next line.
        ASSERT_NE(widget, nullptr);
        // The empty argument is what marks a press as coming from the movie; the selection test
        // shows that a press with "7" is ignored.
        widget->OnPress("");
    }

    // Declared before m_view because members are initialised in declaration order and the view is
    // created from this definition.
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("squad_tabs.uid", 300.0f, 1200.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    SquadTabsPanel* m_panel = nullptr;
    BindingHost m_host{nullptr, nullptr};
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FakeEnvironment* m_env = nullptr;
    BindingSquadTabs* m_binding = nullptr;
};

TEST_F(BindingSquadTabsTest, TheGameTypeChoosesTheLayoutAtEachBind)
{
    struct Case
    {
        uint32_t gameType;
        bool armyBuilder;
        SquadTabMode mode;
        const char* prefix;
        int tabs;
    };
    // One binding goes through all rows, so each row also checks that nothing of the former layout
    // is left. Army builder is the only row that needs its flag as well as its game type.
    const Case cases[] = {
        {2, false, SquadTabMode::Campaign, "/tab", 7},
        {8, true, SquadTabMode::ArmyBuilder, "/ab_tab", 9},
        {4, false, SquadTabMode::Multiplayer, "/mp_tab", 9},
        {128, false, SquadTabMode::Multiplayer, "/mp_tab", 9},
        {64, false, SquadTabMode::Bastion, "/bastion_tab", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prefix);
        m_env->gameType = c.gameType;
        m_env->armyBuilder = c.armyBuilder;
        m_binding->Bind();
        EXPECT_EQ(m_binding->GetMode(), c.mode);
        EXPECT_EQ(m_binding->GetTabCount(), c.tabs);
        // All nine slots are asked for in every layout. Those past the layout's count must have a
        // null root: Bastion fills slots 0 to 2 and leaves 3 to 8 empty.
        for (int i = 0; i < 9; ++i)
        {
            const SFWidget* root = m_binding->GetTab(i).root;
            EXPECT_EQ(root != nullptr, i < c.tabs) << i;
            if (root != nullptr)
            {
                char path[32];
                // The index is padded to two digits, so slot 3 of the campaign layout is "/tab03".
                std::snprintf(path, sizeof(path), "%s%02d", c.prefix, i);
                EXPECT_EQ(root->GetClipPath(), path);
            }
        }
        EXPECT_EQ(m_binding->GetMinionTab(0, 2) != nullptr, c.mode == SquadTabMode::Bastion);
        // Unbinding has to drop the widget pointers, those of the minion tabs included, or the
        // next row would find roots from this one.
        m_binding->Unbind();
        EXPECT_EQ(m_binding->GetTab(0).root, nullptr);
        EXPECT_EQ(m_binding->GetMinionTab(0, 2), nullptr);
    }
}

TEST_F(BindingSquadTabsTest, TabsFollowTheOrderNonNegativeFirstAndKeepTheOrderOfAddition)
{
    struct Case
    {
        std::vector<std::pair<uint32_t, int32_t>> added;
        std::vector<uint32_t> shown;
    };
    // In the first row the orders 5, -1, 0, -3 come out as 0, 5 and then -3, -1: each group
    // ascends by itself, and the negative group follows. The third row has negative orders only,
    // where -5 still precedes -2 and the two equal ones stay as added.
    const Case cases[] = {
        {{{10, 5}, {11, -1}, {12, 0}, {13, -3}}, {12, 10, 13, 11}},
        {{{10, 2}, {11, 2}, {12, 1}, {13, 2}}, {12, 10, 11, 13}},
        {{{10, -2}, {11, -2}, {12, -5}}, {12, 10, 11}},
    };
    for (const Case& c : cases)
    {
        SquadTabEntryList entries;
        for (const auto& [id, order] : c.added)
        {
            entries.push_back({id, order, 0});
        }
        SortSquadTabEntries(entries);
        std::vector<uint32_t> sorted;
        for (const SquadTabEntry& entry : entries)
        {
            sorted.push_back(entry.squadId);
        }
        EXPECT_EQ(sorted, c.shown);
    }
    // Through the tabs.
    for (const uint32_t id : {10u, 11u, 12u, 13u})
    {
        m_env->AddSquad(id);
    }
    // The same orders as the first row above, now sorted by the binding during the frame. The
    // fifth tab is read to show that it stays empty.
    m_binding->AddSquadTab(10, 5);
    m_binding->AddSquadTab(11, -1);
    m_binding->AddSquadTab(12, 0);
    m_binding->AddSquadTab(13, -3);
    Frame();
    EXPECT_EQ(TabSquads(5), (std::vector<uint32_t>{12, 10, 13, 11, 0}));
    // Longer lists than the inline room sort alike.
    SquadTabEntryList many;
    for (uint32_t i = 0; i < 20; ++i)
    {
        // The orders cycle through -1, 0, 1. Of the 20 entries 7 get order 0, 6 get order 1 and 7
        // get order -1, so after sorting they occupy positions 0 to 6, 7 to 12 and 13 to 19.
        many.push_back({100 + i, static_cast<int32_t>(i % 3) - 1, 0});
    }
    SortSquadTabEntries(many);
    EXPECT_EQ(many[0].squadId, 101u);   // order 0, the first added
    EXPECT_EQ(many[6].squadId, 119u);   // order 0, the last added
    EXPECT_EQ(many[7].squadId, 102u);   // order 1
    EXPECT_EQ(many[13].squadId, 100u);  // order -1 last
}

TEST_F(BindingSquadTabsTest, ReAddingMovesASquadToTheEndAndRemovingAnUnlistedOneChangesNothing)
{
    for (const uint32_t id : {10u, 11u, 12u})
    {
        m_env->AddSquad(id);
    }
    m_binding->AddSquadTab(10, 0);
    m_binding->AddSquadTab(11, 0);
    m_binding->AddSquadTab(12, 0);
    // Squad 10 is already listed. Its old entry goes and a new one is appended, so among equal
    // orders it drops from first to last instead of appearing twice.
    m_binding->AddSquadTab(10, 0);
    Frame();
    EXPECT_EQ(TabSquads(3), (std::vector<uint32_t>{11, 12, 10}));
    m_binding->AddSquadTab(11, 7);  // a new order with the move
    m_binding->RemoveSquadTab(99);
    m_binding->AddSquadTab(0, 3);  // the invalid id is never listed
    Frame();
    EXPECT_EQ(TabSquads(4), (std::vector<uint32_t>{12, 10, 11, 0}));
    // Three entries remain: the re-added squads made no duplicates, and neither 99 nor 0 left a
    // trace.
    ASSERT_EQ(m_binding->GetSquadEntries().size(), 3u);
    EXPECT_EQ(m_binding->GetSquadEntries()[2].order, 7);
    m_binding->RemoveSquadTab(12);
    Frame();
    EXPECT_EQ(TabSquads(3), (std::vector<uint32_t>{10, 11, 0}));
}

TEST_F(BindingSquadTabsTest, AlliesFollowOwnSquadsOnlyInNetworkCampaignsAndBastion)
{
    m_env->AddSquad(20, kAllyPlayer);
    m_env->AddSquad(21, kEnemyPlayer);
    m_env->AddSquad(10, kLocal);
    m_env->AddSquad(11, kLocal);
    // The ally and the enemy are listed before the local squads, all with order 0, so an ally
    // shown last is there because of its group and not because of when it was added. Squad 99 was
    // never created and has to be passed over without its owner being asked for.
    for (const uint32_t id : {20u, 21u, 10u, 11u, 99u})
    {
        m_binding->AddSquadTab(id, 0);
    }
    struct Case
    {
        uint32_t gameType;
        bool network;
        std::vector<uint32_t> tabs;
        int own, allies;
    };
    const Case cases[] = {
        {4, false, {10, 11, 0, 0}, 2, 0},    // skirmish: only the local player's
        {128, false, {10, 11, 0, 0}, 2, 0},  // free-for-all
        {2, false, {10, 11, 0, 0}, 2, 0},    // a campaign played alone
        {2, true, {10, 11, 20, 0}, 2, 1},    // a network campaign: the ally after
        {32, false, {10, 11, 20, 0}, 2, 1},  // Bastion
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gameType << (c.network ? " network" : ""));
        m_env->gameType = c.gameType;
        m_env->networkCampaign = c.network;
        // The binding is bound and updated directly, without the host, so that each row gets its
        // own bind. The tab entries were added once before the loop, which means they have to
        // outlive every Unbind.
        m_binding->Bind();
        m_binding->Update(m_context);
        EXPECT_EQ(TabSquads(4), c.tabs);
        EXPECT_EQ(m_binding->GetOwnSquadCount(), c.own);
        EXPECT_EQ(m_binding->GetAllySquadCount(), c.allies);
        m_binding->Unbind();
    }
}

// A plain press on an unselected tab selects the squad alone without the camera; a plain press
// on a selected tab also centres the camera; a modifier toggles the squad in the selection.
TEST_F(BindingSquadTabsTest, PressesSelectToggleOrCentre)
{
    m_env->AddSquad(10);
    m_env->AddSquad(11);
    m_binding->AddSquadTab(10, 0);
    m_binding->AddSquadTab(11, 1);
    Frame();
    // The tabs get their squads during the frame above, so a press makes sense only after it. The
    // steps then share these two buttons.
    SFButton* first = m_binding->GetTab(0).tabButton;
    SFButton* second = m_binding->GetTab(1).tabButton;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    struct Step
    {
        SFButton* button;
        int32_t key;  // 0: none
        std::vector<std::string> calls;
        bool toggled;
    };
    // No frame runs between the steps and the fake selection stays empty, so the second press
    // differs from the first only through what the first one left on the button. Both modifier
    // codes toggle: the third step switches the second button on and the fourth switches it off
    // again. When the camera moves, its request precedes the selection.
    const Step steps[] = {
        {first, 0, {"only 10"}, true},
        {first, 0, {"centre selection", "only 10"}, true},
        {second, 133, {"toggle 11"}, true},
        {second, 132, {"toggle 11"}, false},
    };
    for (const Step& step : steps)
    {
        m_env->calls.clear();
        // Keys are cleared for each step, or a modifier from one step would still be held in the
        // next.
        m_env->keysDown.clear();
        if (step.key != 0)
        {
            m_env->keysDown.insert(step.key);
        }
        Press(step.button);
        EXPECT_EQ(m_env->calls, step.calls);
        EXPECT_EQ(step.button->IsToggledOn(), step.toggled);
    }
    // A press carrying an argument of its own is not the movie's and does nothing.
    m_env->calls.clear();
    m_env->keysDown.clear();
    first->OnPress("7");
    EXPECT_TRUE(m_env->calls.empty());
}

TEST_F(BindingSquadTabsTest, WhileAnAbilityTargetsAPressPicksTheSquadAndKeepsTheSelection)
{
    // The host is given the targeting binding twice: AddBinding registers it, and
    // SetTargetingBinding later marks it as the one that is targeting.
    auto* targeting = new TargetingBinding(&m_host);
    m_host.AddBinding(targeting);
    m_env->AddSquad(10);
    m_binding->AddSquadTab(10, 0);
    Frame();
    // Targeting starts after the frame, once tab 0 holds squad 10; from here on a press gives a
    // pick instead of a selection.
    m_host.SetTargetingBinding(targeting);
    Press(m_binding->GetTab(0).tabButton);
    EXPECT_TRUE(m_env->calls.empty());
    EXPECT_FALSE(m_binding->GetTab(0).tabButton->IsToggledOn());
    const BindingPick& pick = m_host.GetPick();
    EXPECT_EQ(pick.consumed, 0);
    EXPECT_EQ(pick.hitFlag, 1);
    // The fake environment puts the squad's id in x, so 10 shows that the pick came from this
    // tab's squad.
    EXPECT_FLOAT_EQ(pick.position.x, 10.0f);
    EXPECT_FLOAT_EQ(pick.position.z, 2.0f);
}

TEST_F(BindingSquadTabsTest, TheReviveButtonBuysOnlyWhatThePlayerCanAfford)
{
    m_env->gameType = 4;
    FakeSquad& squad = m_env->AddSquad(10);
    squad.info.firstMemberHasHealth = true;
    m_binding->AddSquadTab(10, 0);
    Frame();
    SFButton* revive = m_binding->GetTab(0).reviveButton;
    ASSERT_NE(revive, nullptr);
    struct Case
    {
        ResourceAmount cost, available;
        std::vector<std::string> calls;
    };
    // The arguments follow the order requisition, power, popcap, grakka, which is how the rows
    // below are to be read.
    auto amount = [](float a, float b, float c, float d)
    {
        ResourceAmount r;
        r.requisition = a;
        r.power = b;
        r.popcap = c;
        r.grakka = d;
        return r;
    };
    // A cost equal to the stock is affordable, as 100 against 100 shows. The second row is short
    // of both requisition and power but reports requisition alone, so the first shortage found
    // decides the message and only one is shown.
    const Case cases[] = {
        {amount(100, 0, 0, 0), amount(100, 0, 0, 0), {"revive 10"}},
        {amount(101, 50, 0, 0), amount(100, 0, 0, 0), {"error 9109821"}},
        {amount(10, 50, 0, 0), amount(100, 0, 0, 0), {"error 9109822"}},
        {amount(10, 0, 5, 0), amount(100, 0, 0, 0), {}},  // too dear in resource 2: nothing
        {amount(10, 0, 0, 5), amount(100, 0, 0, 0), {"error 9109825"}},
    };
    for (const Case& c : cases)
    {
        m_env->calls.clear();
        // The cost changes without a frame in between, so the purchase has to ask the environment
        // for the current price and cannot rely on what the tab last showed.
        squad.info.reviveCost = c.cost;
        m_env->resources = c.available;
        Press(revive);
        // The purchase waits for the next frame's queued calls.
        EXPECT_TRUE(m_env->calls.empty());
        EXPECT_EQ(m_host.GetPendingCallCount(), 1u);
        // Runs the queued calls without a whole update. The press leaves exactly one call waiting,
        // so each row starts with an empty queue.
        m_host.ProcessPending(m_context);
        EXPECT_EQ(m_env->calls, c.calls);
    }
}

TEST_F(BindingSquadTabsTest, AMinionAddedBeforeItsParentHasATabIsLost)
{
    // Only the Bastion layout has minion tabs, so the game type has to be set before the first
    // frame.
    m_env->gameType = 32;
    m_env->AddSquad(10);
    m_env->AddSquad(50);
    m_binding->AddSquadTab(10, 0);
    m_binding->AddMinionTab(10, 50, 0);  // tab 0 holds no squad yet
    // AddSquadTab only lists the squad; the frame is what puts it into tab 0. The earlier
    // AddMinionTab found no tab for parent 10 and was dropped, not kept for later, so its entry
    // list is still empty here.
    Frame();
    EXPECT_EQ(m_binding->GetTab(0).squadId, 10u);
    EXPECT_TRUE(m_binding->GetMinionEntries(0).empty());
    ASSERT_NE(m_binding->GetMinionTab(0, 0), nullptr);
    EXPECT_EQ(m_binding->GetMinionTab(0, 0)->squadId, 0u);

    // The identical call now succeeds, because tab 0 holds the parent.
    m_binding->AddMinionTab(10, 50, 0);
    Frame();
    EXPECT_EQ(m_binding->GetMinionTab(0, 0)->squadId, 50u);
    EXPECT_TRUE(m_binding->GetMinionTab(0, 0)->root->IsVisible());
    // A minion press centres the camera on it.
    m_env->calls.clear();
    Press(m_binding->GetMinionTab(0, 0)->tabButton);
    EXPECT_EQ(m_env->calls, (std::vector<std::string>{"centre 50"}));
    // Its parent leaves the tabs: the minion goes with it.
    m_binding->RemoveSquadTab(10);
    // The minion entries hang on the parent's tab, so removing the parent alone is enough to clear
    // them and hide the minion's tab.
    Frame();
    EXPECT_TRUE(m_binding->GetMinionEntries(0).empty());
    EXPECT_FALSE(m_binding->GetMinionTab(0, 0)->root->IsVisible());
}

// A loadout of 4 with 3 living members: 3 pips, the last 2 alive; the bar is 3 pips shorter
// and shows the leader's health.
TEST_F(BindingSquadTabsTest, TheCampaignTabShowsManPipsAndTheLeadersHealth)
{
    m_env->gameType = 2;
    // The recording movie has no real clips, so the widths the layout measures are supplied here,
    // before the frame that reads them.
    Recording().SetAnswer("Receive_GetMovieClipWidth",
                          GFxStoredValue::String("/tab00/health_mc/healthbar_mc"),
                          GFxStoredValue::Number(90));
    Recording().SetAnswer("Receive_GetMovieClipWidth",
                          GFxStoredValue::String("/tab00/health_mc/man0"),
                          GFxStoredValue::Number(8));
    FakeSquad& squad = m_env->AddSquad(10);
    squad.info.loadoutLimit = 4;
    squad.info.memberCount = 3;
    squad.info.hasLeader = true;
    // AddSquad already gave the squad health of 50 out of 100, a bar of 0.5. The leader's 30 out
    // of 120 gives 0.25 and the number 30, so the two sources cannot be confused.
    squad.info.leaderHealth = 30.0f;
    squad.info.leaderMaxHealth = 120.0f;
    m_binding->AddSquadTab(10, 0);
    Frame();
    const SquadTabHealthWidgets& health = *m_binding->GetTab(0).health;
    // All nine pips are checked. The leader has none: a loadout of 4 leaves pips 0 to 2, and 3
    // living members leave 2 of them alive. Losses empty the row from the front, so pip 0 is the
    // dead one.
    for (int m = 0; m < 9; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(health.men[m]->IsVisible(), m < 3);
        if (m < 3)
        {
            EXPECT_EQ(health.alive[m]->IsVisible(), m >= 1);
        }
    }
    const auto widths = ClipCalls("Receive_SetMovieClipWidth", "/tab00/health_mc/healthbar_mc");
    ASSERT_FALSE(widths.empty());
    // The bar gives up the width of the pips shown, dead or alive: 90 - 3 * 8 = 66.
    EXPECT_DOUBLE_EQ(widths.back()[0].GetNumber(), 90.0 - 3 * 8.0);
    EXPECT_TRUE(health.healthBar->IsVisible());
    EXPECT_FLOAT_EQ(health.healthBar->GetProgress(), 0.25f);
    EXPECT_EQ(health.numbersText->GetText().GetText(), u"30");
    // Campaign tabs stand 125 apart below the top.
    const auto ys = ClipCalls("Receive_SetMovieClipY", "/tab00");
    ASSERT_FALSE(ys.empty());
    EXPECT_DOUBLE_EQ(ys.back()[0].GetNumber(), 65.0);
    // Without a leader the bar hides.
    squad.info.hasLeader = false;
    Frame();
    EXPECT_FALSE(health.healthBar->IsVisible());
}

TEST_F(BindingSquadTabsTest, NoMaximumHealthHidesTheBar)
{
    FakeSquad& squad = m_env->AddSquad(10);
    m_binding->AddSquadTab(10, 0);
    Frame();
    const SquadTabHealthWidgets& health = *m_binding->GetTab(0).health;
    EXPECT_TRUE(health.healthBar->IsVisible());
    EXPECT_FLOAT_EQ(health.healthBar->GetProgress(), 0.5f);
    // A current health of 50 remains, so it is the maximum of 0 alone that hides the bar; there is
    // no meaningful fraction to show.
    squad.info.healthMax = 0.0f;
    Frame();
    EXPECT_FALSE(health.healthBar->IsVisible());
    // A squad without a tab picture holds its tab hidden.
    squad.info.portraitPath.clear();
    Frame();
    // The squad keeps its place although nothing is drawn, so a hidden tab still counts as taken.
    EXPECT_EQ(m_binding->GetTab(0).squadId, 10u);
    EXPECT_FALSE(m_binding->GetTab(0).root->IsVisible());
}

// With allies in a network campaign the party headers frame the two groups of tabs; alone, the
// headers hide and the tabs stand 125 apart from the top.
TEST_F(BindingSquadTabsTest, TheCampaignLayoutPlacesHeadersAndTabs)
{
    m_env->gameType = 2;
    m_env->networkCampaign = true;
    for (const char* header : {"/self_header_mc", "/ally_header_mc"})
    {
        // Header heights are answered by the test because the tabs are placed below them; without
        // an answer the positions checked further down would not come out.
        Recording().SetAnswer("Receive_GetMovieClipHeight", GFxStoredValue::String(header),
                              GFxStoredValue::Number(24));
    }
    m_env->AddSquad(10);
    m_env->AddSquad(11);
    m_env->AddSquad(20, kAllyPlayer);
    for (const uint32_t id : {10u, 11u, 20u})
    {
        m_binding->AddSquadTab(id, 0);
    }
    auto lastY = [this](const char* clip)
    {
        const auto calls = ClipCalls("Receive_SetMovieClipY", clip);
        // The journal holds the positions of every frame, so the last one is the current one. -1
        // stands for a clip that was never placed and matches none of the expected positions.
        return calls.empty() ? -1.0 : calls.back()[0].GetNumber();
    };
    Frame();
    EXPECT_TRUE(m_panel->FindWidget("/self_header_mc")->IsVisible());
    EXPECT_TRUE(m_panel->FindWidget("/ally_header_mc")->IsVisible());
    // The header stands at 65 and is 24 high, so the first tab is at 89 and the second at 89 + 125
    // = 214. That group ends at 339; the ally header follows 36 lower at 375, and its tab at 375 +
    // 24 = 399.
    EXPECT_DOUBLE_EQ(lastY("/self_header_mc"), 65.0);
    EXPECT_DOUBLE_EQ(lastY("/tab00"), 89.0);
    EXPECT_DOUBLE_EQ(lastY("/tab01"), 214.0);
    EXPECT_DOUBLE_EQ(lastY("/ally_header_mc"), 375.0);
    EXPECT_DOUBLE_EQ(lastY("/tab02"), 399.0);

    // The last ally leaves, so both headers go, the local player's too, and the tabs move up by
    // the header's 24: from 89 to 65 and from 214 to 190.
    m_binding->RemoveSquadTab(20);
    Frame();
    EXPECT_FALSE(m_panel->FindWidget("/self_header_mc")->IsVisible());
    EXPECT_FALSE(m_panel->FindWidget("/ally_header_mc")->IsVisible());
    EXPECT_DOUBLE_EQ(lastY("/tab00"), 65.0);
    EXPECT_DOUBLE_EQ(lastY("/tab01"), 190.0);
}

// An unconscious squad opens its revive panel with the price and the revival's progress; the
// panel closes when the squad comes round.
TEST_F(BindingSquadTabsTest, TheRevivePanelOpensWhileTheSquadIsUnconscious)
{
    FakeSquad& squad = m_env->AddSquad(10);
    squad.info.firstMemberHasHealth = true;
    squad.info.revivable = true;
    squad.info.resurrectDepreciation = 0.25f;
    squad.info.reviveCost.requisition = 150.0f;
    m_binding->AddSquadTab(10, 0);
    Frame();
    // The reference stays good across frames, so the checks below see the tab's current state
    // through it.
    const SquadTab& tab = m_binding->GetTab(0);
    ASSERT_NE(tab.reviveSlider, nullptr);
    // The squad is marked revivable from the start, and that alone does not open the panel.
    EXPECT_FALSE(tab.reviveSlider->IsVisible());
    EXPECT_FALSE(tab.reviveOpen);

    squad.info.unconscious = true;
    Frame();
    EXPECT_TRUE(tab.reviveOpen);
    EXPECT_TRUE(tab.reviveSlider->IsVisible());
    // "closed" comes from the first frame and "opening" from the second; the labels are sent on a
    // change of state and not each frame.
    EXPECT_EQ(Labels("/mp_tab00/res_panel_slider"),
              (std::vector<std::string>{"closed", "opening"}));
    const auto frames =
        ClipCalls("Receive_SetFrame", "/mp_tab00/res_panel_slider/res_panel/progress");
    ASSERT_GE(frames.size(), 2u);
    EXPECT_DOUBLE_EQ(frames.front()[0].GetNumber(), 100.0);  // opened full
    // A depreciation of 0.25 leaves (1 - 0.25) * 100 = 75, sent after the full 100 that the
    // opening set.
    EXPECT_DOUBLE_EQ(frames.back()[0].GetNumber(), 75.0);
    EXPECT_EQ(tab.revivePriceText->GetText().GetText(), u"150");
    // The unconscious state went to the movie once.
    EXPECT_EQ(Recording().InvokeCount("Unconscious"), 1u);

    squad.info.unconscious = false;
    Frame();
    EXPECT_FALSE(tab.reviveOpen);
    EXPECT_FALSE(tab.reviveSlider->IsVisible());
    EXPECT_EQ(Labels("/mp_tab00/res_panel_slider").back(), "closed");
    EXPECT_EQ(Recording().InvokeCount("Unconscious"), 2u);
}

// Items 1 s apart fill cars 0 and 1 of train 0; 3 s after the second both depart; an item in
// the next 0.5 s goes to train 1; then train 0 accepts again.
TEST_F(BindingSquadTabsTest, ConsumablesTrainsCollectDepartAndAcceptAgain)
{
    m_env->AddSquad(10);
    m_binding->AddSquadTab(10, 0);
    Frame();
    const SquadTab& tab = m_binding->GetTab(0);
    // The clip paths lack their last digit, which each check appends: train0 + "1" is car 1 of
    // train 0.
    const std::string train0 = "/mp_tab00/consumables_train00/car0";
    const std::string train1 = "/mp_tab00/consumables_train01/car0";

    m_env->now = 10000;
    m_binding->OnConsumableArrived(10, "icons/a");
    m_env->now = 11000;
    Frame();
    m_binding->OnConsumableArrived(10, "icons/b");
    // The arrival fills the car at once; no frame has to run before it shows in carsInUse.
    EXPECT_EQ(tab.trains[0].carsInUse, 2);
    EXPECT_EQ(tab.carIcons[0][1]->GetImage(), "icons/b");
    EXPECT_EQ(Labels(train0 + "1"), (std::vector<std::string>{"arriving"}));

    // One millisecond before 11000 + 3000. The first item is already 3999 ms old and has not left,
    // so the wait counts from the latest item and not from the first.
    m_env->now = 13999;
    Frame();
    EXPECT_TRUE(Labels(train0 + "0") == std::vector<std::string>{"arriving"});
    m_env->now = 14000;
    Frame();
    EXPECT_EQ(Labels(train0 + "0"), (std::vector<std::string>{"arriving", "departing"}));
    EXPECT_EQ(Labels(train0 + "1"), (std::vector<std::string>{"arriving", "departing"}));
    EXPECT_FALSE(tab.trains[0].accepting);

    // Train 0 left at 14000 and refuses items for 500 ms, so at 14400 the item has to go to train
    // 1.
    m_env->now = 14400;
    m_binding->OnConsumableArrived(10, "icons/c");
    EXPECT_EQ(tab.trains[1].carsInUse, 1);
    EXPECT_EQ(Labels(train1 + "0"), (std::vector<std::string>{"arriving"}));

    // Exactly 14000 + 500: the train is emptied and accepts again within the same frame.
    m_env->now = 14500;
    Frame();
    EXPECT_TRUE(tab.trains[0].accepting);
    EXPECT_EQ(tab.trains[0].carsInUse, 0);
    m_binding->OnConsumableArrived(10, "icons/d");
    EXPECT_EQ(tab.trains[0].carsInUse, 1);

    // A sixth item within 3 s of five others goes to train 1.
    for (int i = 0; i < 4; ++i)
    {
        // Together with "icons/d" these four fill the five cars of train 0.
        m_binding->OnConsumableArrived(10, "icons/e");
    }
    EXPECT_EQ(tab.trains[0].carsInUse, 5);
    m_binding->OnConsumableArrived(10, "icons/f");
    // Train 1 still holds the item from 14400, as 3 s have not passed since, so the overflow takes
    // its second car.
    EXPECT_EQ(tab.trains[1].carsInUse, 2);
    // A squad without a tab shows nothing.
    m_binding->OnConsumableArrived(77, "icons/g");
    EXPECT_EQ(tab.trains[1].carsInUse, 2);
}

TEST_F(BindingSquadTabsTest, ALevelUpShowsTheNumberAndPlaysItsAnimation)
{
    m_env->AddSquad(10);
    m_binding->AddSquadTab(10, 0);
    Frame();
    // Level-ups act at once as well: the number and the animation are checked without another
    // frame.
    m_binding->OnSquadLevelledUp(10, 4);
    m_binding->OnSquadLevelledUp(11, 5);  // no tab
    EXPECT_EQ(m_binding->GetTab(0).levelNumberText->GetText().GetText(), u"4");
    EXPECT_EQ(Labels("/mp_tab00/level_up"), (std::vector<std::string>{"levelled_up"}));

    // The game-event handler's tasks reach the binding through the host's field, only while the
    // movie exists.
    m_host.SetFieldBinding(BindingHostField::SquadTabs, m_binding);
    BindingSquadTabs::RunLevelUpTask(m_host, 10, 6);
    BindingSquadTabs::RunItemArrivalTask(m_host, 10, "icons/a");
    EXPECT_EQ(m_binding->GetTab(0).levelNumberText->GetText().GetText(), u"6");
    EXPECT_EQ(m_binding->GetTab(0).trains[0].carsInUse, 1);
    const int32_t id = GetPanelMovieID(SquadTabsPanel::kPanelSlot);
    // With no movie registered both tasks do nothing: the level stays at 6 and the train keeps its
    // one car. The saved id is put back at the end, so teardown finds the slot as the set-up left
    // it.
    SetPanelMovieID(SquadTabsPanel::kPanelSlot, PanelMovieIDs::kNoMovie);
    BindingSquadTabs::RunLevelUpTask(m_host, 10, 7);
    BindingSquadTabs::RunItemArrivalTask(m_host, 10, "icons/b");
    EXPECT_EQ(m_binding->GetTab(0).levelNumberText->GetText().GetText(), u"6");
    EXPECT_EQ(m_binding->GetTab(0).trains[0].carsInUse, 1);
    SetPanelMovieID(SquadTabsPanel::kPanelSlot, id);
}

TEST_F(BindingSquadTabsTest, SuppressionIsSentWhenItChanges)
{
    FakeSquad& squad = m_env->AddSquad(10);
    squad.info.hasCombatExt = true;
    m_binding->AddSquadTab(10, 0);
    // Covers the starting state, a change, a repeat and the change back. Only the second and
    // fourth frames send anything, because a tab starts out as not suppressed.
    const bool frames[] = {false, true, true, false};
    for (const bool suppressed : frames)
    {
        squad.info.suppressed = suppressed;
        Frame();
    }
    std::vector<std::pair<bool, double>> sent;
    // The journal is walked directly because the first argument of this call is the flag and not a
    // clip path, which ClipCalls looks for.
    Recording().Journal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == "Suppressed")
            {
                sent.emplace_back(entry.args[0].GetBool(), entry.args[1].GetNumber());
            }
        });
    EXPECT_EQ(sent, (std::vector<std::pair<bool, double>>{{true, 0.0}, {false, 0.0}}));
}

TEST_F(BindingSquadTabsTest, PushToTalkShowsNoVoiceState)
{
    // Bastion gives the ally a tab of its own, so player 2's squad 20 is in tab 1.
    m_env->gameType = 32;
    m_env->AddSquad(10);
    m_env->AddSquad(20, kAllyPlayer);
    m_binding->AddSquadTab(10, 0);
    m_binding->AddSquadTab(20, 0);
    m_env->voicePlayers = {{kLocal, 111, 10, 1, 0},
                           {kAllyPlayer, 222, 20, 2, 0},
                           {7, 0, 0, 2, 0}};  // no platform id: skipped
    // Push to talk comes first, while tab 1 still has its initial voice state; the other way
    // round, the talking state of the open pass would already be there.
    for (const bool pushToTalk : {true, false})
    {
        SCOPED_TRACE(pushToTalk ? "push to talk" : "open voice");
        m_env->pushToTalk = pushToTalk;
        // Clearing the journal lets the count below cover one frame only.
        Recording().Journal().Clear();
        Frame();
        // Both players, once for each of the two tabs with a squad.
        EXPECT_EQ(Recording().InvokeCount("Receive_UpdateVoice"), pushToTalk ? 0u : 4u);
        EXPECT_EQ(m_binding->GetTab(1).voiceState, pushToTalk ? 0 : 2);
    }
    // The ally talks on its squad's tab.
    const std::vector<GFxStoredValue>* last = Recording().LastInvokeArgs("Receive_UpdateVoice");
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->size(), 2u);
    // The arguments are the tab's index and the voice state: tab 1, state 2.
    EXPECT_DOUBLE_EQ((*last)[0].GetNumber(), 1.0);
    EXPECT_DOUBLE_EQ((*last)[1].GetNumber(), 2.0);
    // Talking lasts until the movie's animation comes round.
    m_env->voicePlayers[1].voiceState = 1;
    Frame();
    EXPECT_EQ(m_binding->GetTab(1).voiceState, 2);
    Recording().RaiseFSCommand("OnVoiceAnimLooping", "1");
    EXPECT_EQ(m_binding->GetTab(1).voiceState, 0);
    // The voice button acts for another player only.
    m_binding->OnVoiceButtonReleased(m_binding->GetTab(1).voiceButton, "");
    m_binding->OnVoiceButtonReleased(m_binding->GetTab(0).voiceButton, "");
    EXPECT_EQ(m_env->calls, (std::vector<std::string>{"voice 2"}));
}
}  // namespace

namespace
{
// The running interface's environment over the simulation test world: the tab picture and the
// decorator come from the squad's UI data, the health from its loadout.
class SquadTabsDefaultEnvironmentTest : public ::testing::Test
{
protected:
    // Builds a squad blueprint whose UI data is the part under test. The loadout gives it two of
    // `member`, which is where the member count of 2 in the test comes from.
    const PropertyBagGroup* Line(const std::string& name, const std::string& folder,
                                 const std::string& icon, const std::string& decorator, bool simple)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(
            name, {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, BGT_Squad);
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = icon;
        ui->textureFolder = folder;
        ui->decoratorName = decorator;
        ui->simpleDecorator = simple;
        // Make returns a const group, so the const is cast away to attach the property bags. Each
        // bag's ownership passes to the group.
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        group.AddBag(SquadUIExtInfo::kKey, std::move(ui));
        group.AddBag(SquadLoadoutExtInfo::kKey, std::make_unique<SquadLoadoutExtInfo>());
        sim.blueprints.SetSquadLoadout(blueprint, {{2, 2, member}});
        return blueprint;
    }

    // Declared first because the initialisers below use it: `member` is built in its blueprints,
    // in declaration order, and has to exist before Line puts it into a loadout.
    simtest::SimWorld sim;
    const PropertyBagGroup* member = [this]
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make("guard", {"health_ext"});
        // The hit points are set twice, as a blueprint value and in the typed bag, and have to
        // agree.
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        return blueprint;
    }();
    std::unique_ptr<SquadTabsEnvironment> env = SquadTabsEnvironment::MakeDefault();
};

TEST_F(SquadTabsDefaultEnvironmentTest, TheSquadsUIDataNamesItsPictures)
{
    // 8 characters and 300 more exceed the 255 that are kept, so the cut falls inside the folder,
    // and the "squad_tabs" part and the icon name are lost entirely.
    const std::string longFolder = "DATA:UI/" + std::string(300, 'x');
    struct Case
    {
        std::string folder, icon, decorator;
        bool simple;
        SquadTabMode mode;
        std::string portrait, decoratorPath;
        bool shown, keepsVisibility;
    };
    // The first two rows differ in the folder's final slash and give the same picture path: a
    // separator is added only where there is none. In multiplayer the decorator's own name is used
    // with "_self"; in the campaign the icon's name replaces it. The simple decorator of the
    // Bastion row has no path and is not shown.
    const Case cases[] = {
        {"DATA:UI/textures/vendrake", "warden", "shield", false, SquadTabMode::Multiplayer,
         "DATA:UI/textures/vendrake/squad_tabs/warden",
         "DATA:UI/textures/vendrake/decorators/shield_self", true, false},
        {"DATA:UI/textures/vendrake/", "warden", "", true, SquadTabMode::Bastion,
         "DATA:UI/textures/vendrake/squad_tabs/warden", "", false, false},
        // Campaign: the icon's decorator for an ally (the test has no local player).
        {"DATA:UI/textures/vendrake/", "warden", "shield", false, SquadTabMode::Campaign,
         "DATA:UI/textures/vendrake/squad_tabs/warden",
         "DATA:UI/textures/vendrake/decorators/warden_ally", true, true},
        // No icon: no tab picture.
        {"DATA:UI/textures/vendrake/", "", "", false, SquadTabMode::Multiplayer, "", "", true,
         false},
        // A path longer than the buffer is cut at 255 characters.
        {longFolder, "warden", "", false, SquadTabMode::Multiplayer,
         (longFolder + "/").substr(0, 255), "", true, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        // Each row needs a blueprint name of its own, which n++ provides. The trace above is built
        // before the increment, so it reports the row's index from 0.
        const Squad* squad = sim.SpawnSquad(
            Line("line" + std::to_string(n++), c.folder, c.icon, c.decorator, c.simple), member,
            kLocal, 2, 0.0f, 0.0f);
        // A fresh struct for each row, so no path or flag from the row before can satisfy a check.
        SquadTabSquadInfo info;
        ASSERT_TRUE(env->DescribeSquad(squad->GetID(), c.mode, info));
        EXPECT_EQ(info.portraitPath, c.portrait);
        EXPECT_EQ(info.decoratorPath, c.decoratorPath);
        EXPECT_EQ(info.decoratorShown, c.shown);
        EXPECT_EQ(info.decoratorKeepsVisibility, c.keepsVisibility);
        EXPECT_EQ(info.ownerId, kLocal);
        EXPECT_EQ(info.memberCount, 2);
        EXPECT_TRUE(env->SquadExists(squad->GetID()));
    }
    SquadTabSquadInfo info;
    // An id that no squad has makes DescribeSquad return false, the same answer the fake
    // environment gives.
    EXPECT_FALSE(env->DescribeSquad(9999, SquadTabMode::Multiplayer, info));
    EXPECT_FALSE(env->SquadExists(9999));
}
}  // namespace

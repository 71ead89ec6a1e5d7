// The victory-point counters: who counts as the local team (an observer by its slot), the
// points held by each side, the balance bar from the teams' score warnings, free-for-all
// leaders and tooltips, and the panel hidden when there is nothing to count.
#include "game/gamemodui/bindings/bindingvictorypoints.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/victorypointpanel.h"
#include "game/gamemodui/uiwarnings.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// Drives the victory-point binding through frames of a BindingHost and checks which calls reach
// the panel's movie, read back from the journal of a recording view. Fixture tests set fields of a
// fake source, run Frame or IsActive so the binding reads them, and send scores through the shared
// warnings set, which needs no frame. The journal keeps growing, so a test compares counts before
// and after a step or looks at the last call. The final test uses no fake: it fills a world with
// entities and lets the binding read that.
constexpr uint32_t kLocal = 1000;

// Answers for the match from plain fields, so a test changes what the binding reads next just by
// assigning them. An id missing from teams gets the neutral team, while one missing from holders
// fails the lookup; that keeps a point without an owner apart from a point whose entity is gone.
class FakeSource : public VictoryPointSource
{
public:
    int32_t gameType = 4;
    std::map<uint32_t, int32_t> teams;  // player id -> game team
    bool replay = false;
    int32_t slot = 0;
    std::vector<uint32_t> points{500};
    std::map<uint32_t, int32_t> holders;  // entity id -> holder team; absent: entity gone
    std::vector<std::pair<uint32_t, std::u16string>> players;
    // Shared so that a test can swap in another set while the binding still holds the one it
    // joined.
    std::shared_ptr<UIWarnings> warnings = std::make_shared<UIWarnings>();

    int32_t GetGameType() override { return gameType; }
    int32_t GetTeam(uint32_t id) override
    {
        auto found = teams.find(id);
        return found != teams.end() ? found->second : BindingVictoryPoints::kNeutralTeam;
    }
    bool IsWatchingReplay() override { return replay; }
    int32_t GetLocalSlotIndex() override { return slot; }
    std::vector<uint32_t> FindVictoryPoints(const World* /*world*/) override { return points; }
    // On a failed lookup the out parameter stays as the caller had it, so the result has to be
    // checked before team is used.
    bool FindHolderTeam(const World* /*world*/, uint32_t id, int32_t& team) override
    {
        auto found = holders.find(id);
        if (found == holders.end())
        {
            return false;
        }
        team = found->second;
        return true;
    }
    std::vector<std::pair<uint32_t, std::u16string>> GetPlayers() override { return players; }
    int32_t GetMaxTickets() override { return 750; }
    std::shared_ptr<UIWarnings> GetWarnings() override { return warnings; }
};

// SetUp builds a fresh view, panel, host and binding with the local player on team 0. The raw
// pointers only observe: the fixture deletes none of them, and m_source points into the source
// moved into the binding, so it must not be used once the binding is gone.
class VictoryPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SFMovieManager::Create();
        m_view = GFxPtr<GFxMovieView>{m_definition->CreateInstance(true)};
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        m_panel = new VictoryPointPanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, VictoryPointPanel::kLayer);
        // Runs the manager's queued requests so that the added panel is in place before the
        // binding's first frame.
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto source = std::make_unique<FakeSource>();
        // Taken before the move below, which leaves the unique_ptr empty.
        m_source = source.get();
        m_source->teams[kLocal] = 0;
        m_binding = new BindingVictoryPoints(m_host.get(), std::move(source));
        m_host->AddBinding(m_binding);
    }
    void TearDown() override
    {
        // The host goes first, so that no binding outlives the movie manager and the panel it
        // drives.
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(VictoryPointPanel::kPanelSlot);
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    // One host update with only the player filled in. The world is null, which the fake source
    // never looks at.
    void Frame(const ModPlayer* player)
    {
        m_host->Update(BindingUpdateContext(nullptr, nullptr, player, nullptr));
    }
    // Adds one score warning and updates the set at once with no time passed, so the binding hears
    // of it without a host frame. The number in the name counts from 1, so vp_team1 is team 0. The
    // fixed text is what SetTeamScore is expected to pass on as its third argument.
    void Warn(const char* name, int32_t number)
    {
        UIWarnings::Warning warning;
        warning.name = name;
        warning.number = number;
        warning.text = LocString(std::u16string_view(u"score"));
        m_source->warnings->Add(warning);
        m_source->warnings->Update(0.0f);
    }
    // The arguments of each call of a root function, oldest first.
    std::vector<std::vector<GFxStoredValue>> Calls(const std::string& function)
    {
        // Entries are copied out of the view's whole journal, so a result does not change when
        // later calls are recorded; ask again after each step.
        std::vector<std::vector<GFxStoredValue>> calls;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == function)
                {
                    calls.push_back(entry.args);
                }
            });
        return calls;
    }
    // The frame the bar was last set to; -1 when never.
    int32_t BarFrame()
    {
        int32_t frame = -1;
        // Later matches overwrite earlier ones, so the loop ends with the newest frame. Calls for
        // other clips, or with a second argument that is not a number, are passed over.
        for (const auto& args : Calls("Receive_SetFrame"))
        {
            if (args.size() >= 2 && args[0].GetString() == "/vp_panel_mc/bar" &&
                args[1].GetType() == GFxValue::Number)
            {
                frame = static_cast<int32_t>(args[1].GetNumber());
            }
        }
        return frame;
    }

    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("vp.uid", 480, 64)};
    GFxPtr<GFxMovieView> m_view;
    VictoryPointPanel* m_panel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    BindingVictoryPoints* m_binding = nullptr;
    FakeSource* m_source = nullptr;
};

// Sends the same kind of scores in two orders and checks the score call and the bar after each
// step. The expected frames fit 100 plus 100 times (enemy minus own) divided by the larger score:
// own 250 against 125 gives 100 - 50 = 50, equal scores give 100, and own 250 against 500 gives
// 100 + 50 = 150. While either score is missing or zero the bar stays at 100.
TEST_F(VictoryPointsTest, TheBalanceBarMovesOnceBothScoresAreAboveZero)
{
    struct Step
    {
        const char* name;
        int32_t value;
        // The local player is on team 0, so vp_team1 arrives as side 0 and vp_team2 as side 1.
        int32_t side;  // SetTeamScore's first argument, -1: no call
        int32_t bar;
    };
    const std::vector<std::vector<Step>> orders = {
        // The local score first: the bar waits for the enemy's.
        {{"vp_team1", 250, 0, 100}, {"vp_team2", 125, 1, 50}},
        // The enemy's first.
        {
            {"vp_team2", 125, 1, 100},
            {"vp_team1", 0, 0, 100},
            {"vp_team1", 250, 0, 50},    // own 50, enemy 25
            {"VP_TEAM2", 250, 1, 100},   // equal; capitals count as team 1
            {"vp_team2", 500, 1, 150},   // own 50, enemy 100
            {"vp_team7", 900, -1, 150},  // not a team's warning
            {"vp_team", 900, -1, 150},
        },
    };
    for (const std::vector<Step>& steps : orders)
    {
        // The framework has already run SetUp once. This pair throws that state away, so no score
        // or journal entry of the previous order carries over, and it leaves exactly one SetUp for
        // the framework's own TearDown to match.
        TearDown();
        SetUp();
        ModPlayer player(kLocal);
        Frame(&player);
        ASSERT_TRUE(m_binding->IsBound());
        // Binding alone already puts the bar at 100, the even position, before a score has come.
        EXPECT_EQ(BarFrame(), 100);
        for (const Step& s : steps)
        {
            SCOPED_TRACE(s.name);
            // The journal still holds the calls of earlier steps, so a step is judged by how many
            // it adds: one for a team's score, even a score of zero, and none for a name that fits
            // no team.
            const size_t before = Calls("SetTeamScore").size();
            Warn(s.name, s.value);
            const auto calls = Calls("SetTeamScore");
            if (s.side < 0)
            {
                EXPECT_EQ(calls.size(), before);
            }
            else
            {
                ASSERT_EQ(calls.size(), before + 1);
                EXPECT_EQ(calls.back()[0].GetNumber(), s.side);
                EXPECT_EQ(calls.back()[1].GetNumber(), s.value);
                EXPECT_EQ(calls.back()[2].GetStringW(), u"score");
            }
            EXPECT_EQ(BarFrame(), s.bar);
        }
    }
}

// A player's team comes from the source, here 3, and the slot of 7 has no say in it. An observer
// in slots 0 to 3 takes team 0 and one in slots 4 to 7 takes team 1, checked at both ends of each
// half. A replay gives team 0 even for slot 5, which would otherwise mean team 1.
TEST_F(VictoryPointsTest, TheLocalTeamOfPlayersAndObservers)
{
    m_source->teams[kLocal] = 3;
    ModPlayer player(kLocal);
    const struct
    {
        const char* what;
        bool local;
        bool replay;
        int32_t slot;
        int32_t team;
    } cases[] = {
        {"player", true, false, 7, 3},
        {"observer, slot 0", false, false, 0, 0},
        {"observer, slot 3", false, false, 3, 0},
        {"observer, slot 4", false, false, 4, 1},
        {"observer, slot 7", false, false, 7, 1},
        {"replay, slot 5", false, true, 5, 0},
    };
    for (const auto& c : cases)
    {
        m_source->replay = c.replay;
        m_source->slot = c.slot;
        // A null player is what makes the case an observer's. The call is needed for its effect
        // too: it works out the team that GetLocalTeam returns next, and no frame has to run for
        // that.
        EXPECT_TRUE(m_binding->IsActive(
            BindingUpdateContext(nullptr, nullptr, c.local ? &player : nullptr, nullptr)));
        EXPECT_EQ(m_binding->GetLocalTeam(), c.team) << c.what;
    }
}

// All six listed points go into the panel's total, whatever their holders' state. The local team
// is 0, so points 501 and 502 make up the first count of 2.
TEST_F(VictoryPointsTest, PointsCountForTheirHoldersSide)
{
    m_source->points = {501, 502, 503, 504, 505, 506};
    m_source->holders = {{501, 0},
                         {502, 0},
                         {503, 2},
                         {504, BindingVictoryPoints::kNeutralTeam},
                         {505, BindingVictoryPoints::kUnknownTeam}};  // 506 is gone
    ModPlayer player(kLocal);
    Frame(&player);
    const auto counts = Calls("SetTeamVPCount");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0][0].GetNumber(), 0);  // the local side first
    EXPECT_EQ(counts[0][1].GetNumber(), 2);
    EXPECT_EQ(counts[1][0].GetNumber(), 1);
    EXPECT_EQ(counts[1][1].GetNumber(), 2);
    EXPECT_EQ(Calls("SetVPCount")[0][0].GetNumber(), 6);
    // Index 5 is point 506: the list keeps the source's order, and a failed holder lookup leaves
    // the entry in place with the unknown team instead of dropping it.
    EXPECT_EQ(m_binding->GetVictoryPoints()[5].ownerTeam, BindingVictoryPoints::kUnknownTeam);
}

// Checks what one bind sends in a free-for-all game, then the leader arrow over several sets of
// scores. Players 1000 and 1002 share team 2, so their names share a tooltip, joined by a line
// break in player order. Player 1003 is on team 9, outside the six teams, and so shows up in no
// call.
TEST_F(VictoryPointsTest, FreeForAllLeadersTooltipsAndCounts)
{
    m_source->gameType = 128;
    m_source->teams = {{1000, 2}, {1001, 0}, {1002, 2}, {1003, 9}};
    m_source->players = {{1000, u"Ann"}, {1001, u"Bob"}, {1002, u"Cid"}, {1003, u"Dee"}};
    m_source->holders = {{500, 2}};
    ModPlayer player(kLocal);
    Frame(&player);
    ASSERT_TRUE(m_binding->IsBound());
    EXPECT_TRUE(Calls("Receive_SelectPanelType")[0][0].GetBool());
    // Once per player of a team 0 to 5.
    std::vector<double> visible;
    for (const auto& args : Calls("Receive_SetFFATeamVisible"))
    {
        visible.push_back(args[0].GetNumber());
    }
    // The calls follow the player list and not the team order: 1000 gives 2, 1001 gives 0, 1002
    // gives 2 again and 1003 gives nothing.
    EXPECT_EQ(visible, (std::vector<double>{2, 0, 2}));
    const auto tooltips = Calls("Receive_SetFFATooltips");
    // Each of the six teams gets a tooltip, an empty one where it has no player, so a tooltip's
    // position in the list is also its team.
    ASSERT_EQ(tooltips.size(), 6u);
    const std::u16string expected[] = {u"Bob", u"", u"Ann\nCid", u"", u"", u""};
    for (size_t team = 0; team < 6; ++team)
    {
        EXPECT_EQ(tooltips[team][0].GetNumber(), static_cast<double>(team));
        EXPECT_EQ(tooltips[team][1].GetStringW(), expected[team]) << team;
    }
    EXPECT_EQ(Calls("Receive_SetFFAMaxTickets")[0][0].GetNumber(), 750);
    EXPECT_EQ(Calls("Receive_InitializeFFAUIElements").size(), 1u);
    const auto counts = Calls("Receive_SetFFAVPCount");
    ASSERT_EQ(counts.size(), 6u);
    // Point 500, the only one, is held by team 2.
    EXPECT_EQ(counts[2][1].GetNumber(), 1);

    const struct
    {
        std::vector<int32_t> scores;
        // The team with the single highest score above zero, or -1 for no leader. A tie at the
        // top, such as 7 and 7, gives -1, and so does a field without a positive score.
        int32_t leader;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, -1},  {{5, 7, 7, 0, 0, 0}, -1}, {{5, 7, 3, 0, 0, 0}, 1},
        {{-3, 0, 0, 0, 0, 0}, -1}, {{0, 0, 0, 0, 0, 4}, 5},
    };
    for (const auto& c : cases)
    {
        // All six scores are sent for each case, so nothing is left over from the case before. The
        // lead can change on the way: with 5, 7, 7 team 1 is ahead until the third score ties it,
        // which is why only the last arrow call is compared.
        for (int32_t team = 0; team < 6; ++team)
        {
            Warn(("vp_team" + std::to_string(team + 1)).c_str(), c.scores[team]);
        }
        const auto arrows = Calls("Receive_ChangeLeaderArrowPosition");
        ASSERT_FALSE(arrows.empty());
        EXPECT_EQ(arrows.back()[0].GetNumber(), c.leader);
        // The last warning sent is vp_team6, so the last score call names team 5.
        EXPECT_EQ(Calls("SetTeamScore_FFA").back()[0].GetNumber(), 5);
    }
    EXPECT_EQ(BarFrame(), 100);  // free-for-all games leave the bar alone
}

// IsActive is asked first, per game type: 4, 16 and 128 count points, while 2, 8, 0x20 and 0x40
// stay inactive even with a point on the map. Then the binding is bound with one point, and losing
// that point has to undo everything at the next frame.
TEST_F(VictoryPointsTest, NothingToCountHidesThePanelAndStopsListening)
{
    ModPlayer player(kLocal);
    const struct
    {
        int32_t gameType;
        bool points;
        bool active;
    } cases[] = {{4, true, true},  {16, true, true}, {128, true, true},   {4, false, false},
                 {2, true, false}, {8, true, false}, {0x20, true, false}, {0x40, true, false}};
    for (const auto& c : cases)
    {
        m_source->gameType = c.gameType;
        m_source->points = c.points ? std::vector<uint32_t>{500} : std::vector<uint32_t>{};
        EXPECT_EQ(m_binding->IsActive(BindingUpdateContext(nullptr, nullptr, &player, nullptr)),
                  c.active)
            << c.gameType;
    }
    m_source->gameType = 4;
    m_source->points = {500};
    Frame(&player);
    ASSERT_TRUE(m_binding->IsBound());
    EXPECT_TRUE(m_panel->IsVisible());
    m_source->points.clear();
    Frame(&player);
    EXPECT_FALSE(m_binding->IsBound());
    EXPECT_FALSE(m_panel->IsVisible());
    const size_t scores = Calls("SetTeamScore").size();
    // This score must find no listener, so the number of recorded score calls stays what it was.
    Warn("vp_team1", 50);
    EXPECT_EQ(Calls("SetTeamScore").size(), scores);
}

// A weak pointer watches the first warnings set without keeping it alive. Once the source has been
// given another set, the binding's share is the one left, so the old set lives until the binding
// unbinds and expires right then.
TEST_F(VictoryPointsTest, TheWarningsSetIsKeptWhileRegisteredWithIt)
{
    ModPlayer player(kLocal);
    Frame(&player);
    ASSERT_TRUE(m_binding->IsBound());
    const std::weak_ptr<UIWarnings> first = m_source->warnings;
    m_source->warnings = std::make_shared<UIWarnings>();  // the scripts' new set
    EXPECT_FALSE(first.expired());
    m_source->points.clear();
    Frame(&player);  // unbound: the binding leaves the set it joined
    EXPECT_FALSE(m_binding->IsBound());
    EXPECT_TRUE(first.expired());
}

// The match's own reads: the world's victory-point entities in id order and their holders'
// game teams.
TEST(VictoryPointsMatch, TheWorldsPointsCountForTheirHoldersTeams)
{
    // The blueprints are written before the folder is loaded. The flag is marked as a victory
    // point; the post is a strategic point without that mark and must not be counted.
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
    folder.Write("EBPs/flag.attr", "strategic_point_ext = { is_victory_point = true }\n");
    folder.Write("EBPs/post.attr", "strategic_point_ext = {}\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    // The file was written as EBPs/flag.attr, but its group is looked up in lower case, with a
    // backslash and without the extension.
    ASSERT_NE(PropertyBagGroupManager::Instance()->GetGroup("ebps\\flag"), nullptr);
    {
        ModSetup setup;
        setup.Reset();
        setup.SetGameType(16);
        // A local object behind a global pointer, so the pointer is cleared below before this
        // scope ends.
        ModSetup::SetInstance(&setup);
        ModWorld world;
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kLocal)));
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kLocal + 1)));
        world.GetAlliance().SetPlayerTeam(world.GetPlayerFromID(kLocal), 0);
        world.GetAlliance().SetPlayerTeam(world.GetPlayerFromID(kLocal + 1), 1);
        int placed = 0;
        // Creates an entity, marks it alive and then spawns it. The counter moves each one a step
        // along x, from 1 to 5, so no two share a spot.
        const auto place = [&](const char* blueprint, uint32_t owner)
        {
            const Math::Vector3f at{static_cast<float>(++placed), 0.0f, 4.0f};
            Entity* entity = world.CreateEntity(
                PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
            EXPECT_NE(entity, nullptr) << blueprint;
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, at);
        };
        place("ebps\\flag", kLocal);
        place("ebps\\flag", kLocal + 1);
        place("ebps\\flag", kLocal + 1);
        place("ebps\\flag", Player::InvalidID);
        place("ebps\\post", kLocal);

        SFMovieManager::Create();
        GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("vp.uid", 480, 64)};
        GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
        SFMovieManager::Instance()->AddMovie(new VictoryPointPanel(view.Get()),
                                             VictoryPointPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        {
            // The host has a scope of its own so that it is gone before the movie manager, the
            // setup and the world are taken down.
            BindingHost host(nullptr, nullptr);
            // Built without a source argument, the binding takes its answers from the world given
            // in the context.
            auto* binding = new BindingVictoryPoints(&host);
            host.AddBinding(binding);
            const ModPlayer* local = dynamic_cast<const ModPlayer*>(world.GetPlayerFromID(kLocal));
            host.Update(BindingUpdateContext(&world, nullptr, local, nullptr));
            ASSERT_TRUE(binding->IsBound());
            // The four flags, the one without an owner included; the post is left out.
            EXPECT_EQ(binding->GetVictoryPoints().size(), 4u);
            std::vector<std::pair<double, double>> counts;
            view->GetJournal().ForEach(
                [&](const GFxJournalEntry& entry)
                {
                    if (entry.kind == GFxJournalKind::Invoke && entry.name == "SetTeamVPCount")
                    {
                        counts.emplace_back(entry.args[0].GetNumber(), entry.args[1].GetNumber());
                    }
                });
            // Team 0 holds one flag and team 1 two, so the fourth, without an owner, counts for
            // neither side.
            EXPECT_EQ(counts, (std::vector<std::pair<double, double>>{{0, 1}, {1, 2}}));
        }
        SFMovieManager::Destroy();
        ClearPanelMovieID(VictoryPointPanel::kPanelSlot);
        ModSetup::SetInstance(nullptr);
    }
    FamilyManager::Destroy();
}
}  // namespace

// The team-colour manager: configuration files, chapters, colour records from peers, actor
// colouring and the match's end.
#include "game/gamemod/mod/teamcolourmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourrecordingsink.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
uint8_t Race(std::string_view name)
{
    return name == "ordovar" ? 0 : name == "vendrake" ? 1 : TeamColourManager::kUnknownRace;
}

std::string SampleConfig(const char* file)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data/config/" + file;
}

class TeamColourManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.LoadConfiguration(SampleConfig("armyPainterColours.lua"),
                                    SampleConfig("defaultChapterColours.lua"), &Race);
        ASSERT_EQ(m_manager.GetPaintCount(), 5u);
    }
    TeamColourManager m_manager;
};

TEST_F(TeamColourManagerTest, SampleConfiguration)
{
    EXPECT_EQ(m_manager.GetPaint(1).paintName, "deep_blue");
    EXPECT_EQ(m_manager.GetPaint(0).materialSlots, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m_manager.GetDefaultBadges().size(), 3u);
    const std::vector<Chapter> ordovar = m_manager.GetDefaultChapterList(0);
    ASSERT_EQ(ordovar.size(), 1u);
    EXPECT_EQ(ordovar[0].keyName, u"ordovar_iron_guard");
    EXPECT_EQ(ordovar[0].paintIndex, (std::array<int32_t, 4>{0, 3, 2, 3}));
    EXPECT_EQ(ordovar[0].pattern, 1);
    EXPECT_EQ(ordovar[0].badgePath, "data:art\\badges\\units\\ordovar_crest");
    EXPECT_EQ(m_manager.FindChapter("VENDRAKE_TIDE").keyName, u"vendrake_tide");
    EXPECT_EQ(m_manager.FindChapter("nothing").keyName, u"ordovar_iron_guard");  // lowest race
    EXPECT_TRUE(m_manager.IsDefaultChapterName(u"Ordovar_Iron_Guard"));
    EXPECT_EQ(m_manager.GetDefaultPaintIndex("BRASS"), 2);
    testsupport::TraceCapture traces("failed to find paint[gold]");
    EXPECT_EQ(m_manager.GetDefaultPaintIndex("gold"), 0);
    EXPECT_EQ(traces.Count(), 1u);
}

// Broken or unreadable files leave their lists empty, traced once each; an entry that lacks a
// key, or a chapter naming an unknown paint, is skipped.
TEST(TeamColourConfigurationTest, BadInput)
{
    testsupport::TempFolder folder;
    const std::string paints = folder.Write(
        "paints.lua",
        "TeamColourInfoList = { Colours = {"
        " b = { teamColour = {1, 2, 3}, teamSpecular = {4, 5, 6}, teamGloss = 0.5, paintLocId = 1,"
        "       paintName = 'Second', armyPainterVisibility = true },"
        " a = { teamColour = {1, 2, 3}, teamSpecular = {4, 5, 6}, teamGloss = 0.5, paintLocId = 1,"
        "       paintName = 'first', armyPainterVisibility = true },"
        " c = { teamColour = {1, 2}, teamSpecular = {4, 5, 6}, teamGloss = 0.5, paintLocId = 1,"
        "       paintName = 'short', armyPainterVisibility = true },"
        " d = { teamColour = {1, 2, 3}, teamSpecular = {4, 5, 6}, paintLocId = 1,"
        "       paintName = 'nogloss', armyPainterVisibility = true },"
        " e = { teamColour = {1, 2, 3}, teamSpecular = {4, 5, 6}, teamGloss = 1, paintLocId = 1,"
        "       paintName = 7, armyPainterVisibility = true } } }");
    const std::string chapters = folder.Write(
        "chapters.lua",
        "ChapterColours = { { chapterKeyName = 'x', teamTex = '3', usableRaces = {'ordovar'},"
        " armyPainterVisibility = true, primaryColourName = 'first', secondaryColourName = 'first',"
        " tintColourName = 'unknown', extraColourName = 'first', badge1Tex = 'b' } }");
    TeamColourManager manager;
    manager.LoadConfiguration(paints, chapters, &Race);
    ASSERT_EQ(manager.GetPaintCount(), 2u);  // in key order, not file order
    EXPECT_EQ(manager.GetPaint(0).paintName, "first");
    EXPECT_EQ(manager.GetPaint(1).paintName, "second");
    EXPECT_TRUE(manager.GetDefaultChapterList(0).empty());

    for (const std::string& bad :
         {folder.Write("broken.lua", "TeamColourInfoList = {"),
          folder.Write("empty.lua", "Other = {}"), folder.File("none.lua")})
    {
        testsupport::TraceCapture traces("TeamColourManager -- ");
        TeamColourManager broken;
        broken.LoadConfiguration(bad, bad, &Race);
        EXPECT_EQ(broken.GetPaintCount(), 0u);
        EXPECT_EQ(traces.Count(), 2u) << bad;  // one per file
        EXPECT_EQ(broken.FindChapter("x"), Chapter{});
    }
}

// User chapters: a default key is skipped, paint indices out of range become 0, an unknown
// badge becomes the no-badge texture, a chapter for two races is refused.
TEST_F(TeamColourManagerTest, UserChaptersAreValidated)
{
    Chapter copy;
    copy.keyName = u"ORDOVAR_IRON_GUARD";
    copy.SetUsableRace(0);
    EXPECT_FALSE(m_manager.AddUserChapter(copy));

    Chapter mine;
    mine.keyName = u"Mine";
    mine.SetUsableRace(1);
    mine.paintIndex = {1, 9, -1, 4};
    mine.badgePath = "data:art\\badges\\units\\ordovar_crest";  // not a vendrake badge
    ASSERT_TRUE(m_manager.AddUserChapter(mine));
    const Chapter stored = m_manager.GetChapterAt(1, 0);
    EXPECT_EQ(stored.paintIndex, (std::array<int32_t, 4>{1, 0, 0, 4}));
    EXPECT_EQ(stored.badgePath, ArmyColours::kNoBadge);
    EXPECT_EQ(stored.keyName, u"Mine");
    EXPECT_EQ(m_manager.GetChapterAt(1, 1).keyName, u"vendrake_tide");
    EXPECT_EQ(m_manager.GetChapterAt(1, 7).keyName, u"vendrake_tide");

    Chapter twoRaces = mine;
    twoRaces.keyName = u"Both";
    twoRaces.usableRaces = {0, 1};
    EXPECT_FALSE(m_manager.AddUserChapter(twoRaces));

    Velloc profile("profile");
    ASSERT_TRUE(profile.RunString(
        "teamColours = { userDefinedColours = { vendrake = {"
        " { chapterKeyName = 'Vendrake_Tide', primaryColourName = 'brass', secondaryColourName = "
        "'brass',"
        "   tintColourName = 'brass', extraColourName = 'brass', teamTex = '2', badge1Tex = 'x' },"
        " { chapterKeyName = 'Sea', primaryColourName = 'brass', secondaryColourName = 'moss',"
        "   tintColourName = 'brass', extraColourName = 'brass', teamTex = '2',"
        "   badge1Tex = 'DATA:ART\\\\BADGES\\\\UNITS\\\\VENDRAKE_CLAW' } } } }"));
    m_manager.LoadUserChapters(profile, &Race);
    const std::vector<Chapter> user = m_manager.GetRaceChapterList(1);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].keyName, u"Sea");
    EXPECT_EQ(user[0].badgePath, "data:art\\badges\\units\\vendrake_claw");
    EXPECT_TRUE(user[0].armyPainterVisibility);
}

// The profile keeps the user chapters and the last chapter used per race: saved and loaded
// again they are the same; a race without a blueprint is saved under its placeholder name and
// an index for a race not known is not taken.
TEST_F(TeamColourManagerTest, TheProfileKeepsUserChaptersAndTheLastUsedChapters)
{
    const std::vector<uint8_t> races = {0, 1};
    m_manager.ResetLastUsedChapters(races);
    EXPECT_EQ(m_manager.LookupIndex(1), 0);
    EXPECT_EQ(m_manager.LookupIndex(7), -1);
    m_manager.SetLastUsedChapterIndex(1, 2);
    m_manager.SetLastUsedChapterIndex(7, 5);  // no such race: nothing
    EXPECT_EQ(m_manager.LookupIndex(7), -1);

    Chapter mine;
    mine.keyName = u"Mine";
    mine.SetUsableRace(1);
    mine.paintIndex = {1, 0, 0, 1};
    mine.pattern = 3;
    mine.badgePath = "data:art\\badges\\units\\vendrake_claw";
    ASSERT_TRUE(m_manager.AddUserChapter(mine));

    const auto names = [](uint8_t race) {
        return race == 0 ? std::string("ordovar") : race == 1 ? std::string("vendrake") : "";
    };
    Velloc profile("profile");
    ASSERT_TRUE(profile.RunString("teamColours = { lastUsedChapters = { stale = 1 } }"));
    m_manager.SaveProfile(profile, names);
    ASSERT_TRUE(profile.RunString(
        "assert(teamColours.lastUsedChapters.stale == nil)"
        " assert(teamColours.lastUsedChapters.vendrake.chapterIndex == 2)"
        " assert(teamColours.lastUsedChapters.ordovar.chapterIndex == 0)"
        " local c = teamColours.userDefinedColours.vendrake[1]"
        " assert(c.chapterKeyName == 'Mine' and c.teamTex == '3' and c.extraColourName ~= nil)"));

    TeamColourManager loaded;
    loaded.LoadConfiguration(SampleConfig("armyPainterColours.lua"),
                             SampleConfig("defaultChapterColours.lua"), &Race);
    loaded.LoadProfile(profile, &Race, races);
    EXPECT_EQ(loaded.LookupIndex(1), 2);
    EXPECT_EQ(loaded.LookupIndex(0), 0);
    const std::vector<Chapter> user = loaded.GetRaceChapterList(1);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].keyName, u"Mine");
    EXPECT_EQ(user[0].paintIndex, mine.paintIndex);
    EXPECT_EQ(user[0].pattern, 3);
    EXPECT_EQ(user[0].badgePath, mine.badgePath);

    // A user chapter of a race without a blueprint goes under the placeholder name.
    Velloc other("other");
    m_manager.SaveProfile(other, [](uint8_t) { return std::string(); });
    ASSERT_TRUE(other.RunString(
        "assert(teamColours.userDefinedColours.Unknown_RacePathName[1].chapterKeyName == 'Mine')"));
}

// A peer's colour record is checked before use.
TEST_F(TeamColourManagerTest, PeerColourRecords)
{
    struct Case
    {
        std::array<uint8_t, 5> paints;
        const char* badge;
        std::array<int32_t, 4> indices;
        int32_t pattern;
        const char* badgePath;
    };
    const Case cases[] = {
        {{0, 1, 2, 4, 2},
         "data:art\\badges\\units\\vendrake_claw",
         {0, 1, 2, 4},
         2,
         "data:art\\badges\\units\\vendrake_claw"},
        {{5, 255, 3, 0, 9}, "c:\\secret\\evil.tga", {0, 0, 3, 0}, 0, ArmyColours::kNoBadge},
        {{1, 1, 1, 1, 1},
         "DATA:ART\\BADGES\\UNITS\\NOBADGE",
         {1, 1, 1, 1},
         1,
         ArmyColours::kNoBadge},
        {{1, 1, 1, 1, 0}, "", {1, 1, 1, 1}, 0, ArmyColours::kNoBadge},
    };
    for (const Case& c : cases)
    {
        ArmyColours record;
        record.chapterName = u"peer";
        record.paints = c.paints;
        record.badgeName = c.badge;
        const Chapter chapter = m_manager.ChapterFromColourRecord(record);
        EXPECT_EQ(chapter.paintIndex, c.indices) << c.badge;
        EXPECT_EQ(chapter.pattern, c.pattern) << c.badge;
        EXPECT_EQ(chapter.badgePath, c.badgePath) << c.badge;
        EXPECT_EQ(chapter.keyName, u"peer");
        EXPECT_EQ(m_manager.ChapterFromColourRecord(m_manager.ToColourRecord(chapter)), chapter);
    }
}

// Actors get the colour and specular numbers, the badge, the pattern and "Team"; the paints a
// match adds go again at its end.
TEST_F(TeamColourManagerTest, ActorsAndTheMatchEnd)
{
    TeamColourInfo paint;
    paint.teamColour[0] = 255.0f;
    paint.teamColour[1] = 128.0f;
    paint.teamColour[2] = 0.0f;
    paint.teamSpecular[0] = 10.0f;
    paint.teamSpecular[1] = 20.0f;
    paint.teamSpecular[2] = 30.0f;
    paint.teamGloss = 0.5f;
    EXPECT_EQ(paint.ColourNumber(), 0xFF800000u);
    EXPECT_EQ(paint.SpecularNumber(), 0x0A141E7Fu);

    Entity entity(42, nullptr);
    ModActor actor(nullptr, entity);
    m_manager.SetPlayerChapter(Player::Base_PlayerID + 2, m_manager.FindChapter("vendrake_tide"));
    const Chapter scheme = m_manager.GetPlayerChapter(Player::Base_PlayerID + 2, 1);
    m_manager.ApplyChapterToActor(actor, scheme);
    const TeamColourInfo blue = m_manager.GetPaint(1);
    ASSERT_NE(actor.FindKeyVariable("primary_colour"), nullptr);
    EXPECT_EQ(*actor.FindKeyVariable("primary_colour"),
              std::to_string(static_cast<int32_t>(blue.ColourNumber())));
    EXPECT_EQ(*actor.FindKeyVariable("extra_specular_gloss"),
              std::to_string(static_cast<int32_t>(m_manager.GetPaint(3).SpecularNumber())));
    EXPECT_EQ(*actor.FindKeyVariable("badge"), "data:art\\badges\\units\\vendrake_claw");
    EXPECT_EQ(*actor.FindKeyVariable("pattern"), "2");
    TeamColourManager::SetTeamNumber(actor, Player::Base_PlayerID + 2, 4);
    EXPECT_EQ(*actor.FindVariable("Team"), 3.0f);
    TeamColourManager::SetTeamNumber(actor, Player::Base_PlayerID + 2, 1);
    EXPECT_EQ(*actor.FindVariable("Team"), 0.0f);

    // A player without a scheme takes the race's first default chapter.
    testsupport::TraceCapture traces("failed to find a player's chapter");
    EXPECT_EQ(m_manager.GetPlayerChapter(Player::Base_PlayerID, 0).keyName, u"ordovar_iron_guard");
    EXPECT_EQ(traces.Count(), 1u);

    const Chapter painted = m_manager.SetEntityPaintColour(42, scheme, 1, 0x00102030u);
    EXPECT_EQ(m_manager.GetPaintCount(), 6u);
    EXPECT_EQ(painted.paintIndex[1], 5);
    EXPECT_EQ(m_manager.GetPaint(5).teamColour[0], 16.0f);
    EXPECT_EQ(m_manager.GetPaint(5).teamGloss, m_manager.GetPaint(4).teamGloss);  // copied slot
    m_manager.SetEntityPaintColour(42, scheme, 0, 0x00FFFFFFu);  // builds on the override
    Chapter override;
    ASSERT_TRUE(m_manager.FindEntityChapter(42, override));
    EXPECT_EQ(override.paintIndex[1], 5);
    EXPECT_EQ(override.paintIndex[0], 6);
    m_manager.SimShutdown();
    EXPECT_EQ(m_manager.GetPaintCount(), 5u);
    EXPECT_EQ(m_manager.GetAddedPaintCount(), 0);
    EXPECT_FALSE(m_manager.FindEntityChapter(42, override));
    EXPECT_FALSE(m_manager.HasPlayerChapter(Player::Base_PlayerID + 2));
}
}  // namespace

// An entity takes its owner's scheme and team number from the world's players, unless its owner
// plays for the reserved team 10001 or, in the survival modes, for a game team other than 0.
class ColourRules final : public ModMatchRules
{
public:
    uint32_t GetGameType() const override { return gameType; }
    int32_t GetGameTeamID(uint32_t) const override { return team; }
    uint32_t gameType = 4;
    int32_t team = 0;
};

TEST_F(TeamColourManagerTest, AnEntityTakesItsOwnersSchemeUnlessItsTeamIsLeftUncoloured)
{
    ModWorld world;
    world.AddPlayer(world.CreateModPlayer(Player::Base_PlayerID));
    world.AddPlayer(world.CreateModPlayer(Player::Base_PlayerID + 1));
    ColourRules rules;
    ModMatchRules::SetInstance(&rules);
    m_manager.SetPlayerChapter(Player::Base_PlayerID + 1, m_manager.FindChapter("vendrake_tide"));
    const Chapter scheme = m_manager.GetPlayerChapter(Player::Base_PlayerID + 1, 1);
    struct Case
    {
        const char* what;
        uint32_t gameType;
        int32_t team;
        bool coloured;
    };
    const Case cases[] = {
        {"skirmish", 4, 3, true},
        {"reserved team", 4, 10001, false},
        {"survival, team 0", 32, 0, true},
        {"survival, another team", 64, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rules.gameType = c.gameType;
        rules.team = c.team;
        Entity entity(42, nullptr);
        entity.SetOwnerID(Player::Base_PlayerID + 1);
        entity.SetActor(std::make_unique<ModActor>(nullptr, entity));
        m_manager.ApplyEntityColours(entity);
        const ModActor& actor = *ModActor::Of(entity);
        ASSERT_EQ(actor.FindKeyVariable("badge") != nullptr, c.coloured);
        if (c.coloured)
        {
            EXPECT_EQ(*actor.FindKeyVariable("badge"), scheme.badgePath);
            EXPECT_EQ(*actor.FindVariable("Team"), 2.0f);
        }
    }
    // No owner among the players, or no actor: nothing happens.
    Entity stray(43, nullptr);
    stray.SetOwnerID(Player::Base_PlayerID + 7);
    stray.SetActor(std::make_unique<ModActor>(nullptr, stray));
    m_manager.ApplyEntityColours(stray);
    EXPECT_EQ(ModActor::Of(stray)->FindKeyVariable("badge"), nullptr);
    Entity bare(44, nullptr);
    bare.SetOwnerID(Player::Base_PlayerID);
    m_manager.ApplyEntityColours(bare);
    ModMatchRules::SetInstance(nullptr);
}

// The session's hand-off sink records a simulation action's colour scheme and makes it the
// entity's override (an unknown name the first default scheme); without a manager it records.
TEST(TeamColourRecordingSinkTest, SchemesFromTheHandOffBecomeEntityOverrides)
{
    TeamColourRecordingSink sink;
    AnimatorRequest::TeamColour(7, "vendrake_tide").DeliverTo(sink);
    EXPECT_EQ(sink.Describe(), (std::vector<std::string>{"7 team colour vendrake_tide"}));
    TeamColourManager::Create();
    TeamColourManager& manager = *TeamColourManager::Instance();
    manager.LoadConfiguration(SampleConfig("armyPainterColours.lua"),
                              SampleConfig("defaultChapterColours.lua"), &Race);
    AnimatorRequest::TeamColour(7, "VENDRAKE_TIDE").DeliverTo(sink);
    AnimatorRequest::TeamColour(8, "no_such_scheme").DeliverTo(sink);
    Chapter shown;
    ASSERT_TRUE(manager.FindEntityChapter(7, shown));
    EXPECT_EQ(shown.keyName, u"vendrake_tide");
    ASSERT_TRUE(manager.FindEntityChapter(8, shown));
    EXPECT_EQ(shown.keyName, u"ordovar_iron_guard");
    EXPECT_EQ(sink.GetReceivedCount(), 3u);
    TeamColourManager::Destroy();
}

// A worn wargear shows the models of its owner's chapter as the manager knows it, else those of
// the owner's online level (-1 for an owner the match set-up gave none).
TEST(TeamColourRecordingSinkTest, WornWargearShowsTheModelsOfTheOwnersChapterAndLevel)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::FilePath::AddAlias("Attrib", "folder", std::string(source) + "/data/GameAssets/Data", 0);
    ASSERT_TRUE(ModManagers::StartUp());
    TeamColourManager::Create();
    TeamColourManager& manager = *TeamColourManager::Instance();
    manager.LoadConfiguration(SampleConfig("armyPainterColours.lua"),
                              SampleConfig("defaultChapterColours.lua"), &Race);
    manager.SetPlayerChapter(1000, manager.FindChapter("ordovar_iron_guard"));
    manager.SetPlayerOnlineLevel(1000, 7);
    manager.SetPlayerOnlineLevel(1001, 7);
    TeamColourRecordingSink sink;
    const char* pauldron = "wargear\\wargear\\slate_pauldron";
    const char* breakers = "sbps\\ordovar\\slate_breakers";
    AnimatorRequest::WargearAttachments(5, 1000, pauldron, breakers, true).DeliverTo(sink);
    AnimatorRequest::WargearAttachments(6, 1001, pauldron, breakers, true).DeliverTo(sink);
    AnimatorRequest::WargearAttachments(7, 1002, pauldron, "", false).DeliverTo(sink);
    AnimatorRequest::WargearAttachments(8, 1000, breakers, "", true).DeliverTo(sink);
    const auto shown = [](int entity, const char* model, bool on)
    {
        const std::string id = std::to_string(entity);
        return std::vector<std::string>{id + " text enable=" + (on ? "true" : ""),
                                        id + " text attachment_name=" + model,
                                        id + " event system\\animator_attachment"};
    };
    std::vector<std::string> expected;
    for (const auto& part :
         {shown(5, "slate_pauldron_iron", true), shown(6, "slate_pauldron_plate", true),
          shown(6, "slate_pauldron_gilt", true), shown(7, "slate_pauldron_plate", false)})
    {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(sink.Describe(), expected);
    EXPECT_FALSE(manager.HasPlayerChapter(1002)) << "no chapter made up for the owner";
    manager.SimShutdown();
    EXPECT_EQ(manager.GetPlayerOnlineLevel(1000), -1);
    TeamColourManager::Destroy();
    ModManagers::ShutDown();
    fs::FilePath::RemoveAlias("Attrib");
}

// The match start gives each player without a scheme its race's first default chapter (a race
// without chapters the lowest race's) and keeps the scheme the set-up gave.
TEST_F(TeamColourManagerTest, SimStartAttachesChaptersToPlayers)
{
    Chapter chosen = m_manager.FindChapter("vendrake_tide");
    chosen.pattern = 1;
    m_manager.SetPlayerChapter(1002, chosen);
    m_manager.OnSimStart({{1000, 1}, {1001, TeamColourManager::kUnknownRace}, {1002, 0}});
    struct Case
    {
        uint32_t player;
        const char16_t* key;
        int32_t pattern;
    };
    for (const Case& c : {Case{1000, u"vendrake_tide", 2}, Case{1001, u"ordovar_iron_guard", 1},
                          Case{1002, u"vendrake_tide", 1}})
    {
        ASSERT_TRUE(m_manager.HasPlayerChapter(c.player)) << c.player;
        testsupport::TraceCapture traces("failed to find a player's chapter");
        const Chapter chapter = m_manager.GetPlayerChapter(c.player, 0);
        EXPECT_EQ(traces.Count(), 0u);  // attached, not made up on the way
        EXPECT_EQ(chapter.keyName, c.key) << c.player;
        EXPECT_EQ(chapter.pattern, c.pattern) << c.player;
    }
    m_manager.SimShutdown();
    EXPECT_FALSE(m_manager.HasPlayerChapter(1000));
}

// At the match's start a player with a set-up colour record takes that scheme, and the
// entities already in the world are coloured; a strategic point of the local player's ally
// shows the local player's colours, an enemy's point and an ally's other entities their own.
TEST_F(TeamColourManagerTest, SimStartTakesTheSetUpsRecordsAndColoursTheWorld)
{
    testsupport::BlueprintFolder folder;
    const std::string art = "entity_blueprint_ext = { art_name = \"x\" }\n";
    folder.Write("EBPs/point.attr", art + "strategic_point_ext = {}\n");
    folder.Write("EBPs/hut.attr", art);
    ASSERT_TRUE(folder.Load());
    ModWorld world;
    for (uint32_t i = 0; i < 3; ++i)
    {
        world.AddPlayer(world.CreateModPlayer(Player::Base_PlayerID + i));
    }
    {
        GameEventSys::SimulationScope scope;
        for (uint32_t i = 0; i < 3; ++i)
        {
            world.GetAlliance().SetPlayerTeam(world.GetPlayerAt(i), i < 2 ? 0 : 1);
        }
    }
    ModGameInterface& holder = CreateModGameInterface();
    holder.AttachLocalPlayer(world.GetPlayerAt(0));
    const auto place = [&](const char* blueprint, uint32_t owner)
    {
        Entity* entity =
            world.CreateEntity(PropertyBagGroupManager::Instance()->GetGroup(blueprint),
                               Player::Base_PlayerID + owner, {});
        entity->SetActor(std::make_unique<ModActor>(nullptr, *entity));
        return entity;
    };
    const Entity* allyPoint = place("ebps\\point", 1);
    const Entity* enemyPoint = place("ebps\\point", 2);
    const Entity* allyHut = place("ebps\\hut", 1);

    ArmyColours record = m_manager.ToColourRecord(m_manager.FindChapter("vendrake_tide"));
    record.paints[0] = 2;
    m_manager.OnSimStart({{Player::Base_PlayerID, 0},
                          {Player::Base_PlayerID + 1, 0, &record},
                          {Player::Base_PlayerID + 2, 1}});
    const Chapter recorded = m_manager.GetPlayerChapter(Player::Base_PlayerID + 1, 0);
    EXPECT_EQ(recorded.keyName, u"vendrake_tide");
    EXPECT_EQ(recorded.paintIndex[0], 2);
    struct Case
    {
        const Entity* entity;
        float team;  // the colouring player's number
        uint32_t player;
    };
    for (const Case& c : {Case{allyPoint, 1.0f, Player::Base_PlayerID},
                          Case{enemyPoint, 3.0f, Player::Base_PlayerID + 2},
                          Case{allyHut, 2.0f, Player::Base_PlayerID + 1}})
    {
        SCOPED_TRACE(c.entity->GetID());
        const ModActor& actor = *ModActor::Of(*c.entity);
        ASSERT_NE(actor.FindVariable("Team"), nullptr);
        EXPECT_EQ(*actor.FindVariable("Team"), c.team);
        const Chapter scheme = m_manager.GetPlayerChapter(c.player, 0);
        EXPECT_EQ(*actor.FindKeyVariable("primary_colour"),
                  std::to_string(static_cast<int32_t>(
                      m_manager.GetPaint(scheme.paintIndex[0]).ColourNumber())));
    }
    // An entity that changes hands takes its new owner's colours, unless the change is
    // suppressed; a strategic point that leaves its owner and an entity destroyed lose "Team".
    Entity* hut = world.GetEntityFromID(allyHut->GetID());
    m_manager.SuppressColours(true);
    world.ChangeEntityOwner(*hut, Player::Base_PlayerID + 2);
    m_manager.SuppressColours(false);
    m_manager.SuppressColours(false);  // released once too often: ignored
    EXPECT_EQ(*ModActor::Of(*hut)->FindVariable("Team"), 2.0f);
    world.ChangeEntityOwner(*hut, Player::Base_PlayerID);
    EXPECT_EQ(*ModActor::Of(*hut)->FindVariable("Team"), 1.0f);
    m_manager.SuppressColours(true);
    world.ChangeEntityOwner(*world.GetEntityFromID(enemyPoint->GetID()), Player::Base_PlayerID);
    EXPECT_EQ(*ModActor::Of(*enemyPoint)->FindVariable("Team"), 0.0f);
    m_manager.OnPlayerNotify7(*dynamic_cast<ModPlayer*>(world.GetPlayerAt(0)), *hut);
    EXPECT_EQ(*ModActor::Of(*hut)->FindVariable("Team"), 0.0f);
    DestroyModGameInterface();
    m_manager.SimShutdown();
    // Detached: a change of hands after the match colours nothing.
    world.ChangeEntityOwner(*hut, Player::Base_PlayerID + 1);
    EXPECT_EQ(*ModActor::Of(*hut)->FindVariable("Team"), 0.0f);
}

// A campaign match names its players' chapters: the campaign's two players (the other way round
// on a networked campaign's joining machine unless the army builder made them), then the
// mission's computer players; an empty name leaves that player to its race's first chapter.
TEST_F(TeamColourManagerTest, ACampaignMatchNamesItsPlayersChapters)
{
    struct Case
    {
        bool armyBuilder;
        bool joined;
        std::vector<std::string> names;
    };
    const std::vector<std::string> players = {"a", "b"};
    for (const Case& c :
         {Case{false, false, {"a", "b", "c", ""}}, Case{false, true, {"b", "a", "c", ""}},
          Case{true, true, {"a", "b", "c", ""}}})
    {
        EXPECT_EQ(
            TeamColourManager::CampaignChapterNames(players, c.armyBuilder, c.joined, {"c", ""}),
            c.names);
    }
    EXPECT_EQ(TeamColourManager::CampaignChapterNames({"only"}, false, true, {}),
              (std::vector<std::string>{"", "only"}));

    const std::vector<std::string> names = {"vendrake_tide", "", "ordovar_iron_guard"};
    m_manager.OnSimStart({{1000, 0}, {1001, 1}, {1002, 1}}, &names);
    EXPECT_EQ(m_manager.GetPlayerChapter(1000, 0).keyName, u"vendrake_tide");
    EXPECT_EQ(m_manager.GetPlayerChapter(1001, 1).keyName, u"vendrake_tide");  // its race's
    EXPECT_EQ(m_manager.GetPlayerChapter(1002, 1).keyName, u"ordovar_iron_guard");
    m_manager.SimShutdown();
}

// Chapter names are UTF-8 in files and UTF-16 in chapters: a non-ASCII key read from the
// configuration is the UTF-16 name a peer or the profile gives, and FindChapter finds it.
TEST(TeamColourManagerNames, NonAsciiKeysAreFound)
{
    testsupport::TempFolder folder;
    const std::string paints = folder.Write(
        "paints.lua",
        "TeamColourInfoList = { Colours = { a = { teamColour = {1, 2, 3}, teamSpecular = {4, 5, 6},"
        " teamGloss = 1, paintLocId = 1, paintName = 'first', armyPainterVisibility = true } } }");
    const std::string chapters = folder.Write(
        "chapters.lua",
        "ChapterColours = { { chapterKeyName = 'ordovar_first', chapterNameID = 0, teamTex = '0',"
        " usableRaces = {'ordovar'}, armyPainterVisibility = true, primaryColourName = 'first',"
        " secondaryColourName = 'first', tintColourName = 'first', extraColourName = 'first',"
        " badge1Tex = 'b' },"
        " { chapterKeyName = 'ordovar_\xC3\xA4rger', chapterNameID = 0, teamTex = '0', usableRaces "
        "= {'ordovar'},"
        " armyPainterVisibility = true, primaryColourName = 'first',"
        " secondaryColourName = 'first', tintColourName = 'first', extraColourName = 'first',"
        " badge1Tex = 'b' } }");
    TeamColourManager manager;
    manager.LoadConfiguration(paints, chapters, &Race);
    ASSERT_EQ(manager.GetDefaultChapterList(0).size(), 2u);
    EXPECT_EQ(manager.GetDefaultChapterList(0)[1].keyName, u"ordovar_\u00e4rger");
    EXPECT_TRUE(manager.IsDefaultChapterName(u"ORDOVAR_\u00e4rger"));
    EXPECT_EQ(manager.FindChapter("Ordovar_\xC3\xA4rger").keyName, u"ordovar_\u00e4rger");
    // A name cut inside a character or an unknown one gives the first chapter.
    EXPECT_EQ(manager.FindChapter("ordovar_\xC3").keyName, u"ordovar_first");
}

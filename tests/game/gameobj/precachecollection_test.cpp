// The precache's collection rules by game type over a small blueprint database, the splat
// textures of what it collected, and the render models of the wargear it collected.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/resource/warehouse.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/precache/precachecollection.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/simulation/actions/applydeformationaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/simvis/animatorblueprint.h"
#include "shared/userinterfaceproxies/textureinvtypeinfo.h"

namespace
{
// Checks which blueprints the precache picks for a match and what it then loads for them. SetUp
// writes a small tree of blueprint files and loads it into the shared PropertyBagGroupManager; the
// game type tests describe a match with Slot and Match and compare the strings Collect makes of
// the resulting list. Later tests fill a PrecacheItemList by hand and follow it on to splat names,
// render models and decorator textures. The managers are reached through process-wide instances,
// so whatever a test creates there has to be destroyed before the next one runs.
class PrecacheCollectionTest : public ::testing::Test
{
protected:
    // The files are written before Load, which reads the folder as it stands; a test that adds a
    // blueprint later has to call Load again.
    void SetUp() override
    {
        // Race ids 0 and 1 are the values the tests pass to Slot, and hero index 0 picks the first
        // hero_list entry, the warden squad.
        m_folder.Write("RaceBPs/vendrake.attr",
                       "race_bag = { race_id = 0, race_path = { path_name = \"vendrakes\" }, "
                       "hero_list = { { name = \"Warden\", unit_sbp = "
                       "\"sbps\\pvp\\vendrakes\\heroes\\warden\" } } }");
        m_folder.Write("RaceBPs/ordovar.attr",
                       "race_bag = { race_id = 1, race_path = { path_name = \"ordovars\" } }");
        // The mixed spelling is deliberate input: "EBPs/PVP/Vendrakes/Bunker.attr" is collected as
        // "ebps\pvp\vendrakes\bunker", so names are lower case with backslashes. The heroes entity
        // and the neutral wall must stay out of the expected lists below.
        for (const char* path :
             {"EBPs/pvp/vendrakes/sentry.attr", "EBPs/PVP/Vendrakes/Bunker.attr",
              "EBPs/pvp/vendrakes/heroes/warden.attr", "EBPs/pvp/ordovars/slinger.attr",
              "EBPs/pvp/vendrakesX/odd.attr", "EBPs/core/spawner.attr", "EBPs/neutral/wall.attr"})
        {
            m_folder.Write(path, "entity_blueprint_ext = {}\n");
        }
        // Near misses again: raiders needs an active BastionManager, captain a campaign of its
        // race, and recruits, in a drills folder beside heroes, is expected nowhere.
        for (const char* path :
             {"SBPs/pvp/vendrakes/watch.attr", "SBPs/pvp/vendrakes/heroes/warden.attr",
              "SBPs/pvp/ordovars/line.attr", "SBPs/core/raiders.attr",
              "SBPs/xp2/campaign/race_ordovar/heroes/captain.attr",
              "SBPs/xp2/campaign/race_ordovar/drills/recruits.attr"})
        {
            m_folder.Write(path,
                           "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
        }
        // The result is kept while the load errors are reported as non-fatal failures; asserting
        // at once would end SetUp before their text is shown.
        const bool loaded = m_folder.Load();
        for (const std::string& error : PropertyBagGroupManager::Instance()->GetLoadErrors())
        {
            ADD_FAILURE() << error;
        }
        ASSERT_TRUE(loaded);
    }
    // Also runs after tests that never created the manager; the survival test relies on it and
    // does not clean up itself.
    void TearDown() override { BastionManager::Destroy(); }

    static GameInfo Match(uint32_t type, std::vector<GameInfo::PlayerInfo> slots)
    {
        GameInfo info;
        info.SetGameType(type);
        // The player count comes first because the loop writes into the slots through GetPlayer.
        info.SetPlayerCount(slots.size());
        for (size_t i = 0; i < slots.size(); ++i)
        {
            info.GetPlayer(i) = slots[i];
        }
        return info;
    }
    // A hero of -1 means no hero squad; a level of -1 is passed through as it is and shows up as
    // "-1" in the collected strings.
    static GameInfo::PlayerInfo Slot(GameInfo::PlayerKind kind, uint8_t race, int32_t level,
                                     std::u16string chapter, int32_t hero = -1)
    {
        GameInfo::PlayerInfo slot;
        slot.kind = kind;
        slot.raceId = race;
        slot.onlineLevel = level;
        slot.colours.chapterName = std::move(chapter);
        slot.heroIndex = hero;
        return slot;
    }
    // "name level kind" for each collected group, in collection order.
    static std::vector<std::string> Collect(const GameInfo& info)
    {
        // Every call starts from an empty list, so two calls in one test do not add up. The
        // chapter is left out of the strings, so these expectations cannot tell two chapters
        // apart.
        PrecacheItemList list;
        PrecacheCollection::CollectForGameType(list, info, *PropertyBagGroupManager::Instance());
        std::vector<std::string> names;
        for (const PrecacheItemList::GroupPair& pair : list.GetGroups())
        {
            names.push_back(pair.what->GetFilename() + " " + std::to_string(pair.item.onlineLevel) +
                            " " + std::to_string(pair.item.kind));
        }
        return names;
    }

    testsupport::BlueprintFolder m_folder;
};
}  // namespace

TEST_F(PrecacheCollectionTest, AnArmySlotTakesItsRaceFoldersUnderItsLevelAndChapter)
{
    // Two Vendrake slots of one level and chapter share the groups; an Ordovar slot adds its
    // own; an observer and an open slot add nothing; a hero slot adds its hero squad.
    const GameInfo info = Match(
        GT_MULTIPLAYER_FFA_SOLO,
        {Slot(GameInfo::LocalHuman, 0, 3, u"Red", 0), Slot(GameInfo::RemoteComputer, 0, 3, u"Red"),
         Slot(GameInfo::RemoteHuman, 1, -1, u""), Slot(GameInfo::LocalObserver, 1, 5, u"Blue"),
         Slot(GameInfo::Open, 0, 7, u"")});
    // Within a folder the order follows the blueprint names, not the slots: the Ordovar slot is
    // third, yet slinger comes first. Levels 5 and 7 appear nowhere because the observer and the
    // open slot are skipped, and the second Vendrake slot repeats nothing.
    const std::vector<std::string> expected = {
        "ebps\\pvp\\ordovars\\slinger -1 0",
        "ebps\\pvp\\vendrakes\\bunker 3 0",
        "ebps\\pvp\\vendrakes\\sentry 3 0",
        // the prefix is a text prefix: a folder beginning with the race's name matches too
        "ebps\\pvp\\vendrakesx\\odd 3 0",
        // the hero squad, under the item applied last
        "sbps\\pvp\\vendrakes\\heroes\\warden 3 0",
        "sbps\\pvp\\ordovars\\line -1 0",
        "sbps\\pvp\\vendrakes\\watch 3 0",
    };
    EXPECT_EQ(Collect(info), expected);
}

TEST_F(PrecacheCollectionTest, SurvivalTakesTheCoreAndCampaignWithoutACampaignNothing)
{
    const GameInfo survival =
        Match(GT_MULTIPLAYER_BASTION, {Slot(GameInfo::LocalHuman, 0, 3, u"Red")});
    // The slot's race, level and chapter have no effect here: the core entity is listed with level
    // -1 and kind 2.
    EXPECT_EQ(Collect(survival), std::vector<std::string>{"ebps\\core\\spawner -1 2"});
    // The same match now yields the core squad as well, so the difference comes from the manager
    // being active and not from the GameInfo.
    BastionManager::Create();
    BastionManager::Instance()->SetActive(true);
    EXPECT_EQ(Collect(survival),
              (std::vector<std::string>{"ebps\\core\\spawner -1 2", "sbps\\core\\raiders -1 2"}));

    // This test creates no CampaignManager, so there is no race to take folders from and the list
    // stays empty.
    const GameInfo campaign =
        Match(GT_MULTIPLAYER_CAMPAIGN, {Slot(GameInfo::LocalHuman, 0, 3, u"Red")});
    EXPECT_TRUE(Collect(campaign).empty());
}

TEST_F(PrecacheCollectionTest, CampaignTakesTheArmyFoldersOfTheCampaignsRace)
{
    CampaignManager::Create();
    auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
    // The campaign's race is Ordovar while the slot below is Vendrake (race 0); the expected
    // captain shows that the campaign state decides, not the slot.
    state->SetRaceBlueprint(PropertyBagGroupManager::Instance()->GetGroup("racebps\\ordovar"));
    CampaignManager::Instance()->SetCurrentState(std::move(state));
    const GameInfo campaign =
        Match(GT_MULTIPLAYER_CAMPAIGN, {Slot(GameInfo::LocalHuman, 0, 3, u"Red")});
    const std::vector<std::string> collected = Collect(campaign);
    // The manager has to live until Collect has read its state. The result holds copied strings,
    // so it can still be compared once the manager is gone.
    CampaignManager::Destroy();
    EXPECT_EQ(collected,
              std::vector<std::string>{"sbps\\xp2\\campaign\\race_ordovar\\heroes\\captain -1 1"});
}

TEST(PrecacheCollectionPrefixTest, PrefixesAreKeptOnceAndTooLongOnesRefused)
{
    std::vector<PrecacheCollection::Prefix> prefixes;
    // A prefix is a duplicate only if its whole entry matches: the same path is refused with first
    // field 1 and accepted with 2. The length limit is inclusive, so kMaxPrefixLength characters
    // pass and one more is refused, which leaves three entries.
    EXPECT_TRUE(PrecacheCollection::AddPrefix(prefixes, {1, u"A", "sbps\\pvp\\x"}));
    EXPECT_FALSE(PrecacheCollection::AddPrefix(prefixes, {1, u"A", "sbps\\pvp\\x"}));
    EXPECT_TRUE(PrecacheCollection::AddPrefix(prefixes, {2, u"A", "sbps\\pvp\\x"}));
    EXPECT_TRUE(PrecacheCollection::AddPrefix(
        prefixes, {1, u"A", std::string(PrecacheCollection::kMaxPrefixLength, 'a')}));
    EXPECT_FALSE(PrecacheCollection::AddPrefix(
        prefixes, {1, u"A", std::string(PrecacheCollection::kMaxPrefixLength + 1, 'a')}));
    EXPECT_EQ(prefixes.size(), 3u);
    // The folder name matches the race_ordovar directory written by SetUp; a race without a
    // campaign folder gives an empty string.
    EXPECT_EQ(PrecacheCollection::CampaignRaceFolder("Ordovar"), "race_ordovar");
    EXPECT_EQ(PrecacheCollection::CampaignRaceFolder("vendrake"), "");
}

namespace
{
// Keeps the names the precache hands it.
class RecordingSplats : public ModTerrainDeformation::SplatLayer
{
public:
    void CreateSplat(ModTerrainDeformation::SplatHandle, const std::string&, const Splat&) override
    {
    }
    void DeleteSplat(ModTerrainDeformation::SplatHandle) override {}
    // Names are kept in call order, repeats included.
    void PrecacheSplat(const std::string& name) override { precached.push_back(name); }
    void ClearArea(const Math::Vector3f&, float) override {}
    std::vector<std::string> precached;
};
}  // namespace

TEST_F(PrecacheCollectionTest, TheSplatsOfCollectedDeformationsAndTerrainHitsArePrecached)
{
    // A weapon whose terrain hit lays a splat, beside an action list of deformations.
    ASSERT_TRUE(ModTerrainDeformation::Create());
    RecordingSplats splats;
    // The layer is a local handed over by address, so it has to outlive the PrecacheGroundMarks
    // call that writes to it.
    ModTerrainDeformation::Instance()->SetSplatLayer(&splats);
    m_folder.Write("weapons/Weapon/shell.attr",
                   "weapon_bag = { area_effect = <area_effect> {"
                   " area_info = { area_type = \"circle\", radius = 4 }, use_terrain_hit = true,"
                   " terrain_hit = { splats = { splat_list = {"
                   " { terrain_material = \"\", splat_texture = \"splat_dirt\" } } } } } }\n");
    m_folder.Write("attributes.attr", "type_unit_class = { \"line\" }");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    // SetUp loaded the tree before the weapon existed, so a second load is needed before shell can
    // be looked up. The terrain deformation instance is created ahead of it because the names it
    // holds later include the loaded terrain hit's.
    ASSERT_TRUE(m_folder.Load());
    const PropertyBagGroup* shell =
        PropertyBagGroupManager::Instance()->GetGroup("weapons\\weapon\\shell");
    ASSERT_NE(shell, nullptr);

    // A hit list: a deformation inside a probability action, then one of its own.
    const auto deformation = [](const char* texture)
    {
        auto* action = new ApplyDeformationAction();
        action->splats.push_back({dca::Key(), texture});
        return action;
    };
    // The nested splat_probe can be found only by descending into the probability action, while
    // splat_scorch sits directly in the list.
    auto* chance = new ProbabilityActionInfo();
    chance->subActions.push_back(deformation("splat_probe"));
    ActionList hits{chance, deformation("splat_scorch")};

    PrecacheItemList list;
    // The list is given the address of hits, so hits and its actions must stay alive until the
    // splat names have been collected and laid.
    list.AddActionList(&hits);
    list.AddGroup(shell);
    int passes = 0;
    list.CollectAllDependentPBGs(passes);
    std::vector<Dictionary::Key> keys;
    PrecacheCollection::CollectSplatTextureKeys(list, keys);
    std::vector<std::string> names;
    for (const Dictionary::Key key : keys)
    {
        names.push_back(Dictionary::Instance().GetString(key));
    }
    // The action lists first (the composite's child, then the plain one), then the weapon's
    // terrain hit.
    EXPECT_EQ(names, (std::vector<std::string>{"splat_probe", "splat_scorch", "splat_dirt"}));

    // The precache lays every name it holds (the loaded terrain hit's, the walk's), then
    // forgets them all.
    PrecacheCollection::PrecacheGroundMarks(list);
    // A lower bound, since names held from the load and names found by the walk are both laid; the
    // loop then looks for each expected name without regard to order.
    EXPECT_GE(splats.precached.size(), 3u);
    for (const std::string& name : names)
    {
        EXPECT_NE(std::find(splats.precached.begin(), splats.precached.end(), name),
                  splats.precached.end())
            << name;
    }
    EXPECT_TRUE(ModTerrainDeformation::Instance()->GetSplatNames().empty());
    // The nested action is reachable only through chance, so it goes first; the loop then deletes
    // chance itself.
    delete chance->subActions.front();
    for (ActionInfo* info : hits)
    {
        delete info;
    }
    ModTerrainDeformation::Destroy();
    FamilyManager::Destroy();
}

namespace
{
class RecordingWargearLoader final : public Wargear::PrecacheLoader
{
public:
    // Records each request in order without loading, so the test can compare sequence and repeats.
    void LoadAnimatorBlueprint(const std::string& name) override { loaded.push_back(name); }
    std::vector<std::string> loaded;
};
}  // namespace

// Each collected wargear loads its render models for the level and chapter it was collected
// under; other groups load nothing.
TEST_F(PrecacheCollectionTest, CollectedWargearLoadsItsModelsForItsLevelAndChapter)
{
    // Built by hand with type 21, the wargear type the collector accepts. The bag is filled before
    // AddBag takes ownership of it.
    auto group = std::make_unique<PropertyBagGroup>("wargear\\wargear\\pack", "", 21, 0);
    auto bag = std::make_unique<Wargear>();
    bag->renderModels = {dca::GetKey("pack")};
    // The two numbers are a level range: 3 lies within 2 to 5 and gets pack_trim, 1 does not, and
    // -1 matches as any level.
    bag->levelRenderModels = {{dca::GetKey("pack_trim"), 2, 5}};
    bag->chapterRenderModels = {{dca::GetKey("pack_ember"), u"ember_tide"}};
    group->AddBag(Wargear::kKey, std::move(bag));
    group->SetLoadComplete();
    const PropertyBagGroup* squad =
        PropertyBagGroupManager::Instance()->GetGroup("sbps\\pvp\\vendrakes\\watch");
    ASSERT_NE(squad, nullptr);

    PrecacheItemList list;
    list.SetCurrent({3, u"", 0});
    list.AddGroup(group.get());
    list.AddGroup(squad);
    // "Ember_Tide" still matches the bag's "ember_tide", so chapters are compared without regard
    // to case.
    list.SetCurrent({1, u"Ember_Tide", 0});
    list.AddGroup(group.get());
    list.SetCurrent({-1, u"", 3});
    list.AddGroup(group.get());
    RecordingWargearLoader loader;
    // The one group is kept three times, as its level and chapter differ each time, and each entry
    // asks for two models: 2 + 2 + 2 = 6. The squad adds none, and the specific model precedes the
    // plain pack.
    EXPECT_EQ(PrecacheCollection::PrecacheWargear(list, loader), 6u);
    EXPECT_EQ(loader.loaded, (std::vector<std::string>{"pack_trim", "pack",     // level 3
                                                       "pack_ember", "pack",    // the chapter's
                                                       "pack_trim", "pack"}));  // any level

    // The game's loader loads the animator blueprints through the warehouse; without their
    // art (no model files here) none is found.
    PrecacheCollection::WargearLoader game;
    // The return value counts requests, so it is still 6 although GetFoundCount reports 0.
    EXPECT_EQ(PrecacheCollection::PrecacheWargear(list, game), 6u);
    EXPECT_EQ(game.GetFoundCount(), 0u);
    for (const char* name : {"pack", "pack_trim", "pack_ember"})
    {
        Inv::Resource* loaded = nullptr;
        EXPECT_TRUE(
            Inv::Warehouse::Instance().FindNamedResource(loaded, name, GetAnimatorBlueprintType()))
            << name;
    }
    Inv::Warehouse::Instance().Flush();
}

// The game's loader fetches the wargear's decorator textures as UI textures of the warehouse
// and keeps no reference; textures the data does not have load nothing and count nothing.
TEST_F(PrecacheCollectionTest, GameLoaderFetchesTheDecoratorTexturesFromTheWarehouse)
{
    // No render models are set, so Precache returns 0 whatever happens to the textures.
    Wargear bag;
    bag.replacementDecorator = "cloak";
    bag.decoratorName = "ember_plate";
    PrecacheCollection::WargearLoader game;
    EXPECT_EQ(bag.Precache(0, u"", game), 0u);
    EXPECT_EQ(game.GetTextureCount(), 0u);
    const std::string folder = "DATA:UI/textures/neutral/decorators/";
    // Each decorator name expands to three textures, _self, _enemy and _ally; decoratorName adds
    // the upgrades folder. Finding an entry shows the name was requested, not that a texture was
    // loaded.
    for (const std::string& name :
         {folder + "cloak_self", folder + "cloak_enemy", folder + "cloak_ally",
          folder + "upgrades/ember_plate_self", folder + "upgrades/ember_plate_enemy",
          folder + "upgrades/ember_plate_ally"})
    {
        Inv::Resource* loaded = nullptr;
        EXPECT_TRUE(Inv::Warehouse::Instance().FindNamedResource(loaded, name.c_str(),
                                                                 RenderProxy::GetTextureTypeInfo()))
            << name;
    }
}

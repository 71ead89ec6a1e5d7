// The levelling extensions: experience and levels by the squad's table and maximum level, the
// events of a grant, automatic attribute points, sharing by a redirecting squad, the
// discretionary upgrades, the reset message, the sync token's levels, and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/wargearapplymodifiersaction.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/levelingext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/weapon/levelmodifier.h"
#include "savebytes.h"
#include "simworld.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

PropertyBagGroup& Mutable(const PropertyBagGroup* group)
{
    return const_cast<PropertyBagGroup&>(*group);
}

// Squads gain experience through squad modifier 15 by the factor the test gives them.
class GainModifiers final : public BlueprintCostModifiers
{
public:
    GainModifiers() { BlueprintCostModifiers::Install(this); }
    ~GainModifiers() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifySquadValue(float value, const Squad* squad, uint32_t index) const override
    {
        auto at = factors.find(squad);
        return index == 15 && at != factors.end() ? value * at->second : value;
    }
    std::map<const Squad*, float> factors;
};

class LevelingExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.rules.gameType = 0x4;  // skirmish: the squads' own tables
        soldier = sim.blueprints.Make("ebps\\soldier", {});
        hero = sim.blueprints.Make("ebps\\hero", {"leveling_ext"});
    }

    // A squad blueprint levelling over five rows (0, 100, 300, 600, 1000 experience, one
    // discretionary point a level, sharing radius 20) up to level 3.
    const PropertyBagGroup* LevelingSquad(const std::string& name, SquadLevelingExtInfo*& info,
                                          std::vector<std::string> bags = {})
    {
        bags.insert(bags.end(), {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                 "squad_leveling_ext"});
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags, 1);
        auto bag = std::make_unique<SquadLevelingExtInfo>();
        bag->overrideTables = std::make_unique<LevelXPTableSet>();
        bag->overrideTables->sharingRadius = 20.0f;
        std::vector<LevelXPTable::Row>& rows = bag->overrideTables->rows.Rows();
        rows.clear();
        for (float xp : {0.0f, 100.0f, 300.0f, 600.0f, 1000.0f})
        {
            rows.push_back({xp, static_cast<uint32_t>(rows.size()), 1.0f, 1.0f});
        }
        bag->maxLevel = 3;
        info = bag.get();
        Mutable(blueprint).AddBag(SquadLevelingExtInfo::kKey, std::move(bag));
        return blueprint;
    }
    Squad* SpawnSquad(const PropertyBagGroup* blueprint, uint32_t owner, int count, float x)
    {
        return sim.SpawnSquad(blueprint, soldier, owner, count, x, 0.0f);
    }
    static SquadLevelingExt& Leveling(const Squad* squad)
    {
        SquadLevelingExt* leveling = FindSquadLevelingExt(squad);
        EXPECT_NE(leveling, nullptr);
        return *leveling;
    }
    std::vector<int32_t> LevelingEvents() const
    {
        std::vector<int32_t> codes;
        for (const auto& event : sim.events.events)
        {
            if (event.id >= GameEventSys::GE_EntityLevelUp &&
                event.id <= GameEventSys::GE_SquadXPGained)
            {
                codes.push_back(event.id);
            }
        }
        return codes;
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* hero = nullptr;
};

// Thresholds reach their level exactly, the maximum level caps the level while experience
// grows, a rise sends the XP event and then the level-up event, and the level's automatic
// points follow the game type's allocation list.
TEST_F(LevelingExtTest, GrantsRaiseTheLevelUpToTheMaximumWithTheirEvents)
{
    SquadLevelingExtInfo* info = nullptr;
    const PropertyBagGroup* blueprint = LevelingSquad("sbps\\veterans", info);
    info->skirmish.entries = {{AttributePoints::kHealth, 0.5f, SquadLevelingExtInfo::kPrimary},
                              {AttributePoints::kRanged, 0.4f, SquadLevelingExtInfo::kSecondary}};
    info->skirmish.sum = 0.9f;
    Squad* squad = SpawnSquad(blueprint, kPlayerA, 2, 0.0f);
    SquadLevelingExt& leveling = Leveling(squad);
    EXPECT_EQ(leveling.GetLevel(), 0u);
    EXPECT_TRUE(LevelingEvents().empty());  // creation sends nothing

    leveling.GrantExperience(99.5f);
    EXPECT_EQ(leveling.GetLevel(), 0u);
    EXPECT_EQ(LevelingEvents(), std::vector<int32_t>{GameEventSys::GE_SquadXPGained});
    leveling.GrantExperience(0.5f);  // exactly row 1's experience
    EXPECT_EQ(leveling.GetLevel(), 1u);
    EXPECT_EQ(LevelingEvents(),
              (std::vector<int32_t>{GameEventSys::GE_SquadXPGained, GameEventSys::GE_SquadXPGained,
                                    GameEventSys::GE_SquadLevelUp}));
    EXPECT_EQ(sim.events.events.back().entityID, squad->GetID());
    EXPECT_EQ(sim.events.events.back().value, 1u);

    leveling.GrantExperience(2000.0f);  // row 4's experience, but the maximum is 3
    EXPECT_EQ(leveling.GetLevel(), 3u);
    EXPECT_FLOAT_EQ(leveling.GetExperience(), 2100.0f);
    // Level 3: a budget of trunc(3 x 0.9) = 2, health up to floor(1.5), ranged up to floor(1.2).
    EXPECT_EQ(leveling.GetTotalPoints().Get(AttributePoints::kHealth), 1u);
    EXPECT_EQ(leveling.GetTotalPoints().Get(AttributePoints::kRanged), 1u);
    EXPECT_EQ(leveling.GetLevelProgress(), 0.0f);

    // The squad's experience modifier (15) scales what it gains and what the event reports.
    GainModifiers modifiers;
    modifiers.factors[squad] = 2.0f;
    leveling.GrantExperience(10.0f);
    EXPECT_FLOAT_EQ(leveling.GetExperience(), 2120.0f);
    EXPECT_FLOAT_EQ(sim.events.events.back().amount, 20.0f);
    EXPECT_EQ(sim.events.events.back().id, GameEventSys::GE_SquadXPGained);

    // Message 17 resets the levelling.
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_HealthReset));
    EXPECT_EQ(leveling.GetLevel(), 0u);
    EXPECT_EQ(leveling.GetExperience(), 0.0f);
    EXPECT_EQ(leveling.GetTotalPoints(), AttributePoints());
    EXPECT_EQ(leveling.GetDebugString().rfind("SquadLevelingExt: \nLevelingBase: \n", 0), 0u);
}

// A redirecting squad shares a grant equally among the levelling objects of its player's
// entities in range: a squad found through two members gets one share, sharers and other
// players' squads get none, and the sharer keeps nothing; a sharer without receivers grants
// nothing.
TEST_F(LevelingExtTest, ARedirectingSquadSharesAmongItsPlayersReceiversInRange)
{
    SquadLevelingExtInfo* sharing = nullptr;
    const PropertyBagGroup* sharerBlueprint = LevelingSquad("sbps\\banner", sharing);
    sharing->redirectXP = true;
    SquadLevelingExtInfo* plain = nullptr;
    const PropertyBagGroup* receiverBlueprint = LevelingSquad("sbps\\line", plain);

    Squad* sharer = SpawnSquad(sharerBlueprint, kPlayerA, 2, 0.0f);
    Squad* pair = SpawnSquad(receiverBlueprint, kPlayerA, 2, 3.0f);
    Squad* single = SpawnSquad(receiverBlueprint, kPlayerA, 1, -4.0f);
    Entity* loner = sim.Spawn(hero, kPlayerA, 0.0f, 5.0f);
    Squad* otherSharer = SpawnSquad(sharerBlueprint, kPlayerA, 1, 6.0f);
    Squad* far = SpawnSquad(receiverBlueprint, kPlayerA, 1, 60.0f);
    Squad* enemy = SpawnSquad(receiverBlueprint, kEnemy, 1, 2.0f);
    ASSERT_NE(FindLevelingExt(loner), nullptr);

    Leveling(sharer).GrantExperience(90.0f);
    EXPECT_EQ(Leveling(sharer).GetExperience(), 0.0f);
    EXPECT_FLOAT_EQ(Leveling(pair).GetExperience(), 30.0f);
    EXPECT_FLOAT_EQ(Leveling(single).GetExperience(), 30.0f);
    EXPECT_FLOAT_EQ(FindLevelingExt(loner)->GetExperience(), 30.0f);
    EXPECT_EQ(Leveling(otherSharer).GetExperience(), 0.0f);
    EXPECT_EQ(Leveling(far).GetExperience(), 0.0f);
    EXPECT_EQ(Leveling(enemy).GetExperience(), 0.0f);

    Squad* alone = SpawnSquad(sharerBlueprint, kPlayerA, 1, 120.0f);
    Leveling(alone).GrantExperience(50.0f);
    EXPECT_EQ(Leveling(alone).GetExperience(), 0.0f);
    EXPECT_EQ(Leveling(far).GetExperience(), 0.0f);
}

// An entity levelling on its own: its level is used only without a squad and above level 0;
// a grant sends the entity's XP event and turns its health extension's execution on.
TEST_F(LevelingExtTest, AnEntityLevelsOnItsOwnAndWakesItsHealth)
{
    const PropertyBagGroup* healthy =
        sim.blueprints.Make("ebps\\healthy_hero", {"leveling_ext", "health_ext"});
    Entity* loner = sim.Spawn(healthy, kPlayerA, 0.0f, 0.0f);
    LevelingExt* leveling = FindLevelingExt(loner);
    ASSERT_NE(leveling, nullptr);
    ASSERT_NE(loner->GetController()->QI(EXTID_Health), nullptr);
    loner->GetController()->DisableExtensionExecute(EXTID_Health);
    EXPECT_FALSE(leveling->IsLevelingUsed());
    leveling->GrantExperience(25.0f);
    EXPECT_FLOAT_EQ(leveling->GetExperience(), 25.0f);
    EXPECT_EQ(LevelingEvents(), std::vector<int32_t>{GameEventSys::GE_EntityXPGained});
    EXPECT_EQ(sim.events.events.back().entityID, loner->GetID());
    EXPECT_TRUE(loner->GetController()->IsExtensionExecuteEnabled(EXTID_Health));
    // Without levelling data the only level is 0.
    EXPECT_EQ(leveling->GetLevel(), 0u);
    EXPECT_NE(leveling->GetDebugString().find(" Entity Leveling Used?: NO\n"), std::string::npos);
    // A member levels through its squad; its own extension is not used.
    SquadLevelingExtInfo* info = nullptr;
    Squad* squad =
        sim.SpawnSquad(LevelingSquad("sbps\\heroes", info), hero, kPlayerA, 1, 9.0f, 0.0f);
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    EXPECT_EQ(FindLevelingExt(member)->GetLevelTable().GetLastIndex(), 4u);  // the squad's
    EXPECT_FALSE(FindLevelingExt(member)->IsLevelingUsed());

    // The member's damage modifiers read the "leveling_ext" rows at the squad's melee and
    // ranged points, not at its level.
    auto rows = std::make_unique<LevelingExtInfo>();
    rows->rows.clear();
    for (float modifier : {1.0f, 1.5f, 2.0f})
    {
        AttribLevelRow row;
        row.meleeDamageModifier = modifier;
        row.rangedDamageModifier = modifier + 10.0f;
        rows->rows.push_back(row);
    }
    Mutable(hero).AddBag(LevelingExtInfo::kKey, std::move(rows));
    Leveling(squad).GrantExperience(650.0f);  // level 3
    Leveling(squad).AddBonusAttributePoints(AttributePoints::kMelee, 2);
    EXPECT_EQ(Leveling(squad).GetLevel(), 3u);
    EXPECT_FLOAT_EQ(GetEntityLevelModifier(member, true), 2.0f);
    EXPECT_FLOAT_EQ(GetEntityLevelModifier(member, false), 11.0f);
}

// A wargear's level-scaled modifiers take the wearer's level: a member without levelling of its
// own takes its squad's, a squad owner its own, and without any levelling the level is 0.
TEST_F(LevelingExtTest, AWearersLevelComesFromItsSquadWithoutLevellingOfItsOwn)
{
    SquadLevelingExtInfo* info = nullptr;
    Squad* veterans = SpawnSquad(LevelingSquad("sbps\\veterans", info), kPlayerA, 2, 0.0f);
    Squad* recruits = SpawnSquad(sim.SquadBlueprint("recruits"), kPlayerA, 1, 12.0f);
    Leveling(veterans).GrantExperience(650.0f);  // level 3
    ASSERT_EQ(Leveling(veterans).GetLevel(), 3u);
    const Entity* veteran = sim.world.GetEntityFromID(veterans->GetMemberIDs()[0]);
    const Entity* recruit = sim.world.GetEntityFromID(recruits->GetMemberIDs()[0]);
    EXPECT_EQ(WargearApplyModifiersAction::WearerLevel(ConstOwnerPointer(veteran)), 3);
    EXPECT_EQ(WargearApplyModifiersAction::WearerLevel(
                  ConstOwnerPointer(static_cast<const Squad*>(veterans))),
              3);
    EXPECT_EQ(WargearApplyModifiersAction::WearerLevel(ConstOwnerPointer(recruit)), 0);
    EXPECT_EQ(WargearApplyModifiersAction::WearerLevel(ConstOwnerPointer()), 0);
}

// The blueprint's discretionary upgrades are applied to the squad's container once their
// requirements are met, each once, and never without an upgrade extension.
TEST_F(LevelingExtTest, DiscretionaryUpgradesApplyOnceWhenMet)
{
    const PropertyBagGroup* upgrade = sim.blueprints.Make("upgrade\\veteran_drill", {}, 5);
    auto bag = std::make_unique<UpgradeBag>();
    bag->ownerType = UpgradeBag::OT_Self;
    Mutable(upgrade).AddBag(UpgradeBag::kKey, std::move(bag));
    SquadLevelingExtInfo* info = nullptr;
    const PropertyBagGroup* blueprint = LevelingSquad("sbps\\drilled", info, {"squad_upgrade_ext"});
    info->discretionaryUpgrades = {nullptr, upgrade};
    Mutable(blueprint).AddBag(SquadUpgradeExtInfo::kKey, std::make_unique<SquadUpgradeExtInfo>());
    SquadLevelingExtInfo* without = nullptr;
    const PropertyBagGroup* plain = LevelingSquad("sbps\\undrilled", without);
    without->discretionaryUpgrades = {upgrade};

    Squad* squad = SpawnSquad(blueprint, kPlayerA, 1, 0.0f);
    SquadUpgradeExt* upgrades = FindSquadUpgradeExt(squad);
    ASSERT_NE(upgrades, nullptr);
    EXPECT_TRUE(upgrades->GetUpgrades().GetCompleted().empty());  // creation changes nothing
    Leveling(squad).GrantExperience(10.0f);
    Leveling(squad).GrantExperience(10.0f);
    Leveling(squad).AddBonusAttributePoints(AttributePoints::kHealth, 1);
    EXPECT_EQ(upgrades->GetUpgrades().GetCompleted(),
              std::vector<const PropertyBagGroup*>{upgrade});

    Squad* other = SpawnSquad(plain, kPlayerA, 1, 30.0f);
    Leveling(other).GrantExperience(10.0f);
    EXPECT_EQ(FindSquadUpgradeExt(other), nullptr);
}

std::vector<uint8_t> SaveBytes(const Extension& extension)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    fs::Chunky out(stream);
    extension.SaveExt(out);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Loads the bytes as the version; false also when the reader throws.
bool LoadBytes(Extension& extension, std::vector<uint8_t> bytes, uint32_t version)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    try
    {
        return extension.LoadExt(in, version);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

uint32_t TokenOf(const Extension& extension)
{
    CRCBlock block;
    extension.GetSyncToken(block);
    return block.GetCRCValue();
}

// Save, load and save give the same bytes and token; a save from before the state was kept
// loads as made; damaged data (a short chunk, experience that is not a number, a level above
// the maximum, points beyond the table, another version) is refused and changes nothing.
TEST_F(LevelingExtTest, TheStateSurvivesASaveAndDamagedSavesChangeNothing)
{
    SquadLevelingExtInfo* info = nullptr;
    const PropertyBagGroup* blueprint = LevelingSquad("sbps\\saved", info);
    info->maxAttributePoints = {3, 3, 3, 3, 3};
    info->maxBonusAttributePoints = {1, 1, 1, 1, 1};
    Squad* squad = SpawnSquad(blueprint, kPlayerA, 1, 0.0f);
    SquadLevelingExt& leveling = Leveling(squad);
    leveling.GrantExperience(350.0f);
    leveling.SpendDiscretionaryPoints(AttributePoints::kMelee, 2);
    leveling.AddBonusAttributePoints(AttributePoints::kEnergy, 1);
    leveling.AddAdditionalDiscretionaryPoints(4);
    const std::vector<uint8_t> saved = SaveBytes(leveling);

    Squad* copy = SpawnSquad(blueprint, kPlayerA, 1, 30.0f);
    SquadLevelingExt& loaded = Leveling(copy);
    ASSERT_TRUE(LoadBytes(loaded, saved, SquadLevelingExt::kSaveVersion));
    EXPECT_EQ(SaveBytes(loaded), saved);
    EXPECT_EQ(loaded.GetLevel(), 2u);
    EXPECT_EQ(loaded.GetSpentPoints().Get(AttributePoints::kMelee), 2u);
    EXPECT_EQ(TokenOf(loaded), TokenOf(leveling));
    EXPECT_TRUE(LoadBytes(loaded, {}, 1));  // nothing was saved then
    // The same through the squad's controller, which hands the extension its version.
    const std::vector<uint8_t> controllerBytes = simtest::SaveBytes(*squad->GetController());
    Squad* third = SpawnSquad(blueprint, kPlayerA, 1, 90.0f);
    ASSERT_TRUE(simtest::LoadBytes(*third->GetController(), controllerBytes));
    EXPECT_EQ(TokenOf(Leveling(third)), TokenOf(leveling));
    EXPECT_EQ(simtest::SaveBytes(*third->GetController()), controllerBytes);

    Squad* victim = SpawnSquad(blueprint, kPlayerA, 1, 60.0f);
    SquadLevelingExt& target = Leveling(victim);
    target.GrantExperience(120.0f);
    const std::vector<uint8_t> before = SaveBytes(target);
    const size_t payload = saved.size() - Leveling::LevelingBase::kSavedBytes;
    auto patched = [&](size_t offset, uint32_t value)
    {
        std::vector<uint8_t> bytes = saved;
        std::memcpy(&bytes[payload + offset], &value, sizeof(value));
        return bytes;
    };
    uint32_t nan = 0;
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan, &quiet, sizeof(nan));
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t version;
    } cases[] = {
        {"short", std::vector<uint8_t>(saved.begin(), saved.end() - 4), 2},
        {"empty", {}, 2},
        {"not a number", patched(0, nan), 2},
        {"level above the maximum", patched(4, 4), 2},
        {"additional points", patched(8, 0x80000000u), 2},
        {"spent beyond the table", patched(12 + 20 + 8, 5), 2},
        {"another version", saved, 3},
    };
    for (const auto& entry : cases)
    {
        EXPECT_FALSE(LoadBytes(target, entry.bytes, entry.version)) << entry.what;
        EXPECT_EQ(SaveBytes(target), before) << entry.what;
    }
}

// Sync-checking level 0 writes the three values, level 1 the attribute points too, other levels
// only the section.
TEST_F(LevelingExtTest, TheSyncTokenFollowsTheSyncCheckingLevel)
{
    SquadLevelingExtInfo* info = nullptr;
    Squad* squad = SpawnSquad(LevelingSquad("sbps\\checked", info), kPlayerA, 1, 0.0f);
    SquadLevelingExt& leveling = Leveling(squad);
    leveling.GrantExperience(150.0f);
    std::vector<uint32_t> tokens;
    for (int32_t level : {0, 1, 2})
    {
        sim.world.SetSyncCheckingLevel(level);
        tokens.push_back(TokenOf(leveling));
    }
    EXPECT_NE(tokens[0], tokens[1]);
    EXPECT_NE(tokens[0], tokens[2]);
    EXPECT_NE(tokens[1], tokens[2]);
    sim.world.SetSyncCheckingLevel(0);
    leveling.AddBonusAttributePoints(AttributePoints::kHealth, 1);
    EXPECT_EQ(TokenOf(leveling), tokens[0]);  // points are not checked at level 0
}
}  // namespace

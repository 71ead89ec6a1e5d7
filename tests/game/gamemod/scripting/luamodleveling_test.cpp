// The levelling library: experience, levels and attribute points on a squad with a levelling
// object, the answers for one without, and the argument checks; on the sample hero, initial
// experience that reaches a new level (its level requirement asked of the squad's levelling)
// puts on that level's wargear, whose equip actions run and whose modifiers hold (and remove
// actions when the level falls back, with the modifiers gone).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modifieractionstate.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luamodleveling.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"
#include "game/gamemod/simulation/countingaction.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/testmodifiers.h"
#include "scriptworldtest.h"
#include "squadlibrarytest.h"

namespace
{
// A squad blueprint levelling over a table of four levels (100 experience each), two points per
// level, attribute caps of 10.
std::unique_ptr<PropertyBagGroup> MakeLevelingBlueprint()
{
    auto group = std::make_unique<PropertyBagGroup>("sbps\\leveled", "sbps\\leveled", 1, 1);
    auto info = std::make_unique<SquadLevelingExtInfo>();
    info->overrideTables = std::make_unique<LevelXPTableSet>();
    std::vector<LevelXPTable::Row>& rows = info->overrideTables->rows.Rows();
    rows.resize(4);
    for (uint32_t i = 0; i < 4; ++i)
    {
        rows[i].requiredXP = 100.0f * static_cast<float>(i);
        rows[i].discretionaryPoints = 2 * i;
    }
    info->maxAttributePoints = {10, 10, 10, 10, 10};
    info->maxBonusAttributePoints = {10, 10, 10, 10, 10};
    group->AddBag(SquadLevelingExtInfo::kKey, std::move(info));
    group->SetLoadComplete();
    return group;
}

// The blueprint above, outliving every test world.
const PropertyBagGroup* LevelingBlueprint()
{
    static const std::unique_ptr<PropertyBagGroup> s_group = MakeLevelingBlueprint();
    return s_group.get();
}

class LuaModLevelingTest : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        MakeWorld(64.0f, {"modworld", "simworld", "simgroup", "simsquad", "simentity",
                          LuaModLeveling::kName});
        if (HasFatalFailure())
        {
            return;
        }
        // Two spawned squads of one member; the first one levels.
        for (float x : {0.0f, 8.0f})
        {
            const Math::Vector3f at{x, 0.0f, 0.0f};
            Entity* member = m_world->CreateEntity(nullptr, kFirst, at);
            ASSERT_TRUE(m_world->SpawnEntity(*member, at));
            m_world->CreateSquad(x == 0.0f ? LevelingBlueprint() : nullptr, kFirst)
                ->AddEntity(*member);
        }
        Squad* leveled = m_world->GetSquadsInIdOrder().front();
        if (leveled->GetController() == nullptr)
        {
            leveled->SetController(std::make_unique<SquadController>(*leveled));
        }
        m_leveling = FindSquadLevelingExt(leveled);
        if (m_leveling == nullptr)
        {
            auto leveling = std::make_unique<SquadLevelingExt>(*leveled->GetController());
            m_leveling = leveling.get();
            ASSERT_TRUE(leveled->GetController()->AddExtension(std::move(leveling)));
        }
        const auto& squads = m_world->GetSquadsInIdOrder();
        ASSERT_EQ(Run("s = Squad_FromWorldID(" + std::to_string(squads[0]->GetID()) +
                      ") t = Squad_FromWorldID(" + std::to_string(squads[1]->GetID()) +
                      ") g = SGroup_Create('g') e = World_GetEntity(0) f = World_GetEntity(1)"),
                  "");
        for (const Squad* squad : squads)
        {
            m_world->GetVesk()->GetSGroupManager().FindGroup("g")->Add(squad->GetID());
        }
    }
    SquadLevelingExt* m_leveling = nullptr;
};

TEST_F(LuaModLevelingTest, ExperienceAndLevels)
{
    const char* const holds[] = {
        "Leveling_SquadSupportsLeveling(s) and not Leveling_SquadSupportsLeveling(t)",
        // A member without its own levelling object answers false, but reads its squad's.
        "not Leveling_EntitySupportsLeveling(e)",
        "Leveling_GetSquadExperience(s) == 0 and Leveling_GetSquadLevel(s) == 0",
    };
    for (const char* text : holds)
    {
        EXPECT_EQ(Run(std::string("assert(") + text + ")"), "") << text;
    }
    // 0 and negative amounts change nothing.
    ASSERT_EQ(Run("Leveling_RewardSquadWithExperience(s, 0) "
                  "Leveling_RewardSquadWithExperience(s, -5)"),
              "");
    EXPECT_EQ(m_leveling->GetExperience(), 0.0f);
    ASSERT_EQ(Run("Leveling_RewardSGroupWithExperience(g, 150)"), "");
    EXPECT_EQ(m_leveling->GetExperience(), 150.0f);
    EXPECT_EQ(m_leveling->GetLevel(), 1u);
    ASSERT_EQ(Run("Leveling_RewardEntityWithExperience(e, 60)"), "");  // through the squad
    EXPECT_EQ(Run("assert(Leveling_GetEntityExperience(e) == 210 and "
                  "Leveling_GetEntityLevel(e) == 2)"),
              "");
    ASSERT_EQ(Run("Leveling_SetSquadInitialExperience(s, 120)"), "");
    EXPECT_EQ(m_leveling->GetExperience(), 120.0f);
    EXPECT_EQ(m_leveling->GetLevel(), 1u);
    ASSERT_EQ(Run("Leveling_SetEntityLevel(e, 1000)"), "");
    EXPECT_EQ(m_leveling->GetLevel(), 3u);  // the object's maximum
    ASSERT_EQ(Run("Leveling_SetSquadLevel(s, -3)"), "");
    EXPECT_EQ(m_leveling->GetLevel(), 0u);
    // The squad without levelling reads 0 and takes nothing.
    EXPECT_EQ(
        Run("Leveling_RewardSquadWithExperience(t, 50) "
            "assert(Leveling_GetSquadExperience(t) == 0 and Leveling_GetEntityLevel(f) == 0)"),
        "");
    // Without tuning data the active tables are missing: level 0, no experience.
    EXPECT_EQ(Run("assert(Leveling_GetMaximumLevel() == 0 and "
                  "Leveling_GetLevelInfoRequiredXPForLevel(5) == 0 and "
                  "Leveling_GetBaseExperienceForEntityBlueprint(1) == 0)"),
              "");
    EXPECT_NE(Run("Leveling_RewardSquadWithExperience(s, 0/0)").find("not a finite"),
              std::string::npos);
    EXPECT_EQ(m_leveling->GetExperience(), 0.0f);
}

TEST_F(LuaModLevelingTest, AttributePoints)
{
    ASSERT_EQ(Run("Leveling_SetSquadInitialExperience(s, 200)"), "");  // level 2: 4 points
    EXPECT_EQ(Run("assert(Leveling_GetAvailableAttributePoints(s) == 4)"), "");
    // Spending takes at most the available points (and stops at the category's cap, the
    // table's last level); bonuses ignore the available points.
    ASSERT_EQ(Run("Leveling_ModifySquadAttribute(s, LEVELING_ATTRIB_POINTS_Melee, 2)"), "");
    EXPECT_EQ(m_leveling->GetSpentPoints().Get(2), 2u);
    ASSERT_EQ(Run("Leveling_ModifySquadAttribute(s, LEVELING_ATTRIB_POINTS_Ranged, 9)"), "");
    EXPECT_EQ(m_leveling->GetSpentPoints().Get(3), 2u);  // the 2 left
    EXPECT_EQ(Run("assert(Leveling_GetAvailableAttributePoints(s) == 0)"), "");
    ASSERT_EQ(Run("Leveling_ModifySquadBonusAttribute(s, LEVELING_ATTRIB_POINTS_Health, 2)"), "");
    EXPECT_EQ(m_leveling->GetBonusPoints().Get(0), 2u);
    // Additional points go to the automatic allocation, not to the points left to spend.
    ASSERT_EQ(Run("Leveling_AddAdditionalDiscretionaryPoints(s, 3)"), "");
    EXPECT_EQ(Run("assert(Leveling_GetAvailableAttributePoints(s) == 0)"), "");
    ASSERT_EQ(Run("Leveling_AddAdditionalDiscretionaryPoints(s, -100)"), "");
    EXPECT_EQ(Run("assert(Leveling_GetAvailableAttributePoints(s) == 0)"), "");

    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        // The attribute is checked before the squad.
        {"Leveling_ModifySquadAttribute(t, 5, 1)",
         "Points not awarded. Attribute Type is out of range!"},
        {"Leveling_ModifySquadBonusAttribute(s, -1, 1)",
         "Points not awarded. Attribute Type is out of range!"},
        {"Leveling_ModifySquadAttribute(t, 1, 1)",
         "Points not awarded. Squad does not support leveling!"},
        {"Leveling_ModifySquadBonusAttribute(t, 1, 1)",
         "Bonus Points not awarded. Squad does not support leveling!"},
        {"Leveling_AddAdditionalDiscretionaryPoints(t, 1)",
         "Additional Discretionary Points not added. Squad does not support leveling!"},
    };
    for (const auto& entry : cases)
    {
        const std::string error = Run(entry.call);
        EXPECT_NE(error.find(entry.error), std::string::npos) << entry.call << ": " << error;
    }
}

// A level requirement on a live owner reads the levelling object the library works on: a
// squad's own, a member's through its squad; an owner without one, or a player, fails.
TEST_F(LuaModLevelingTest, LevelRequirementsReadTheLevelingObjects)
{
    PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
    // Level 2 with 2 of its 4 points spent on melee and one bonus point on ranged.
    ASSERT_EQ(Run("Leveling_SetSquadInitialExperience(s, 200) "
                  "Leveling_ModifySquadAttribute(s, LEVELING_ATTRIB_POINTS_Melee, 2) "
                  "Leveling_ModifySquadBonusAttribute(s, LEVELING_ATTRIB_POINTS_Ranged, 1)"),
              "");
    const auto& squads = m_world->GetSquadsInIdOrder();
    const ConstOwnerPointer owners[] = {
        ConstOwnerPointer(squads[0]),
        ConstOwnerPointer(m_world->GetEntityFromID(squads[0]->GetMemberIDs().front())),
        ConstOwnerPointer(squads[1]),
        ConstOwnerPointer(m_world->GetEntityFromID(squads[1]->GetMemberIDs().front())),
        ConstOwnerPointer(m_world->GetPlayerFromID(kFirst)),
    };
    const struct
    {
        const char* name;
        int32_t threshold;
        uint32_t category;
        int32_t min, max;
        bool discretionary;
        bool levelled;  // the answer for the levelled squad and its member
    } cases[] = {
        {"level 2 reached", 2, AttributePoints::kNone, 0, 100000, false, true},
        {"level 3 not reached", 3, AttributePoints::kNone, 0, 100000, false, false},
        {"2 spent melee points within 2..5", 0, 2, 2, 5, true, true},
        {"the ranged bonus point counts as discretionary", 0, 3, 1, 1, true, true},
        {"melee totals 2, below 3", 0, 2, 3, 100, false, false},
        {"energy totals 0, within 0..0", 1, 1, 0, 0, false, true},
    };
    for (const auto& c : cases)
    {
        LevelingPrerequisite requirement;
        requirement.levelThreshold = c.threshold;
        requirement.category = c.category;
        requirement.attribPointsMin = c.min;
        requirement.attribPointsMax = c.max;
        requirement.considerOnlyDiscretionaryPoints = c.discretionary;
        for (size_t i = 0; i < std::size(owners); ++i)
        {
            EXPECT_EQ(requirement.IsSatisfiedByOwner(owners[i], nullptr, Prerequisite::kReasonUsage,
                                                     PrerequisiteCaller::kSimulation),
                      i < 2 && c.levelled)
                << c.name << ", owner " << i;
        }
    }
    PrerequisiteOwnerQueries::Install(nullptr);
}

// The sample hero wears its blade; its third level adds a charm (here with equip and remove
// actions and a modifier doubling an entity value). Initial experience sets the level and
// refreshes what the blueprint gives.
class LevelingWargearTest : public SquadOrdersTest
{
protected:
    void SetUp() override
    {
        SquadOrdersTest::SetUp();
        InstallModifierActionRunner();
        ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary(LuaModLeveling::kName));
        blade = Group("wargear\\wargear\\ember_blade");
        charm = Group("wargear\\wargear\\ash_charm");
        ASSERT_NE(blade, nullptr);
        ASSERT_NE(charm, nullptr);
        auto* bag = const_cast<Wargear*>(QueryWargearBag(charm));
        bag->onEquipEntityActions = {&equipped};
        bag->onRemoveEntityActions = {&removed};
        bag->ownerModifiers = {doubled.get()};
        // The level record's requirement ("required_leveling", level 3) asks the simulation's
        // answers for the squad's levelling.
        PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
        const PropertyBagGroup* warden = Group("ebps\\vendrake\\warden_of_the_ford");
        ASSERT_NE(warden, nullptr);
        const WargearExtInfo* info = QueryWargearExtInfo(*warden);
        ASSERT_EQ(info->defaultWargearLevels.size(), 1u);
        ASSERT_EQ(info->defaultWargearLevels[0].requirements.size(), 1u);
        ASSERT_EQ(Run("warden = Squad_CreateAndSpawn("
                      "World_GetPropertyBagGroupID('sbps\\\\vendrake\\\\ford_warden'), p, 0, "
                      "World_Pos(0, 0, 0)) w = Squad_EntityAt(warden, 0)"),
                  "");
        Step(2);
        for (uint32_t id : m_world->GetSquadsInIdOrder().front()->GetMemberIDs())
        {
            Entity* member = m_world->GetEntityFromID(id);
            if (member->GetBlueprint() == warden && WargearExt::Of(*member) != nullptr)
            {
                hero = member;
            }
        }
        ASSERT_NE(hero, nullptr);
        // The modifier tables a blueprint with "modifier_ext" gives (the sample hero has none).
        ASSERT_EQ(GetEntityModifierExt(hero), nullptr);
        ASSERT_TRUE(hero->GetController()->AddExtension(
            std::make_unique<ModifierExt>(*hero->GetController())));
    }
    void TearDown() override
    {
        auto* bag = const_cast<Wargear*>(QueryWargearBag(charm));
        if (bag != nullptr)
        {
            bag->onEquipEntityActions.clear();
            bag->onRemoveEntityActions.clear();
            bag->ownerModifiers.clear();
        }
        PrerequisiteOwnerQueries::Install(nullptr);
        ApplyModifiersAction::SetRunner(nullptr);
        ApplyModifiersAction::SetRestorer(nullptr);
        SquadOrdersTest::TearDown();
    }
    static const PropertyBagGroup* Group(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // The entity value the charm doubles.
    static constexpr uint32_t kModified = 10;

    simtest::TickCounts equips;
    simtest::TickCounts removals;
    simtest::CountingActionInfo equipped{equips};
    simtest::CountingActionInfo removed{removals};
    std::unique_ptr<Modifier> doubled = simtest::MakeModifier(
        Modifier::AT_Entity, Modifier::TF_Entity, kModified, Modifier::UT_Multiplication, 2.0f);
    const PropertyBagGroup* blade = nullptr;
    const PropertyBagGroup* charm = nullptr;
    Entity* hero = nullptr;
};

TEST_F(LevelingWargearTest, InitialExperiencePutsOnTheWargearOfTheNewLevel)
{
    WargearExt& worn = *WargearExt::Of(*hero);
    EXPECT_EQ(worn.GetEquipped(), std::vector<const PropertyBagGroup*>{blade});
    EXPECT_EQ(ModifyEntityValue(4.0f, hero, kModified), 4.0f);
    // Nothing for no experience, an error for a value that is not a number.
    ASSERT_EQ(Run("Leveling_SetEntityInitialExperience(w, 0) "
                  "Leveling_SetEntityInitialExperience(w, -4)"),
              "");
    EXPECT_EQ(Run("assert(Leveling_GetEntityExperience(w) == 0)"), "");
    EXPECT_NE(Run("Leveling_SetEntityInitialExperience(w, 0/0)").find("not a finite"),
              std::string::npos);
    EXPECT_EQ(worn.GetEquipped(), std::vector<const PropertyBagGroup*>{blade});

    // Enough for the last level: blade and charm, the charm's equip actions run once.
    ASSERT_EQ(Run("Leveling_SetEntityInitialExperience(w, 1000000) "
                  "assert(Leveling_GetEntityLevel(w) == 3, Leveling_GetEntityLevel(w))"),
              "");
    EXPECT_TRUE(worn.IsWearing(blade));
    EXPECT_TRUE(worn.IsWearing(charm));
    EXPECT_EQ(worn.GetEquipped().size(), 2u);
    EXPECT_EQ(equips.runs, 1);
    EXPECT_EQ(removals.runs, 0);
    EXPECT_EQ(ModifyEntityValue(4.0f, hero, kModified), 8.0f);
    // The requirement read the squad's levelling through its member.
    const Squad* squad = m_world->GetSquadsInIdOrder().front();
    const auto points =
        ModPrerequisiteOwnerQueries::Get().GetLevelingPoints(ConstOwnerPointer(hero));
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(points->level, 3u);
    EXPECT_EQ(points->total, FindSquadLevelingExt(squad)->GetTotalPoints());

    // Back to level 0: the charm comes off with its remove actions; the blade stays.
    ASSERT_EQ(Run("Leveling_SetEntityInitialExperience(w, 0.5) "
                  "assert(Leveling_GetEntityLevel(w) == 0)"),
              "");
    EXPECT_EQ(worn.GetEquipped(), std::vector<const PropertyBagGroup*>{blade});
    EXPECT_EQ(removals.runs, 1);
    EXPECT_EQ(ModifyEntityValue(4.0f, hero, kModified), 4.0f);
}
}  // namespace

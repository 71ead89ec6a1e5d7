// The decorator kind table: the entity tests of its rows and the choice of the kind, on a match
// of four players (the first two one game team) with blueprints written for the test.
#include "game/gamemodui/decoratorkinds.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr uint32_t kBase = 1000;

class DecoratorKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string art = "entity_blueprint_ext = { art_name = \"x\" }\n";
        // Resource points: requisition on a one-player team only, power anywhere, nothing.
        const std::string oneTeamOnly =
            "resource_ext = { resource_choice_per_second = { requisition = 2 }, "
            "team_resource_multipliers = { two_players_per_team = 0 } }\n";
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        m_blueprints.Write("EBPs/shell.attr",
                           art + "projectile_ext = { delay_detonate_ui_enabled = true }\n");
        m_blueprints.Write("EBPs/dud.attr", art + "projectile_ext = {}\n");
        m_blueprints.Write("EBPs/site.attr", art + "construction_ext = {}\n");
        m_blueprints.Write("EBPs/mine_site.attr", art + "construction_ext = {}\n" + oneTeamOnly);
        m_blueprints.Write("EBPs/generator_site.attr",
                           art +
                               "construction_ext = {}\n"
                               "resource_ext = { resource_choice_per_second = { power = 1 } }\n");
        m_blueprints.Write("EBPs/dry_site.attr",
                           art + "construction_ext = {}\nresource_ext = {}\n");
        m_blueprints.Write("EBPs/mine.attr", art + oneTeamOnly);
        m_blueprints.Write("EBPs/point.attr",
                           art + "strategic_point_ext = { decorator_behavior = \"always_on\" }\n");
        m_blueprints.Write("EBPs/dark_point.attr",
                           art + "strategic_point_ext = { decorator_behavior = \"always_off\" }\n");
        m_blueprints.Write("EBPs/trooper.attr", art + "combat_ext = {}\n");
        m_blueprints.Write("EBPs/crate.attr", art);
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        RegisterExtensionCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
    }
    void TearDown() override
    {
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        FamilyManager::Destroy();
    }
    Entity* Make(const std::string& blueprint, uint32_t owner = kBase + 2)
    {
        const PropertyBagGroup* group =
            PropertyBagGroupManager::Instance()->GetGroup("ebps\\" + blueprint);
        EXPECT_NE(group, nullptr) << blueprint;
        Entity* entity = m_world->CreateEntity(group, owner, {0.0f, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {0.0f, 0.0f, 0.0f});
        return entity;
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(DecoratorKindsTest, ProjectilesWithTheDelayedDetonationShown)
{
    EXPECT_TRUE(ProjectileDecoratorApplies(Make("shell")));
    EXPECT_FALSE(ProjectileDecoratorApplies(Make("dud")));
    EXPECT_FALSE(ProjectileDecoratorApplies(Make("site")));
    EXPECT_FALSE(ProjectileDecoratorApplies(nullptr));
    EXPECT_TRUE(ProjectileDecoratorIsActive(Make("shell")));
}

// A building site takes the decorator unless it yields resources for its owner's team: the
// mine yields requisition on a team of one, nothing on the team of two; the generator yields
// power anywhere; a site without rates is a site.
TEST_F(DecoratorKindsTest, BuildingSitesThatYieldNothing)
{
    struct Case
    {
        const char* blueprint;
        uint32_t owner;
        bool applies;
    };
    const Case cases[] = {
        {"site", kBase, true},
        {"dry_site", kBase, true},
        {"mine_site", kBase + 2, false},
        {"mine_site", kBase, true},
        {"generator_site", kBase, false},
        {"mine", kBase + 1, false},
        {"shell", kBase, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ConstructionDecoratorApplies(Make(c.blueprint, c.owner)), c.applies)
            << c.blueprint << " of " << c.owner;
    }
    EXPECT_FALSE(ConstructionDecoratorApplies(nullptr));
}

TEST_F(DecoratorKindsTest, ASiteShowsItsDecoratorWhileWorkIsLeft)
{
    Entity* site = Make("site");
    ConstructionExt* construction = GetEntityConstructionExt(*site);
    ASSERT_NE(construction, nullptr);
    construction->SetConstructionLeft(5.0f);
    EXPECT_TRUE(ConstructionDecoratorIsActive(site));
    construction->SetConstructionLeft(0.0f);
    EXPECT_FALSE(ConstructionDecoratorIsActive(site));
    EXPECT_FALSE(ConstructionDecoratorIsActive(Make("shell")));
    EXPECT_FALSE(ConstructionDecoratorIsActive(nullptr));
}
// The table's rows by precedence: a strategic point qualifies for the capture point (unless
// "always_off") and the resource plate and shows the capture point only while captured in a
// survival game; a fighting unit takes the squad leader plate (a lone one while it fights); an
// income site the resource plate, not the construction one; a plain prop nothing.
TEST_F(DecoratorKindsTest, TheFirstQualifiedAndWantedRowGivesTheKind)
{
    struct Case
    {
        const char* blueprint;
        uint32_t mask;
        int32_t kind;
    };
    const Case cases[] = {
        {"point", (1u << 0) | (1u << 2), kResourcePointDecoratorKind},
        {"dark_point", 1u << 2, kResourcePointDecoratorKind},
        {"trooper", 1u << 5, kSquadLeaderDecoratorKind},
        {"shell", 1u << 6, kProjectileDecoratorKind},
        {"site", 1u << 7, kNoDecoratorKind},  // no work left
        {"mine", 1u << 2, kResourcePointDecoratorKind},
        {"crate", 0u, kNoDecoratorKind},
    };
    for (const Case& c : cases)
    {
        Entity* entity = Make(c.blueprint, kBase + 2);
        const uint32_t mask = ComputeDecoratorMask(entity);
        EXPECT_EQ(mask, c.mask) << c.blueprint;
        EXPECT_EQ(SelectDecoratorKind(*entity, mask), c.kind) << c.blueprint;
    }
    EXPECT_EQ(ComputeDecoratorMask(nullptr), 0u);

    // Survival: a captured point shows the capture point first.
    Entity* point = Make("point");
    StrategicPointExt* capture = GetEntityStrategicPointExt(point);
    ASSERT_NE(capture, nullptr);
    capture->SetCaptureState(StrategicPointExt::CS_Captured);
    const uint32_t mask = ComputeDecoratorMask(point);
    EXPECT_EQ(SelectDecoratorKind(*point, mask), kResourcePointDecoratorKind);
    m_setup.SetGameType(32);
    EXPECT_EQ(SelectDecoratorKind(*point, mask), kBastionCapturePointDecoratorKind);
    m_setup.SetGameType(0);

    EXPECT_EQ(GetDecoratorRowKind(5), kSquadLeaderDecoratorKind);
    EXPECT_EQ(GetDecoratorRowKind(8), kNoDecoratorKind);
}

// Another player's unit that the local player does not see wants nothing; with the world
// showing everything, or without a local player, it wants its kind.
TEST_F(DecoratorKindsTest, AnUnseenEntityWantsNothingUnlessAllIsShown)
{
    const Entity* shell = Make("shell", kBase + 2);
    const uint32_t mask = ComputeDecoratorMask(shell);
    const auto* viewer = static_cast<const ModPlayer*>(m_world->GetPlayerAt(0));
    EXPECT_EQ(WantedDecoratorKind(*shell, mask, nullptr, false), kProjectileDecoratorKind);
    EXPECT_EQ(WantedDecoratorKind(*shell, mask, viewer, true), kProjectileDecoratorKind);
    EXPECT_EQ(WantedDecoratorKind(*shell, 0, nullptr, true), kNoDecoratorKind);
    const bool seen = IsEntityVisibleToPlayerUnlogged(viewer, shell);
    EXPECT_EQ(WantedDecoratorKind(*shell, mask, viewer, false),
              seen ? kProjectileDecoratorKind : kNoDecoratorKind);
    const Entity* own = Make("shell", kBase);
    EXPECT_EQ(WantedDecoratorKind(*own, mask, viewer, false), kProjectileDecoratorKind);
}
}  // namespace

// The resource point plate on a small match of five players (the first two one game team):
// the icon by resource and relation, the income per minute and when it shows, add-ons, the
// capture dials, the free-for-all and campaign pictures, health and its damage flash, the
// click that selects the point and the drag that does not, and the movie's clips.
#include "game/gamemodui/decorators/resourcepointdecorator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "../bindings/worldviewfixture.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindings/targetpicksm.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/uientity.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
using Data = ResourcePointDecoratorData;

constexpr uint32_t kBase = 1000;
constexpr uint32_t kMe = kBase;             // team 0
constexpr uint32_t kMate = kBase + 1;       // team 0
constexpr uint32_t kEnemy = kBase + 2;      // team 1
constexpr uint32_t kTeamThree = kBase + 4;  // team 3

// The plate over a recording view, and what it sent.
struct Plate
{
    explicit Plate(ResourcePointUISource ui = [] { return ResourcePointUI{}; })
        : decorator(view.Get(), std::move(ui))
    {
    }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    template <class Widget>
    Widget* Find(const char* path) const
    {
        return dynamic_cast<Widget*>(decorator.FindWidget(path));
    }
    bool Shown(const char* path) const
    {
        const SFWidget* widget = decorator.FindWidget(path);
        return widget != nullptr && widget->IsVisible();
    }
    std::string Icon() const
    {
        return Find<SFImage>(ResourcePointDecorator::kIconPath)->GetImage();
    }
    std::string Income() const
    {
        return Localizer::LocString2String(
            Find<SFText>(ResourcePointDecorator::kIncomePath)->GetText());
    }
    // The frames (numbers or labels) "Receive_SetFrame" sent to the clip.
    std::vector<std::string> Frames(const std::string& path) const
    {
        std::vector<std::string> frames;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() >= 2 && entry.args[0].GetString() == path)
                {
                    const GFxStoredValue& frame = entry.args[1];
                    frames.push_back(frame.GetType() == GFxValue::Type::Number
                                         ? std::to_string(static_cast<int>(frame.GetNumber()))
                                         : frame.GetString());
                }
            });
        return frames;
    }

    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("resource_decorator.uid", 64.0f, 64.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    ResourcePointDecorator decorator;
};

class ResourcePointDecoratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string art = "entity_blueprint_ext = { art_name = \"x\" }\n";
        const std::string teams =
            "team_resource_multipliers = { one_player_per_team = 1, two_players_per_team = 1 }";
        const auto resource = [&](const std::string& rates, const std::string& extra = "")
        {
            return "resource_ext = { resource_choice_per_second = { " + rates + " }, " + teams +
                   extra + " }\n";
        };
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        // 0.125 a second is 7.5 a minute: shown as 7, not rounded up.
        m_blueprints.Write("EBPs/req_point.attr",
                           art + "strategic_point_ext = {}\n" + resource("requisition = 0.125"));
        m_blueprints.Write("EBPs/quiet_point.attr",
                           art + "strategic_point_ext = {}\n" +
                               resource("requisition = 0.125", ", show_income_ui = false"));
        m_blueprints.Write("EBPs/power_point.attr",
                           art + "strategic_point_ext = {}\n" + resource("power = 0.1"));
        m_blueprints.Write("EBPs/generator.attr", art + resource("power = 0.05"));
        m_blueprints.Write("EBPs/pylon.attr", art +
                                                  "construction_ext = {}\n"
                                                  "health_ext = { hitpoints = 100 }\n" +
                                                  resource("power = 0.05"));
        m_blueprints.Write("EBPs/vp_point.attr",
                           art + "strategic_point_ext = { is_victory_point = true }\n");
        m_blueprints.Write("EBPs/shrine.attr",
                           art +
                               "strategic_point_ext = { decorator_ui = { ally = "
                               "\"ui/shrine_ours\" } }\n");
        m_blueprints.Write("EBPs/scaled_point.attr",
                           art + "strategic_point_ext = { decorator_scale = 0.5 }\n");
        m_blueprints.Write("EBPs/derrick.attr", art + "health_ext = { hitpoints = 100 }\n" +
                                                    resource("requisition = 0.2"));
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(m_blueprints.Load());
        RegisterExtensionCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        const ModAlliance::TeamID teamOf[] = {0, 0, 1, 2, 3};
        for (uint32_t i = 0; i < std::size(teamOf); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teamOf[i]);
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

    Entity* Make(const std::string& blueprint, uint32_t owner)
    {
        const PropertyBagGroup* group =
            PropertyBagGroupManager::Instance()->GetGroup("ebps\\" + blueprint);
        EXPECT_NE(group, nullptr) << blueprint;
        const float x = 4.0f * static_cast<float>(++m_made);
        Entity* entity = m_world->CreateEntity(group, owner, {x, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, 0.0f});
        return entity;
    }
    // A point of the blueprint held by the owner's team (unowned for Player::InvalidID).
    Entity* Point(const std::string& blueprint, uint32_t owner)
    {
        Entity* entity = Make(blueprint, owner);
        StrategicPointExt* point = GetEntityStrategicPointExt(entity);
        EXPECT_NE(point, nullptr) << blueprint;
        if (point != nullptr)
        {
            point->SetCaptureState(owner == Player::InvalidID ? StrategicPointExt::CS_Uncaptured
                                                              : StrategicPointExt::CS_Captured);
        }
        return entity;
    }
    const Player* PlayerOf(uint32_t id) const { return m_world->GetPlayerFromID(id); }
    static void Show(Plate& plate, const Entity* entity, const Player* viewer)
    {
        plate.decorator.Refresh(entity, viewer, nullptr);
        plate.decorator.OnUpdate(0.0f);
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    std::unique_ptr<ModWorld> m_world;
    int m_made = 0;
};

// The icon by resource and relation, and the income text: "+N" with N = trunc(rate x 600 +
// 0.49) for the owner and observers, never for another team or an unowned point, and hidden
// (though written) when the point's data turns the income off.
TEST_F(ResourcePointDecoratorTest, IconAndIncomeByResourceAndRelation)
{
    struct Case
    {
        const char* blueprint;
        uint32_t owner;
        uint32_t viewer;  // Player::InvalidID: an observer
        const char* icon;
        const char* income;  // empty: nothing written
        bool incomeShown;
    };
    const uint32_t none = Player::InvalidID;
    const Case cases[] = {
        {"req_point", kMe, kMe, "req_ally", "+7", true},
        {"req_point", kMate, kMe, "req_ally", "+7", true},
        {"req_point", kEnemy, kMe, "req_enemy", "", false},
        {"req_point", none, kMe, "req_ntrl", "", false},
        {"quiet_point", kMe, kMe, "req_ally", "+7", false},
        {"power_point", kMe, kMe, "power_ally", "+6", true},
        {"power_point", kEnemy, kMe, "power_enemy", "", false},
        {"vp_point", kEnemy, kMe, "vp_enemy", "", false},
        {"vp_point", none, kMe, "vp_ntrl", "", false},
        // An observer looks from team 0: team 1's points are the enemy's, yet it reads both.
        {"req_point", kEnemy, none, "req_enemy", "+7", true},
        {"req_point", kMe, none, "req_ally", "+7", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.blueprint) + " of " + std::to_string(c.owner) + " seen by " +
                     std::to_string(c.viewer));
        Plate plate;
        Show(plate, Point(c.blueprint, c.owner), c.viewer == none ? nullptr : PlayerOf(c.viewer));
        EXPECT_EQ(plate.Icon(), std::string("data:UI/textures/neutral/decorators/") + c.icon);
        EXPECT_TRUE(plate.Shown(ResourcePointDecorator::kIconPath));
        EXPECT_TRUE(plate.Shown(ResourcePointDecorator::kButtonPath));
        EXPECT_EQ(plate.Income(), c.income);
        EXPECT_EQ(plate.Shown(ResourcePointDecorator::kIncomePath), c.incomeShown);
        EXPECT_FALSE(plate.Shown(ResourcePointDecorator::kAllyDialPath));
        EXPECT_FALSE(plate.Shown(ResourcePointDecorator::kEnemyDialPath));
    }
}

// Each add-on yields the first add-on's income once more.
TEST_F(ResourcePointDecoratorTest, APowerPointAddsItsAddonsIncome)
{
    Entity* point = Point("power_point", kMe);
    Plate plate;
    Show(plate, point, PlayerOf(kMe));
    EXPECT_EQ(plate.Income(), "+6");
    StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    ext->AddAddon(*Make("generator", kMe));
    ext->AddAddon(*Make("generator", kMe));
    Show(plate, point, PlayerOf(kMe));
    EXPECT_EQ(plate.decorator.GetData().income, 6 + 2 * 3);
    EXPECT_EQ(plate.Income(), "+12");
}

// A structure built on a power point: while it is built the node bar shows its health; once
// it secures the point the structure bar does, its income joins the point's (and once more
// as the point's add-on), and a drop in its health flashes.
TEST_F(ResourcePointDecoratorTest, APowerPointShowsTheStructureBuiltOnIt)
{
    Entity* entity = Point("power_point", kMe);
    StrategicPointExt* point = GetEntityStrategicPointExt(entity);
    Entity* pylon = Make("pylon", kMe);
    GetEntityConstructionExt(*pylon)->SetConstructionLeft(5.0f);
    QueryEntityExt0(pylon)->SetHealth(50.0f);
    point->AddStructure(*pylon);
    Plate plate;
    Show(plate, entity, PlayerOf(kMe));
    Data data = plate.decorator.GetData();
    EXPECT_TRUE(data.constructionHealthValid);
    EXPECT_FLOAT_EQ(data.constructionHealth, 0.5f);
    EXPECT_EQ(data.income, 6 + 3);
    EXPECT_TRUE(plate.Shown(ResourcePointDecorator::kNodeHealthPath));
    EXPECT_FALSE(plate.Shown(ResourcePointDecorator::kStructureHealthPath));
    EXPECT_FLOAT_EQ(
        plate.Find<SFProgressBar>(ResourcePointDecorator::kNodeHealthPath)->GetProgress(), 0.5f);

    GetEntityConstructionExt(*pylon)->SetConstructionLeft(0.0f);
    point->OnEvent(SimEvent(SimEvent::SE_Execute));
    ASSERT_EQ(point->GetSecureEntityIDs(), (std::vector<uint32_t>{pylon->GetID()}));
    Show(plate, entity, PlayerOf(kMe));
    data = plate.decorator.GetData();
    EXPECT_TRUE(data.structureShown);
    EXPECT_FALSE(data.constructionHealthValid);
    EXPECT_EQ(data.income, 6 + 3 + 3);
    EXPECT_EQ(plate.Income(), "+12");
    EXPECT_FALSE(plate.Shown(ResourcePointDecorator::kNodeHealthPath));
    EXPECT_TRUE(plate.Shown(ResourcePointDecorator::kStructureHealthPath));
    EXPECT_FLOAT_EQ(
        plate.Find<SFProgressBar>(ResourcePointDecorator::kStructureHealthPath)->GetProgress(),
        0.5f);
    EXPECT_EQ(plate.Frames(ResourcePointDecorator::kStructureDamagePath),
              (std::vector<std::string>{"damage"}));
    // Another team sees the structure without the income.
    Plate theirs;
    Show(theirs, entity, PlayerOf(kEnemy));
    EXPECT_EQ(theirs.Income(), "");
    EXPECT_TRUE(theirs.Shown(ResourcePointDecorator::kStructureHealthPath));
}

// A point cooling down after its holder lost it: the dial of the viewer's side runs when the
// viewer's team was taking it, the hostile one otherwise, set to its last frame once.
TEST_F(ResourcePointDecoratorTest, CaptureDialsOfTheViewersSideAndTheOther)
{
    struct Case
    {
        uint32_t capturer;
        const char* shown;
        const char* hidden;
    };
    const Case cases[] = {
        {kMe, ResourcePointDecorator::kAllyDialPath, ResourcePointDecorator::kEnemyDialPath},
        {kMate, ResourcePointDecorator::kAllyDialPath, ResourcePointDecorator::kEnemyDialPath},
        {kEnemy, ResourcePointDecorator::kEnemyDialPath, ResourcePointDecorator::kAllyDialPath},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capturer);
        Entity* entity = Point("req_point", Player::InvalidID);
        StrategicPointExt* point = GetEntityStrategicPointExt(entity);
        point->InstantCapture(PlayerOf(c.capturer));
        point->ForceCooldown();
        ASSERT_EQ(point->GetCaptureState(), StrategicPointExt::CS_CoolingDown);
        Plate plate;
        Show(plate, entity, PlayerOf(kMe));
        const Data data = plate.decorator.GetData();
        EXPECT_EQ(data.ownerTeam, Data::kNoTeam);
        EXPECT_NEAR(data.captureProgress, 0.99f, 1e-4f);
        EXPECT_TRUE(plate.Shown(c.shown));
        EXPECT_FALSE(plate.Shown(c.hidden));
        // trunc(62 x 0.99) + 1, sent once while the progress stays.
        plate.decorator.OnUpdate(0.0f);
        EXPECT_EQ(plate.Frames(c.shown), (std::vector<std::string>{"1", "62"}));
        EXPECT_EQ(plate.Frames(c.hidden), (std::vector<std::string>{"1"}));
        // An owned point at rest shows no dial.
        point->InstantCapture(PlayerOf(c.capturer));
        Show(plate, entity, PlayerOf(kMe));
        EXPECT_FALSE(plate.Shown(c.shown));
    }
}

// Free-for-all: an owned point takes its owner team's picture; a team outside 0..5 leaves the
// icon as it was; an unowned point the neutral one.
TEST_F(ResourcePointDecoratorTest, FreeForAllPicturesByOwnerTeam)
{
    m_setup.SetGameType(128);
    struct Case
    {
        const char* blueprint;
        uint32_t owner;
        const char* icon;
    };
    const Case cases[] = {
        {"vp_point", kTeamThree, "ffa_vp_3"},       {"req_point", kEnemy, "ffa_req_1"},
        {"power_point", kMe, "ffa_power_0"},        {"req_point", Player::InvalidID, "req_ntrl"},
        {"vp_point", Player::InvalidID, "vp_ntrl"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        Plate plate;
        Show(plate, Point(c.blueprint, c.owner), PlayerOf(kMe));
        EXPECT_EQ(plate.Icon(), std::string("data:UI/textures/neutral/decorators/") + c.icon);
    }

    Plate plate;
    Entity* point = Point("vp_point", kTeamThree);
    Show(plate, point, PlayerOf(kMe));
    m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(4), 6);
    Show(plate, point, PlayerOf(kMe));
    EXPECT_EQ(plate.decorator.GetData().ownerTeam, 6);
    EXPECT_EQ(plate.Icon(), "data:UI/textures/neutral/decorators/ffa_vp_3");
}

// In the campaign the point's own picture replaces the resource icon; without a picture for
// a relation the icon is empty.
TEST_F(ResourcePointDecoratorTest, CampaignPointsShowTheirOwnPictures)
{
    Plate outside;
    Show(outside, Point("shrine", kMe), PlayerOf(kMe));
    EXPECT_EQ(outside.Icon(), "data:UI/textures/neutral/decorators/vp_ally");

    CampaignManager::Create();
    Plate ours;
    Show(ours, Point("shrine", kMe), PlayerOf(kMe));
    EXPECT_EQ(ours.decorator.GetData().resourceKind, Data::kCustomImages);
    EXPECT_EQ(ours.Icon(), "data:ui/shrine_ours");
    Plate theirs;
    Show(theirs, Point("shrine", kEnemy), PlayerOf(kMe));
    EXPECT_EQ(theirs.Icon(), "");
    CampaignManager::Destroy();
}

// An income-producing entity that is no point shows its health alone; a drop in health
// flashes both bars' damage clips on every frame until the next refresh.
TEST_F(ResourcePointDecoratorTest, APlainEntityShowsItsHealthAndFlashesOnDamage)
{
    Entity* derrick = Make("derrick", kMe);
    Plate plate;
    Show(plate, derrick, PlayerOf(kMe));
    EXPECT_TRUE(plate.decorator.GetData().plainEntity);
    EXPECT_TRUE(plate.Shown(ResourcePointDecorator::kNodeHealthPath));
    for (const char* hidden :
         {ResourcePointDecorator::kButtonPath, ResourcePointDecorator::kIconPath,
          ResourcePointDecorator::kIncomePath, ResourcePointDecorator::kStructureHealthPath})
    {
        EXPECT_FALSE(plate.Shown(hidden)) << hidden;
    }
    auto* bar = plate.Find<SFProgressBar>(ResourcePointDecorator::kNodeHealthPath);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
    EXPECT_TRUE(plate.Frames(ResourcePointDecorator::kNodeDamagePath).empty());

    QueryEntityExt0(derrick)->SetHealth(25.0f);
    Show(plate, derrick, PlayerOf(kMe));
    plate.decorator.OnUpdate(0.0f);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 0.25f);
    EXPECT_EQ(plate.Frames(ResourcePointDecorator::kNodeDamagePath),
              (std::vector<std::string>{"damage", "damage"}));
    EXPECT_EQ(plate.Frames(ResourcePointDecorator::kStructureDamagePath).size(), 2u);
    // Steady health: no more flashes.
    Show(plate, derrick, PlayerOf(kMe));
    EXPECT_EQ(plate.Frames(ResourcePointDecorator::kNodeDamagePath).size(), 2u);
}

// The plate is hidden until its first refresh; the point's scale is read once; a plate
// without its movie still runs.
TEST_F(ResourcePointDecoratorTest, HiddenUntilRefreshedAndScaledByThePoint)
{
    Plate plate;
    plate.decorator.OnUpdate(0.0f);
    EXPECT_FALSE(plate.decorator.IsVisible());
    Show(plate, Point("scaled_point", kMe), PlayerOf(kMe));
    EXPECT_TRUE(plate.decorator.IsVisible());
    EXPECT_FLOAT_EQ(plate.decorator.GetData().scale, 0.5f);
    Show(plate, Point("req_point", kMe), PlayerOf(kMe));
    EXPECT_FLOAT_EQ(plate.decorator.GetData().scale, 0.5f);
    Plate other;
    Show(other, Point("req_point", kMe), PlayerOf(kMe));
    EXPECT_FLOAT_EQ(other.decorator.GetData().scale, 1.0f);
    // A plate whose movie is missing has no widgets and sends nothing.
    ResourcePointDecorator bare(nullptr, [] { return ResourcePointUI{}; });
    EXPECT_EQ(bare.GetKind(), 15);
    bare.Refresh(Point("power_point", kMe), PlayerOf(kMe), nullptr);
    bare.OnUpdate(0.0f);
    EXPECT_EQ(bare.GetWidgetCount(), 0u);
    EXPECT_TRUE(bare.GetData().valid);
    EXPECT_FALSE(bare.HitTest(1.0f, 1.0f));
}

// Exposes the placement rules of the decorator base.
class PlacedPlate : public ResourcePointDecorator
{
public:
    using Decorator::BottomTop;
    using Decorator::CentredLeft;
    using Decorator::ProjectToScreen;
    using ResourcePointDecorator::ResourcePointDecorator;
};

// The plate stands on its entity raised by half the entity's height, at the point's scale.
TEST_F(ResourcePointDecoratorTest, ThePlateStandsOnHalfTheEntitysHeightAtThePointsScale)
{
    ra::CameraManager::Create();
    Math::Matrix4f eye = Math::Matrix4f::Identity();
    eye.SetRow3(3, {0.0f, 0.0f, -20.0f});
    ra::CameraManager::Instance()->GetDefaultCamera().SetTransform(eye);
    UIEntityState state;
    state.boundsMin = {-1.0f, 0.0f, -1.0f};
    state.boundsMax = {1.0f, 4.0f, 1.0f};
    UIEntity target(77, nullptr, false, state, nullptr, 0, -1);

    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("r.uid", 64.0f, 64.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    PlacedPlate plate(view.Get(), [] { return ResourcePointUI{}; });
    plate.SetTargetEntity(&target);
    plate.Refresh(Point("scaled_point", kMe), PlayerOf(kMe), nullptr);

    float sx = 0.0f;
    float sy = 0.0f;
    float groundY = 0.0f;
    ASSERT_TRUE(PlacedPlate::ProjectToScreen({0.0f, 2.0f, 0.0f}, sx, sy));
    ASSERT_TRUE(PlacedPlate::ProjectToScreen({0.0f, 0.0f, 0.0f}, sx, groundY));
    EXPECT_NE(sy, groundY);
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 64;
    int32_t height = 64;
    plate.AdjustViewport(800, 600, 1.0f, left, top, width, height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(left, plate.CentredLeft(sx, 800, 32));
    EXPECT_EQ(top, plate.BottomTop(sy, 600, 32));
    plate.SetTargetEntity(nullptr);
    ra::CameraManager::Destroy();
}

// The release of the first button over the plate selects its entity alone and leaves every
// world-view mode, ending the world view's pending click; a press that became a drag box in
// the world selects nothing when it is released over the plate.
TEST(ResourcePointDecoratorClickTest, AClickSelectsAndADragDoesNot)
{
    worldviewtest::Fixture world;
    BoxSelectSM box(world.context);
    std::vector<int32_t> left;
    const auto ui = [&]
    {
        ResourcePointUI parts;
        parts.selection = &world.selection;
        parts.uiWorld = &world.mirror.world;
        parts.boxSelect = &box;
        parts.leaveModes = [&](int32_t flags) { left.push_back(flags); };
        return parts;
    };
    // The point is in the mirror's lookup, where a click finds it.
    const Entity* simPoint = world.sim.Spawn(world.member, worldviewtest::Fixture::kOwn, 0, 0);
    const uint32_t pointID = simPoint->GetID();
    world.mirror.WorldEntity(pointID, world.selectable, world.mirror.own);
    UISquad* other = world.Squad(worldviewtest::Fixture::kOwn, 1, 5.0f);
    const uint32_t otherID = other->GetMembers()[0]->GetID();
    world.selection.AddEntity(other->GetMembers()[0]);
    Plate plate(ui);
    plate.Recording().SetAnswer("Receive_HitTest", GFxStoredValue::Bool(true));
    plate.decorator.Refresh(simPoint, nullptr, nullptr);

    using worldviewtest::Fixture;
    // Input as the movie manager and the world view share it: the manager sees every event
    // first (marking the first button's press), the plate is hit-tested and offered it, and
    // the world gets what the plate did not take, but no press or release over the plate.
    struct MovieManagerScope
    {
        MovieManagerScope() { SFMovieManager::Create(); }
        ~MovieManagerScope() { SFMovieManager::Destroy(); }
    } movies;
    const auto route = [&](const Plat::InputEvent& event)
    {
        SFMovieManager::Instance()->HandleInput(event, false);
        const bool hit = plate.decorator.HitTest(10.0f, 10.0f);
        const bool consumed = plate.decorator.OnInputEvent(event, hit, false);
        const bool move =
            event.type == Plat::InputEvent_MouseMove || event.type == Plat::InputEvent_DragBegin;
        if (!consumed && (!hit || move))
        {
            box.OnInput(event);
        }
        return consumed;
    };

    // The press over the plate goes on to the world; the release selects the point alone and
    // leaves the world view's modes (the world never sees that release).
    EXPECT_FALSE(
        world.Deliver(Fixture::Event(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft), route));
    ASSERT_EQ(box.GetState(), BoxSelectSM::kPressed);
    EXPECT_TRUE(SFMovieManager::Instance()->IsMouseButtonDown());
    EXPECT_FALSE(plate.decorator.HitTest(10.0f, 10.0f));
    EXPECT_TRUE(
        world.Deliver(Fixture::Event(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft), route));
    EXPECT_EQ(world.Selected(), (std::vector<uint32_t>{pointID}));
    EXPECT_EQ(left, (std::vector<int32_t>{-1}));
    EXPECT_EQ(box.GetState(), BoxSelectSM::kPressed);

    // A press that turns into a drag box: its release over the plate selects nothing and
    // ends the box in the world.
    world.selection.ClearSelection();
    world.selection.AddEntity(other->GetMembers()[0]);
    box.EndDrag();
    Plat::Input::Shutdown();
    world.Deliver(Fixture::Event(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.2f, 0.2f),
                  route);
    world.Deliver(Fixture::Event(Plat::InputEvent_MouseMove, Plat::Key_None, 0.6f, 0.6f), route);
    ASSERT_EQ(box.GetState(), BoxSelectSM::kDragging);
    EXPECT_FALSE(plate.decorator.HitTest(10.0f, 10.0f));
    EXPECT_FALSE(world.Deliver(
        Fixture::Event(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, 0.6f, 0.6f), route));
    EXPECT_EQ(box.GetState(), BoxSelectSM::kIdle);
    EXPECT_EQ(world.Selected(), (std::vector<uint32_t>{otherID}));
    EXPECT_EQ(left.size(), 1u);

    // While a target is picked the plate takes no click either.
    box.EndDrag();
    TargetingCallbacks callbacks;
    TargetPickSM pick(world.context, callbacks);
    pick.SetActive(true);
    Plate picking(
        [&]
        {
            ResourcePointUI parts = ui();
            parts.targetPick = &pick;
            return parts;
        });
    picking.Recording().SetAnswer("Receive_HitTest", GFxStoredValue::Bool(true));
    picking.decorator.Refresh(simPoint, nullptr, nullptr);
    EXPECT_FALSE(picking.decorator.HitTest(10.0f, 10.0f));
    EXPECT_FALSE(picking.decorator.OnInputEvent(
        Fixture::Event(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft), true, false));

    // Neither does a plate never refreshed, nor one whose entity the mirror lacks.
    Plate fresh(ui);
    const Plat::InputEvent release =
        Fixture::Event(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft);
    EXPECT_FALSE(fresh.decorator.OnInputEvent(release, true, false));
    fresh.decorator.Refresh(world.sim.Spawn(world.member, Fixture::kOwn, 9, 9), nullptr, nullptr);
    EXPECT_FALSE(fresh.decorator.OnInputEvent(release, true, false));
    EXPECT_EQ(world.Selected(), (std::vector<uint32_t>{otherID}));
    EXPECT_EQ(left.size(), 1u);
}

// Every clip the plate's widgets stand for is in the movie description.
TEST(ResourcePointDecoratorMovieTest, TheMovieHasEveryClip)
{
    Plate plate;
    UIContract contract;
    for (const char* path :
         {ResourcePointDecorator::kButtonPath, ResourcePointDecorator::kIconPath,
          ResourcePointDecorator::kIncomePath, ResourcePointDecorator::kStructureHealthPath,
          ResourcePointDecorator::kStructureDamagePath, ResourcePointDecorator::kNodeHealthPath,
          ResourcePointDecorator::kNodeDamagePath, ResourcePointDecorator::kAllyDialPath,
          ResourcePointDecorator::kEnemyDialPath})
    {
        const std::string clip = path;
        ASSERT_NE(plate.decorator.FindWidget(path), nullptr) << clip;
        contract.widgetPaths.push_back(clip);
        if (const auto* button = plate.Find<SFButton>(path))
        {
            for (int32_t state = 0; state < SFButton::State_Count; ++state)
            {
                contract.widgetPaths.push_back(button->GetStatePath(state));
            }
            contract.widgetPaths.push_back(clip + "/disabled/progress");
        }
        else if (plate.Find<SFProgressBar>(path) != nullptr)
        {
            for (const char* part : {"/mask", "/image", "/endcap"})
            {
                contract.widgetPaths.push_back(clip + part);
            }
        }
        else if (plate.Find<SFImage>(path) != nullptr)
        {
            contract.widgetPaths.push_back(clip + "/image");
        }
    }
    EXPECT_EQ(plate.decorator.GetWidgetCount(), 9u);
    contract.events = {"OnPress", "OnRelease", "OnRollOver", "OnRollOut"};

    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/decorators/resource_decorator.uid",
        movie, error))
        << error;
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    // The dials have their 62 frames and the flashes their label.
    for (const char* path :
         {ResourcePointDecorator::kAllyDialPath, ResourcePointDecorator::kEnemyDialPath})
    {
        const int32_t index = movie.FindClip(path);
        ASSERT_GE(index, 0) << path;
        EXPECT_EQ(movie.clips[static_cast<size_t>(index)].frameCount,
                  static_cast<uint32_t>(ResourcePointDecorator::kDialFrames))
            << path;
    }
    for (const char* path :
         {ResourcePointDecorator::kStructureDamagePath, ResourcePointDecorator::kNodeDamagePath})
    {
        const int32_t index = movie.FindClip(path);
        ASSERT_GE(index, 0) << path;
        const auto& labels = movie.clips[static_cast<size_t>(index)].labels;
        ASSERT_EQ(labels.size(), 1u) << path;
        EXPECT_EQ(labels[0].name, "damage");
    }
}
}  // namespace

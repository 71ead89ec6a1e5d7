// The revive panel over an unconscious hero: its movie's clips, what a revive press sends (or
// the resource error it shows instead), when the panel shows, and what a frame pushes into its
// widgets.
#include "game/gamemodui/decorators/unconsciousherompdecorator.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/decorators/worlddecoratorfactory.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/recordingcommands.h"

namespace
{
using simtest::kPlayerA;

// A command proxy whose predicted resources the test sets.
class ResourceProxy final : public CommandProxy
{
public:
    ResourceProxy(const Player* player, CommandInterface& submitter)
        : CommandProxy(player, submitter)
    {
    }
    ResourceAmount GetPredictedResources() const override { return held; }
    ResourceAmount held;
};

struct RecordedView
{
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("unconscious_hero_decorator.uid", 64.0f, 72.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
};

// One hero of player A, struck down and laid unconscious: revivable for 100 requisition and
// 50 power.
class UnconsciousHeroTest : public ::testing::Test
{
protected:
    UnconsciousHeroTest()
    {
        // A squad blueprint of the squad group type, which its UI data needs.
        const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
            "squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        hero = sim.blueprints.Make("hero", {"health_ext", "posture_ext", "moving_ext"});
        sim.blueprints.SetValue(hero, "health_ext", "hitpoints", 100.0f);
        sim.blueprints.SetValue(hero, "health_ext", "unconscious_on_death", 1.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        health->unconsciousEnabled = true;
        health->timeUntilDeath = 1000;
        for (ResourceAmount* cost : {&health->maxResurrectCost, &health->minResurrectCost})
        {
            cost->requisition = 100.0f;
            cost->power = 50.0f;
        }
        Mutable(hero).AddBag(HealthExtInfo::kKey, std::move(health));
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "hero"
        Mutable(hero).AddBag(TypeExtInfo::kKey, std::move(type));
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = "vendrake_warden";
        ui->textureFolder = "DATA:UI/textures/vendrake/";
        Mutable(squadBlueprint).AddBag(SquadUIExtInfo::kKey, std::move(ui));

        squad = sim.SpawnSquad(squadBlueprint, hero, kPlayerA, 1, 0.0f, 0.0f);
        entity = sim.world.GetEntityFromID(squad->GetMemberIDs().at(0));
        QueryEntityExt0(entity)->ApplyDamage(100.0f, 0, nullptr, nullptr);
        // The downing runs its course before the hero can be revived.
        for (int i = 0; i < 20; ++i)
        {
            sim.world.Simulate();
        }
        player = sim.world.GetPlayerFromID(kPlayerA);
        UnconsciousHeroMPDecorator::SetResourceErrorHook([this](uint32_t id)
                                                         { errors.push_back(id); });
    }
    ~UnconsciousHeroTest() override { UnconsciousHeroMPDecorator::SetResourceErrorHook(nullptr); }

    static PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
    {
        return const_cast<PropertyBagGroup&>(*blueprint);
    }
    void Press(UnconsciousHeroMPDecorator& decorator) const
    {
        recorded.Recording().RaiseFSCommand("OnPress", UnconsciousHeroMPDecorator::kButtonPath);
        EXPECT_TRUE(decorator.IsReviveRequested());
    }

    const simtest::ScopedFamilies families{"HeroDecoratorTest",
                                           "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n"};
    simtest::SimWorld sim;
    const PropertyBagGroup* hero = nullptr;
    Squad* squad = nullptr;
    Entity* entity = nullptr;
    const Player* player = nullptr;
    RecordingCommands sent;
    RecordedView recorded;
    std::vector<uint32_t> errors;
};

// The squad's cost against what the player holds: the first short resource names its error
// (none for the third) and nothing is sent; enough of each sends one revive for the squad.
TEST_F(UnconsciousHeroTest, AReviveIsSentOnlyWhenEveryResourceIsAffordable)
{
    ASSERT_TRUE(QueryEntityExt0(entity)->IsUnconscious());
    struct Case
    {
        const char* name;
        float requisition, power;
        std::vector<uint32_t> errors;
        size_t commands;
    };
    const Case cases[] = {
        {"too little power", 500.0f, 49.0f, {9109822}, 0},
        {"too little requisition first", 99.0f, 0.0f, {9109821}, 0},
        {"just enough", 100.0f, 50.0f, {}, 1},
    };
    for (const Case& c : cases)
    {
        ResourceProxy proxy(player, sent);
        proxy.held.requisition = c.requisition;
        proxy.held.power = c.power;
        proxy.held.popcap = 1000.0f;
        sent.commands.clear();
        errors.clear();
        UnconsciousHeroMPDecorator decorator(recorded.view.Get());
        decorator.Refresh(entity, player, &proxy);
        EXPECT_TRUE(sent.commands.empty()) << c.name << ": nothing without a press";
        Press(decorator);
        decorator.Refresh(entity, player, &proxy);
        EXPECT_FALSE(decorator.IsReviveRequested()) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
        ASSERT_EQ(sent.commands.size(), c.commands) << c.name;
        if (c.commands == 1)
        {
            EXPECT_EQ(sent.commands[0]->GetCommandID(), static_cast<uint32_t>(PCMD_ResurrectHero));
            SquadCustomData data;
            ASSERT_TRUE(UnpackCustomData(*sent.commands[0], data)) << c.name;
            EXPECT_EQ(data.squad.GetID(), squad->GetID());
        }
        // One press, one attempt.
        decorator.Refresh(entity, player, &proxy);
        EXPECT_EQ(sent.commands.size(), c.commands) << c.name;
    }
}

// A press with no squad held (an entity outside squads, or a squad gone by the next refresh)
// and a press without a proxy or a player send nothing and show nothing.
TEST_F(UnconsciousHeroTest, APressWithoutItsSquadIsSkipped)
{
    ResourceProxy proxy(player, sent);
    proxy.held.requisition = 1000.0f;
    proxy.held.power = 1000.0f;
    proxy.held.popcap = 1000.0f;
    Entity* loner = sim.Spawn(hero, kPlayerA, 5.0f, 5.0f);
    ASSERT_EQ(loner->GetSquadID(), Squad::InvalidID);
    UnconsciousHeroMPDecorator decorator(recorded.view.Get());
    decorator.Refresh(loner, player, &proxy);
    Press(decorator);
    decorator.Refresh(loner, player, &proxy);
    decorator.Refresh(entity, player, nullptr);
    Press(decorator);
    decorator.Refresh(entity, nullptr, &proxy);
    Press(decorator);
    decorator.Refresh(nullptr, player, &proxy);
    EXPECT_FALSE(decorator.IsReviveRequested());
    EXPECT_TRUE(sent.commands.empty());
    EXPECT_TRUE(errors.empty());
}

// Shown for the owner only while the hero lies unconscious; a frame then sets the progress
// clip's frame, the price and the icon, and makes the movie visible.
TEST_F(UnconsciousHeroTest, TheOwnerSeesThePriceProgressAndIcon)
{
    uitargettest::Mirror mirror;
    UnconsciousHeroMPDecorator decorator(recorded.view.Get());
    EXPECT_FALSE(decorator.IsVisible());
    decorator.SetTargetEntity(mirror.AddEntity(entity->GetID(), {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(IsUnconsciousHeroDecoratorShown(*entity, player));
    EXPECT_FALSE(IsUnconsciousHeroDecoratorShown(*entity, nullptr));
    EXPECT_FALSE(
        IsUnconsciousHeroDecoratorShown(*entity, sim.world.GetPlayerFromID(simtest::kAllyOfA)));

    decorator.Refresh(entity, player, nullptr);
    EXPECT_TRUE(decorator.IsShown());
    // The manager steps visible movies only: the refresh brings the hidden panel back.
    EXPECT_TRUE(decorator.IsVisible());
    EXPECT_FLOAT_EQ(decorator.GetPrice(), 100.0f);
    EXPECT_EQ(std::string(decorator.GetIconName()),
              "DATA:UI/textures/vendrake/decorators/vendrake_warden_self");
    decorator.OnUpdate(0.0f);
    EXPECT_TRUE(decorator.IsVisible());
    const std::vector<GFxStoredValue>* price =
        recorded.Recording().LastInvokeArgs("Receive_SetText");
    ASSERT_NE(price, nullptr);
    ASSERT_EQ(price->size(), 2u);
    EXPECT_EQ((*price)[0].GetString(), UnconsciousHeroMPDecorator::kPricePath);
    EXPECT_EQ((*price)[1].GetStringW(), u"100");
    const std::vector<GFxStoredValue>* frame =
        recorded.Recording().LastInvokeArgs("Receive_SetFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ((*frame)[0].GetString(), UnconsciousHeroMPDecorator::kProgressPath);
    const float share = std::clamp((1.0f - decorator.GetFraction()) * 100.0f, 0.0f, 100.0f);
    EXPECT_EQ((*frame)[1].GetNumber(), static_cast<double>(static_cast<int32_t>(share)));

    // The panel takes the mouse over its revive button only.
    EXPECT_FALSE(decorator.HitTest(10.0f, 10.0f));
    recorded.Recording().SetAnswer("Receive_GetMouseOver",
                                   GFxStoredValue::String(UnconsciousHeroMPDecorator::kButtonPath),
                                   GFxStoredValue::Bool(true));
    EXPECT_TRUE(decorator.HitTest(10.0f, 10.0f));

    // A hero the mirror does not show to the selection gets no panel.
    uitargettest::Mirror hiddenMirror;
    UnconsciousHeroMPDecorator unseen(recorded.view.Get());
    unseen.SetTargetEntity(hiddenMirror.AddEntity(entity->GetID(), {}, true, 0x08));
    unseen.Refresh(entity, player, nullptr);
    EXPECT_FALSE(unseen.IsShown());

    // Another player's view hides it again.
    decorator.Refresh(entity, sim.world.GetPlayerFromID(simtest::kAllyOfA), nullptr);
    EXPECT_FALSE(decorator.IsShown());
    decorator.OnUpdate(0.0f);
    EXPECT_FALSE(decorator.IsVisible());
    EXPECT_FALSE(decorator.HitTest(10.0f, 10.0f));
}

// The kind table and the world's factory: an unconscious-capable blueprint qualifies, the
// factory makes the panel for its kind.
TEST_F(UnconsciousHeroTest, TheKindTableAndTheFactoryMakeThePanel)
{
    const uint32_t mask = ComputeDecoratorMask(entity);
    EXPECT_NE(mask & (1u << 3), 0u);
    EXPECT_EQ(GetDecoratorRowKind(3), kUnconsciousHeroDecoratorKind);
    const DecoratorFactory factory = MakeWorldDecoratorFactory();
    std::unique_ptr<Decorator> made(factory.createDecorator(kUnconsciousHeroDecoratorKind));
    ASSERT_NE(dynamic_cast<UnconsciousHeroMPDecorator*>(made.get()), nullptr);
    EXPECT_EQ(made->GetKind(), 0);
}

// Every clip the panel's widgets stand for is in the movie description.
TEST(UnconsciousHeroDecoratorMovieTest, TheMovieHasEveryClip)
{
    RecordedView recorded;
    UnconsciousHeroMPDecorator decorator(recorded.view.Get());
    UIContract contract;
    for (const char* path :
         {UnconsciousHeroMPDecorator::kButtonPath, UnconsciousHeroMPDecorator::kPricePath,
          UnconsciousHeroMPDecorator::kProgressPath, UnconsciousHeroMPDecorator::kIconPath})
    {
        ASSERT_NE(decorator.FindWidget(path), nullptr) << path;
        contract.widgetPaths.emplace_back(path);
    }
    const auto* button = dynamic_cast<const SFButton*>(
        decorator.FindWidget(UnconsciousHeroMPDecorator::kButtonPath));
    ASSERT_NE(button, nullptr);
    for (int32_t state = 0; state < SFButton::State_Count; ++state)
    {
        contract.widgetPaths.push_back(button->GetStatePath(state));
    }
    for (const char* part : {"/mask", "/image", "/endcap"})
    {
        contract.widgetPaths.push_back(std::string(UnconsciousHeroMPDecorator::kProgressPath) +
                                       part);
    }
    contract.widgetPaths.push_back(std::string(UnconsciousHeroMPDecorator::kIconPath) + "/image");
    contract.events = {"OnPress"};

    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) +
            "/data/GameAssets/Data/UI/movies/decorators/unconscious_hero_decorator.uid",
        movie, error))
        << error;
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    const int32_t progress = movie.FindClip(UnconsciousHeroMPDecorator::kProgressPath);
    ASSERT_GE(progress, 0);
    EXPECT_EQ(movie.clips[static_cast<size_t>(progress)].frameCount, 101u);
}
}  // namespace

// The detonate button over a remote mine: what it shows over another player's mine, the
// detonation its owner asks for, when it shows, and its movie.
#include "game/gamemodui/decorators/minedecorator.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/decorators/worlddecoratorfactory.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/recordingcommands.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// Players A and its ally on team 0 against the enemy on team 1, and a mine of each.
class MineDecoratorTest : public ::testing::Test
{
protected:
    MineDecoratorTest()
    {
        const ModAlliance::TeamID teams[] = {0, 0, 1};
        for (uint32_t i = 0; i < 3; ++i)
        {
            modWorld->AddPlayer(modWorld->CreateModPlayer(kPlayerA + i));
            modWorld->GetAlliance().SetPlayerTeam(modWorld->GetPlayerAt(i), teams[i]);
        }
        mine = sim.blueprints.Make("mine", {"health_ext"});
        auto health = std::make_unique<HealthExtInfo>();
        health->remotelyDetonated = true;
        const_cast<PropertyBagGroup&>(*mine).AddBag(HealthExtInfo::kKey, std::move(health));
    }
    ~MineDecoratorTest() override { modWorld.reset(); }

    const Player* P(uint32_t id) const { return sim.world.GetPlayerFromID(id); }
    // The booleans sent to a root function, oldest first.
    std::vector<bool> Sent(const char* function) const
    {
        std::vector<bool> values;
        Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == function &&
                    entry.args.size() == 1)
                {
                    values.push_back(entry.args[0].GetBool());
                }
            });
        return values;
    }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }

    std::unique_ptr<ModWorld> modWorld = std::make_unique<ModWorld>();
    simtest::SimWorld sim;
    const PropertyBagGroup* mine = nullptr;
    RecordingCommands sent;
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("mine_decorator.uid", 48.0f, 48.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
};

// Over another player's mine: disabled for an ally and a viewer without a player, hidden from
// an enemy; a detonation asked for there is never sent.
TEST_F(MineDecoratorTest, AnAlliedMineDisablesTheButtonAndAnEnemyMineHidesIt)
{
    struct Case
    {
        const char* name;
        uint32_t owner;
        bool withViewer;
        std::vector<bool> visible;
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {"allied mine", kAllyOfA, true, {}, {false}},
        {"enemy mine", kEnemy, true, {false}, {}},
        {"no viewer", kEnemy, false, {}, {false}},
    };
    for (const Case& c : cases)
    {
        Recording().Journal().Clear();
        MineDecorator decorator(view.Get());
        CommandProxy proxy(P(kPlayerA), sent);
        Entity* entity = sim.Spawn(mine, c.owner, 5.0f, 5.0f);
        Recording().RaiseFSCommand("OnDetonate", "");
        EXPECT_TRUE(decorator.IsDetonateRequested()) << c.name;
        decorator.Refresh(entity, c.withViewer ? P(kPlayerA) : nullptr, &proxy);
        EXPECT_EQ(Sent("Receive_SetDetonateVisible"), c.visible) << c.name;
        EXPECT_EQ(Sent("Receive_SetDetonateEnabled"), c.enabled) << c.name;
        EXPECT_FALSE(decorator.IsDetonateRequested()) << c.name;
        EXPECT_TRUE(sent.commands.empty()) << c.name;
    }
}

// The owner's request goes out once, as the destroy order for the mine; a refresh without the
// mine (it went away) drops the request.
TEST_F(MineDecoratorTest, TheOwnersDetonationIsSentOnce)
{
    MineDecorator decorator(view.Get());
    CommandProxy proxy(P(kPlayerA), sent);
    Entity* own = sim.Spawn(mine, kPlayerA, 5.0f, 5.0f);
    decorator.Refresh(own, P(kPlayerA), &proxy);
    EXPECT_TRUE(sent.commands.empty());
    EXPECT_TRUE(Sent("Receive_SetDetonateVisible").empty());
    EXPECT_TRUE(Sent("Receive_SetDetonateEnabled").empty());

    Recording().RaiseFSCommand("OnDetonate", "");
    decorator.Refresh(own, P(kPlayerA), &proxy);
    decorator.Refresh(own, P(kPlayerA), &proxy);
    EXPECT_EQ(sent.Codes(), std::vector<uint32_t>{static_cast<uint32_t>(CMD_Destroy)});

    Recording().RaiseFSCommand("OnDetonate", "");
    decorator.Refresh(nullptr, P(kPlayerA), &proxy);
    EXPECT_FALSE(decorator.IsDetonateRequested());
    decorator.Refresh(own, P(kPlayerA), &proxy);
    EXPECT_EQ(sent.commands.size(), 1u);
}

// Shown while the mine is alive and spawned and the viewer is neither killed nor out of the
// game; the kind table qualifies the blueprint and the world's factory makes the class.
TEST_F(MineDecoratorTest, ShownWhileAliveForAViewerStillInTheGame)
{
    Entity* entity = sim.Spawn(mine, kEnemy, 5.0f, 5.0f);
    Player* viewer = sim.world.GetPlayerFromID(kPlayerA);
    EXPECT_TRUE(IsMineDecoratorShown(*entity, viewer));
    EXPECT_TRUE(IsMineDecoratorShown(*entity, nullptr));
    viewer->SetOutOfGame(true);
    EXPECT_FALSE(IsMineDecoratorShown(*entity, viewer));
    viewer->SetOutOfGame(false);

    EXPECT_NE(ComputeDecoratorMask(entity) & (1u << 4), 0u);
    EXPECT_EQ(GetDecoratorRowKind(4), kMineDecoratorKind);
    const DecoratorFactory factory = MakeWorldDecoratorFactory();
    std::unique_ptr<Decorator> made(factory.createDecorator(kMineDecoratorKind));
    ASSERT_NE(dynamic_cast<MineDecorator*>(made.get()), nullptr);
    EXPECT_EQ(made->GetKind(), 16);
}

// The movie has the button, raises "OnDetonate" and declares the two functions.
TEST(MineDecoratorMovieTest, TheMovieKeepsTheButtonsContract)
{
    UIContract contract;
    contract.widgetPaths = {"/detonate_btn", "/detonate_btn/up", "/detonate_btn/disabled"};
    contract.calls = {"Receive_SetDetonateVisible", "Receive_SetDetonateEnabled"};
    contract.events = {"OnDetonate"};
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/decorators/mine_decorator.uid", movie,
        error))
        << error;
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

// The arrows toward the other players' heroes: the binding is never active, so the host never
// binds it and no frame places a marker. Its own steps, called directly, count the heroes and
// move a marker toward its goal near the camera's focus point; the letterbox stops it.
#include "game/gamemodui/bindings/bindingallyheroarrows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"

namespace
{
constexpr uint32_t kMe = 1003;  // the simulation world has players 1000 to 1002
constexpr uint32_t kAlly = 1004;

struct FakeEnvironment : AllyHeroArrowEnvironment
{
    std::vector<AllyHeroSlot> GetHeroSlots() const override { return slots; }
    bool IsLetterboxActive() const override { return letterbox; }
    bool GetCamera(Math::Vector3f& focusOut, Math::Vector3f& eyeOut) const override
    {
        focusOut = focus;
        eyeOut = eye;
        return true;
    }
    float GetTerrainHeight(float /*x*/, float /*z*/) const override { return 2.0f; }

    std::vector<AllyHeroSlot> slots;
    bool letterbox = false;
    Math::Vector3f focus{0.0f, 0.0f, 0.0f};
    Math::Vector3f eye{0.0f, 30.0f, -30.0f};
};

class AllyHeroArrowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sim.world.AddPlayer(std::make_unique<ModPlayer>(kMe));
        sim.world.AddPlayer(std::make_unique<ModPlayer>(kAlly));
        const PropertyBagGroup* member = sim.blueprints.Make("champion", {});
        const PropertyBagGroup* hero = sim.SquadBlueprint("sbps\\heroes\\champion");
        sim.SpawnSquad(hero, member, kAlly, 1, 100.0f, 0.0f);
        sim.SpawnSquad(hero, member, kMe, 1, -100.0f, 0.0f);  // the local hero gets none
        environment.slots = {{kMe, "SBPS\\Heroes\\Champion"}, {kAlly, "sbps\\heroes\\champion"}};
        BindingAllyHeroArrows::SetEnvironment(&environment);
        game = &CreateModGameInterface();
        local = static_cast<ModPlayer*>(sim.world.GetPlayerFromID(kMe));
    }
    void TearDown() override
    {
        BindingAllyHeroArrows::SetEnvironment(nullptr);
        DestroyModGameInterface();
        GameEventSys::SetInstance(&sim.eventSys);
    }
    uint32_t NextMarker() const { return game->GetTerrainActorQueue().PeekNextActionID(); }

    simtest::SimWorld sim;
    FakeEnvironment environment;
    ModGameInterface* game = nullptr;
    ModPlayer* local = nullptr;
};

TEST_F(AllyHeroArrowsTest, TheHostNeverBindsItAndNoFramePlacesAMarker)
{
    BindingHost host(nullptr, nullptr);
    auto* arrows = new BindingAllyHeroArrows(&host);
    host.AddBinding(arrows);
    const BindingUpdateContext context(&sim.world, nullptr, local, nullptr);
    const uint32_t before = NextMarker();
    for (int frame = 0; frame < 5; ++frame)
    {
        host.Update(context);
        host.Advance(0.1f);
    }
    EXPECT_FALSE(arrows->IsActive(context));
    EXPECT_FALSE(arrows->IsBound());
    EXPECT_EQ(arrows->GetArrowCount(), 0);
    EXPECT_EQ(NextMarker(), before);
    EXPECT_FALSE(arrows->GetArrows()[0].active);
}

TEST_F(AllyHeroArrowsTest, ItsOwnStepsWouldFollowTheOtherHeroUntilTheLetterbox)
{
    BindingAllyHeroArrows arrows(nullptr);
    const BindingUpdateContext context(&sim.world, nullptr, local, nullptr);
    arrows.Update(context);
    arrows.Update(context);  // only the first update counts
    ASSERT_EQ(arrows.GetArrowCount(), 1);
    EXPECT_EQ(arrows.GetArrows()[0].position.x, 100.0f);

    const uint32_t before = NextMarker();
    arrows.Advance(0.1f);
    const BindingAllyHeroArrows::Arrow& arrow = arrows.GetArrows()[0];
    ASSERT_TRUE(arrow.active);
    EXPECT_EQ(arrow.marker, before);
    // The ring is a third of the camera's distance; the marker stands 4 above the ground.
    const float ring = std::sqrt(30.0f * 30.0f * 2.0f) / 3.0f;
    EXPECT_NEAR(arrow.shown.x, ring, 1e-4f);
    EXPECT_NEAR(arrow.shown.y, 6.0f, 1e-4f);
    EXPECT_EQ(NextMarker(), before + 1) << "one marker, moved afterwards";
    arrows.Advance(0.1f);
    EXPECT_EQ(NextMarker(), before + 1);

    environment.letterbox = true;
    arrows.Advance(0.1f);
    EXPECT_FALSE(arrows.GetArrows()[0].active);
    EXPECT_EQ(arrows.GetArrows()[0].marker, 0u);
}
}  // namespace

/*
 * Checks two front end helpers: the lookup that tells whether a match's scenario is known, and the
 * load step that gives a session its camera hit testing. The first test fills the global
 * WorldManager with one multiplayer and one campaign scenario, runs a table of paths, then a
 * GameInfo, and last destroys the manager to see the answer without it. The second runs the step
 * twice on one GameObj with a factory that counts its calls. NoHits is what that factory hands
 * out, so the session gets a valid object that needs no world.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/ui/camerahittesting.h"
#include "game/gameengine/worldmanager.h"

namespace
{
// Hit testing that hits nothing.
class NoHits : public CameraHitTestingInterface
{
public:
    // The bool and the vector are not written, so a caller sees whatever it put there before the
    // call.
    void PickTerrain(const Dirt::HeightMirror*, const Math::Camera&, const Math::Vector2f&, bool&,
                     Math::Vector3f&) override
    {
    }
    EntityAnimator* PickEntityAlongRay(const Math::Rayf&, Filter*) override { return nullptr; }
    EntityAnimator* PickEntityAtScreenPoint(const Math::Camera&, const Math::Vector2f&,
                                            Filter*) override
    {
        return nullptr;
    }
    void CollectEntitiesAlongRay(const Math::Rayf&, const Math::Vector3f*, EntityAnimatorGroupTemp&,
                                 Filter*, uint32_t) override
    {
    }
    void CollectEntitiesHitByRay(const Math::Rayf&, Filter*, EntityAnimatorGroupTemp&) override {}
    void CollectEntitiesAtScreenPoint(const Math::Camera&, const Math::Vector2f&, Filter*,
                                      EntityAnimatorGroupTemp&) override
    {
    }
    void CollectEntitiesInScreenRect(const Math::Camera&, const Math::Rect2f&, Filter*,
                                     EntityAnimatorGroupTemp&) override
    {
    }
    void CollectEntitiesInFrustum(const Math::Frustum&, Filter*, EntityAnimatorGroupTemp&) override
    {
    }
    void CollectEntitiesInViewport(const Math::Camera&, Filter*, EntityAnimatorGroupTemp&,
                                   const Math::Rect2f*) override
    {
    }
};

ScenarioInfo Scenario(const std::string& path)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
    return scenario;
}

TEST(FrontEndSupportTest, ScenarioCheckAnswersZeroOnlyForAKnownScenario)
{
    WorldManager::Create();
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                          Scenario("Data:Maps/PvP/ashen_ridge"));
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Campaign,
                                          Scenario("Data:Maps/Campaign/gate_of_ash"));
    struct Case
    {
        const char* path;
        // Decides between the two answers for an unknown scenario; a known one is found with
        // either value.
        bool missingAllowed;
        FEHelpers::ScenarioCheck expected;
    };
    // The upper-case row shows that paths match without regard to case, and the campaign row that
    // both lists are searched. An empty path counts as an unknown scenario.
    const Case cases[] = {
        {"Data:Maps/PvP/ashen_ridge", false, FEHelpers::kScenarioFound},
        {"Data:Maps/PvP/ASHEN_RIDGE", true, FEHelpers::kScenarioFound},
        {"Data:Maps/Campaign/gate_of_ash", false, FEHelpers::kScenarioFound},
        {"Data:Maps/PvP/nowhere", true, FEHelpers::kScenarioMissingAllowed},
        {"Data:Maps/PvP/nowhere", false, FEHelpers::kScenarioMissing},
        {"", false, FEHelpers::kScenarioMissing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FEHelpers::CheckMatchScenario(Scenario(c.path), c.missingAllowed), c.expected);
    }
    GameInfo info;
    info.SetScenario(Scenario("Data:Maps/PvP/nowhere"));
    EXPECT_EQ(FEHelpers::CheckMatchScenario(info), FEHelpers::kScenarioMissing);
    // The GameInfo overload takes its permission from this flag: the same unknown path goes from
    // missing to missing-allowed.
    info.SetLegacyFlag(true);
    EXPECT_EQ(FEHelpers::CheckMatchScenario(info), FEHelpers::kScenarioMissingAllowed);
    info.SetScenario(Scenario("Data:Maps/PvP/ashen_ridge"));
    EXPECT_EQ(FEHelpers::CheckMatchScenario(info), FEHelpers::kScenarioFound);

    // With no manager the check has to answer missing, even for the path that was found a moment
    // ago.
    WorldManager::Destroy();
    EXPECT_EQ(FEHelpers::CheckMatchScenario(Scenario("Data:Maps/PvP/ashen_ridge"), false),
              FEHelpers::kScenarioMissing);
}

TEST(FrontEndSupportTest, FogOfWarStepCreatesOnceThenKeeps)
{
    GameObj session;
    int made = 0;
    const FEHelpers::CameraHitTestingFactory create = [&made]()
    {
        ++made;
        return std::make_unique<NoHits>();
    };
    EXPECT_EQ(FEHelpers::LoadFogOfWarStep(session, create), FEHelpers::kHitTestingCreated);
    CameraHitTestingInterface* first = session.GetCameraHitTesting();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FEHelpers::LoadFogOfWarStep(session, create), FEHelpers::kHitTestingExisted);
    // The same pointer together with a count of 1 shows that the second step neither replaced the
    // object nor called the factory.
    EXPECT_EQ(session.GetCameraHitTesting(), first);
    EXPECT_EQ(made, 1);
    session.SetCameraHitTesting(nullptr);
}
}  // namespace

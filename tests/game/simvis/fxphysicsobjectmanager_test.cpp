// The effect object manager of the visual layer: the physics file names of effect meshes, and
// its installation into the effect manager and the default manager given back.
#include "game/simvis/fxphysicsobjectmanager.h"

#include <gtest/gtest.h>

#include <string>

#include "game/viz/vizmanager.h"
#include "shared/fx/fxmanager.h"

namespace
{
TEST(FXPhysicsObjectManagerNames, TheMeshNameGivesItsPhysicsFile)
{
    struct Case
    {
        std::string mesh;
        std::string physics;
    };
    const Case cases[] = {
        {"fx:meshes/rock.rgm", "fx:meshes\\rock_physics.hkx"},
        {"fx:meshes//./crate.model.rgm", "fx:meshes\\crate.model_physics.hkx"},
        {"fx:chunk", "fx:chunk_physics.hkx"},
        {"fx:dir.v2/chunk", "fx:dir.v2\\chunk_physics.hkx"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SimVis::FXPhysicsObjectManager::PhysicsFileName(c.mesh), c.physics) << c.mesh;
    }
}

TEST(FXPhysicsObjectManagerInstall, InstalledIntoTheEffectManagerAndTakenOutAgain)
{
    EXPECT_FALSE(SimVis::InstallFXPhysicsObjectManager());
    ASSERT_TRUE(Viz::Manager::Initialize());
    ASSERT_TRUE(FXManager::Startup("fxphysics:", true, false, nullptr));
    FXObjectManagerInterface* before = FXManager::Instance()->GetObjectManager();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(dynamic_cast<SimVis::FXPhysicsObjectManager*>(before), nullptr);
    ASSERT_TRUE(SimVis::InstallFXPhysicsObjectManager());
    auto* installed =
        dynamic_cast<SimVis::FXPhysicsObjectManager*>(FXManager::Instance()->GetObjectManager());
    ASSERT_NE(installed, nullptr);
    // Types that are no effect mesh load nothing.
    installed->PrecacheType(nullptr);
    SimVis::RemoveFXPhysicsObjectManager();
    FXObjectManagerInterface* after = FXManager::Instance()->GetObjectManager();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(dynamic_cast<SimVis::FXPhysicsObjectManager*>(after), nullptr);
    FXManager::Shutdown();
    Viz::Manager::Shutdown();
}
}  // namespace

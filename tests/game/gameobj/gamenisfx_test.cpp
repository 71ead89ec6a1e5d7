/*
 * Drives GameNISEffects against a live FXManager that reads the project's own effect data, and
 * checks what an effect handle answers over its life. CreateEffect gives a handle, the setters and
 * Start act through it, and the tests then look at the FXObject behind it or let time pass until
 * it ends. The manager is a global that the fixture starts and shuts down around each test, so
 * CreateEffect depends on it being up.
 */
#include "game/game/src/gameobj/gamenisfx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/filesystem/filepath.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxobjectmanager.h"

namespace
{
Math::Matrix43f At(float x)
{
    // Row 3 is the translation, so the position set here is read back below as
    // m_transform.m[3][0].
    Math::Matrix43f m;
    m.SetRow(3, {x, 0.0f, 0.0f});
    return m;
}

// The effects of our own effects folder, started for each test.
class GameNISEffectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        // Has to come before the std::string below, which must not be built from null. A fatal
        // failure in SetUp also skips the test body.
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias(
            "nisfx", "test", std::string(source) + "/data/GameAssets/Data/art/fx", 0));
        ASSERT_TRUE(FXManager::Startup("nisfx:", false, false, nullptr));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the manager was started on the "nisfx:" alias, so it goes before
        // the alias does.
        FXManager::Shutdown();
        fs::FilePath::RemoveAlias("nisfx");
    }
    GameNISEffects effects_;
};

TEST_F(GameNISEffectsTest, AnEffectIsMadePlacedAndParameterisedThroughItsHandle)
{
    const NIS::EffectHandle ring = effects_.CreateEffect("dust_ring", At(2.0f));
    ASSERT_NE(ring, NIS::kNoEffect);
    EXPECT_TRUE(effects_.IsAlive(ring));
    EXPECT_FALSE(effects_.IsAlive(ring + 1));
    EXPECT_FALSE(effects_.IsAlive(NIS::kNoEffect));
    EXPECT_EQ(FXManager::Instance()->GetObjectManager()->GetObjectCount(), 1);

    effects_.SetTransform(ring, At(5.0f));
    effects_.SetFirstParameter(ring, 2.5f);
    effects_.SetSecondParameter(ring, -1.0f);
    effects_.SetVisible(ring, false);
    effects_.SetPerFrameUpdate(ring, true);
    effects_.Start(ring);
    effects_.PreSimulate(ring, -1.0f);  // nothing
    const FXObject* object = FXHandleGet(effects_.GetFXHandle(ring));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_transform.m[3][0], 5.0f);
    EXPECT_EQ(object->m_scale, 2.5f);
    EXPECT_EQ(object->m_length, 0.0f);  // a negative parameter is raised to 0
    EXPECT_FALSE(object->m_visible);
    EXPECT_FALSE(object->m_stopped);
    // The ring plays once: a long enough pre-simulation plays it to its end.
    effects_.PreSimulate(ring, 30.0f);
    EXPECT_FALSE(effects_.IsAlive(ring));
}

TEST_F(GameNISEffectsTest, AStoppedEffectEndsAndItsHandleAnswersNotAlive)
{
    const NIS::EffectHandle ring = effects_.CreateEffect("dust_ring", At(0.0f));
    ASSERT_TRUE(effects_.IsAlive(ring));
    effects_.Start(ring);
    effects_.Stop(ring);
    FXObjectManagerInterface& objects = *FXManager::Instance()->GetObjectManager();
    // Stop lets the effect run out instead of removing it at once. The loop gives it at most 50
    // steps of 0.1, or 5 seconds, so an effect that never ends fails the test and does not hang
    // it.
    for (int i = 0; i < 50 && effects_.IsAlive(ring); ++i)
    {
        objects.Update(0.1f);
    }
    EXPECT_FALSE(effects_.IsAlive(ring));
    // Every operation on the ended handle does nothing.
    effects_.SetTransform(ring, At(1.0f));
    effects_.PreSimulate(ring, 1.0f);
    effects_.Stop(ring);
    // The ended effect's entry goes as the next one is made.
    const NIS::EffectHandle next = effects_.CreateEffect("dust_ring", At(0.0f));
    EXPECT_NE(next, ring);
    // One entry, not two: the ended ring is no longer counted beside the new effect.
    EXPECT_EQ(effects_.GetTrackedCount(), 1u);
}

TEST_F(GameNISEffectsTest, NothingIsMadeWithoutTheManagerOrTheType)
{
    EXPECT_EQ(effects_.CreateEffect("", At(0.0f)), NIS::kNoEffect);
    FXManager::Shutdown();
    EXPECT_EQ(effects_.CreateEffect("dust_ring", At(0.0f)), NIS::kNoEffect);
    // Started again so that TearDown has a manager to shut down.
    ASSERT_TRUE(FXManager::Startup("nisfx:", false, false, nullptr));
}
}  // namespace

#include <gtest/gtest.h>

#include "game/game/src/gameobj/gamenis.h"
#include "game/nis/executors/sceneexecutors.h"
#include "game/nis/stream.h"

namespace
{
// The session's cinematic glue has an executor for each of the scene kinds, the effects kept
// at the end.
TEST(GameNISSceneTest, TheSceneKindsHaveTheirExecutors)
{
    GameNIS nis;
    NIS::Player& player = *nis.GetPlayer();
    const auto executor = [&](NIS::StreamKind kind)
    { return player.GetExecutor(NIS::StreamKindKey(kind)); };
    EXPECT_NE(dynamic_cast<NIS::LocatorExecutor*>(executor(NIS::StreamKind::Locator)), nullptr);
    EXPECT_NE(dynamic_cast<NIS::AnimationExecutor*>(executor(NIS::StreamKind::Animation)), nullptr);
    EXPECT_NE(dynamic_cast<NIS::SimTriggerExecutor*>(executor(NIS::StreamKind::SimTrigger)),
              nullptr);
    EXPECT_NE(dynamic_cast<NIS::PostProcessExecutor*>(executor(NIS::StreamKind::PostProcess)),
              nullptr);
    const auto* effects = dynamic_cast<NIS::EffectExecutor*>(executor(NIS::StreamKind::Effect));
    ASSERT_NE(effects, nullptr);
    EXPECT_TRUE(effects->GetKeepEffectsAtEnd());
}
}  // namespace

// The match's terrain action poster: installed with the game-mod holder, it posts simulation
// starts to the holder's queue under ids of the world's own counter.

#include "game/gamemod/mod/modterrainactionposter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "recordinganimator.h"

namespace
{
// Posting goes through the global poster that creating the holder installs, while the numbers come
// from the world, so a ModWorld must be alive during the posts. The actions wait in the holder's
// queue until ExecutePending passes them to the recording animator in posting order. Destroying
// the holder takes the poster away again, which the last check proves.
TEST(ModTerrainActionPosterTest, TheHolderInstallsItAndTheWorldNumbersTheStarts)
{
    ModGameInterface& holder = CreateModGameInterface(nullptr);
    TerrainActionPoster* poster = TerrainActionPoster::Get();
    ASSERT_NE(poster, nullptr);
    RecordingAnimator animator;
    holder.GetTerrainActorQueue().SetAnimator(&animator);
    {
        ModWorld world;
        Math::Matrix43f at;
        at.SetIdentityWithTranslation(Math::Vector3f{3.0f, 0.0f, 4.0f});
        EXPECT_EQ(poster->PostStartAction(dca::GetKey("dust"), at, nullptr),
                  TerrainActorQueue::kSimulationIDBase);
        EXPECT_EQ(poster->PostStartAction(dca::GetKey("dust"), at, nullptr),
                  TerrainActorQueue::kSimulationIDBase + 1);
        poster->PostStopAction(TerrainActorQueue::kSimulationIDBase);
        holder.GetTerrainActorQueue().ExecutePending();
    }
    // The first id is the base, 2147483648 (2 to the power 31), and the second start gets
    // 2147483649.
    EXPECT_EQ(animator.lines,
              (std::vector<std::string>{"start 2147483648 dust 1 0", "start 2147483649 dust 1 0",
                                        "stop 2147483648"}));
    // The queue holds a plain pointer to the local animator, so it is detached first.
    holder.GetTerrainActorQueue().SetAnimator(nullptr);
    DestroyModGameInterface();
    EXPECT_EQ(TerrainActionPoster::Get(), nullptr);
}
}  // namespace

// The "Havok" start-up step: it starts the physics layer and its unload stops it.
#include <gtest/gtest.h>

#include "game/game/src/app/init/appinit.h"
#include "shared/havok/havok.h"

namespace
{
TEST(AppInitHavokTest, TheStepStartsAndStopsThePhysicsLayer)
{
    const std::unique_ptr<InitList::Entry> step = AppInit::InitHavok();
    EXPECT_EQ(step->Load(), InitList::Done);
    EXPECT_TRUE(Havok::IsHavokReady());
    EXPECT_STREQ(Havok::GetHavokAssetAlias(), "Data:");
    // A second load while it runs traces the error and answers done: the layer runs.
    const std::unique_ptr<InitList::Entry> again = AppInit::InitHavok();
    EXPECT_EQ(again->Load(), InitList::Done);
    EXPECT_FALSE(Havok::GetErrorText().empty());
    step->Unload();
    EXPECT_FALSE(Havok::IsHavokReady());
}
}  // namespace

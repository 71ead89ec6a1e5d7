// The explosion manager: swept effects numbered from 1, each entity hit once per effect, the
// effects dropped at the end of their sweep, and the two forms of its sync token.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

namespace
{
size_t CountEntries(const ExplosionArea& explosions, bool detailed, const char* name)
{
    CRCBlock block;
    explosions.GetSyncToken(block, detailed);
    size_t count = 0;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e);
        count += keyed != nullptr && keyed->GetName() == std::string(name) ? 1 : 0;
    }
    return count;
}

TEST(ExplosionArea, SweptEffectsRunTheirTicksAndHitEachEntityOnce)
{
    ExplosionArea explosions;
    EXPECT_EQ(explosions.StartAnimatedExplosion(1), 1u);
    EXPECT_EQ(explosions.StartAnimatedExplosion(3), 2u);
    EXPECT_TRUE(explosions.MarkHandled(2, 40));
    EXPECT_FALSE(explosions.MarkHandled(2, 40));
    EXPECT_TRUE(explosions.MarkHandled(2, 41));
    EXPECT_FALSE(explosions.MarkHandled(9, 40));

    explosions.Update();  // the one-tick sweep is over
    ASSERT_EQ(explosions.GetRunning().size(), 1u);
    EXPECT_EQ(explosions.GetRunning()[0]->id, 2u);
    EXPECT_FALSE(explosions.MarkHandled(1, 40));
    explosions.Update();
    explosions.Update();
    EXPECT_TRUE(explosions.GetRunning().empty());
    // The counter counts every effect started, not the running ones.
    EXPECT_EQ(explosions.GetAreaEffectCount(), 2u);
    EXPECT_EQ(explosions.StartAnimatedExplosion(-5), 3u);
    explosions.Update();
    EXPECT_TRUE(explosions.GetRunning().empty());
}

TEST(ExplosionArea, TheDetailedTokenAddsEachRunningEffect)
{
    ExplosionArea explosions;
    explosions.StartAnimatedExplosion(5);
    explosions.StartAnimatedExplosion(5);
    EXPECT_EQ(CountEntries(explosions, false, "NrAreaEffects"), 1u);
    EXPECT_EQ(CountEntries(explosions, false, "AnimatedExplosion"), 0u);
    EXPECT_EQ(CountEntries(explosions, true, "AnimatedExplosion"), 2u);
    EXPECT_EQ(CountEntries(explosions, true, "NrHandledEntities"), 2u);

    CRCBlock before;
    explosions.GetSyncToken(before, true);
    explosions.MarkHandled(1, 7);
    CRCBlock after;
    explosions.GetSyncToken(after, true);
    EXPECT_NE(before.GetCRCValue(), after.GetCRCValue());
}
}  // namespace

// The values kept with an entity: found only for their key and context, the oldest giving way
// when the slots are full, and none found once anything they may depend on changed (the stamp
// advanced directly, an extension switched or added, a player added).
#include "engine/corvane/entity/derivedvaluecache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"

namespace
{
using Pair = DerivedValueCache::Pair;

bool Holds(const DerivedValueCache& cache, uint32_t key, const DerivedValueCache::Context& context,
           float first)
{
    Pair pair;
    return cache.Find(key, context, pair) && pair.first == first;
}

TEST(DerivedValueCacheTest, PairsAreFoundByKeyAndContextAndTheOldestGivesWay)
{
    const DerivedValueCache cache;
    const DerivedValueCache::Context context{nullptr, nullptr, 1, 2};
    Pair pair;
    EXPECT_FALSE(cache.Find(0, context, pair));
    cache.Store(3, context, Pair{1.5f, 2.0f});
    ASSERT_TRUE(cache.Find(3, context, pair));
    EXPECT_EQ(pair.first, 1.5f);
    EXPECT_EQ(pair.second, 2.0f);
    EXPECT_FALSE(cache.Find(4, context, pair));
    // Another owner or squad is another context: nothing kept for the old one holds for it,
    // and keeping a pair for it drops the old ones.
    for (const DerivedValueCache::Context other :
         {DerivedValueCache::Context{nullptr, nullptr, 9, 2},
          DerivedValueCache::Context{nullptr, nullptr, 1, 9},
          DerivedValueCache::Context{&pair, nullptr, 1, 2}})
    {
        EXPECT_FALSE(cache.Find(3, other, pair));
    }
    cache.Store(5, DerivedValueCache::Context{nullptr, nullptr, 9, 2}, Pair{7.0f, 1.0f});
    EXPECT_FALSE(cache.Find(3, context, pair));
    // Ten keys in eight slots: the first two gave way, the rest hold; a key stored again
    // takes its new pair in its own slot.
    for (uint32_t key = 0; key < 10; ++key)
    {
        cache.Store(key, context, Pair{static_cast<float>(key), 1.0f});
    }
    cache.Store(9, context, Pair{90.0f, 1.0f});
    for (uint32_t key = 0; key < 10; ++key)
    {
        SCOPED_TRACE(key);
        EXPECT_EQ(cache.Find(key, context, pair), key >= 2);
    }
    EXPECT_TRUE(Holds(cache, 9, context, 90.0f));
}

TEST(DerivedValueCacheTest, WhatAValueMayDependOnChangingDropsEveryPair)
{
    std::vector<std::string> log;
    Entity entity(1, nullptr);
    entity.SetController(std::make_unique<EntityController>(entity, nullptr));
    EntityController& controller = *entity.GetController();
    controller.AddExtension(std::make_unique<corvanetest::RecordingExt>(controller, 5, log));
    PlayerManager players;
    const DerivedValueCache& cache = entity.GetDerivedValues();
    const DerivedValueCache::Context context{nullptr, nullptr, 1, 0};
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"invalidated", [] { DerivedValueCache::Invalidate(); }},
        {"extension switched off", [&] { controller.SetEnabledExtension(5, false); }},
        {"extension switched on", [&] { controller.SetEnabledExtension(5, true); }},
        {"extension added",
         [&] {
             controller.AddExtension(
                 std::make_unique<corvanetest::RecordingExt>(controller, 6, log));
         }},
        {"player added",
         [&] { players.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID)); }},
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        cache.Store(1, context, Pair{4.0f, 1.0f});
        ASSERT_TRUE(Holds(cache, 1, context, 4.0f));
        change();
        EXPECT_FALSE(Holds(cache, 1, context, 4.0f));
    }
}
}  // namespace

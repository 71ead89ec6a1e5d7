/*
 * Checks how a stream is found in a cinematic by kind and name, and how an instance is matched
 * against the name of its stream. Both ignore letter case but otherwise want the whole name, so a
 * prefix or a trailing space doesn't match. Null cinematics, instances and streams give a plain
 * "not found".
 */
#include "game/nis/streamlookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/nis/cinematic.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"

namespace
{
std::unique_ptr<NIS::LocatorStream> Locator(uint32_t id, const char* name)
{
    return std::make_unique<NIS::LocatorStream>(id, NIS::LocatorStreamInfo::CreateDefault(name));
}

TEST(StreamLookupTest, StreamsAreFoundByKindAndNameWithoutCase)
{
    NIS::Cinematic cinematic;
    // The order of adding matters: ids 1 and 2 differ only in letter case, and the search has to
    // answer the one added first.
    ASSERT_TRUE(cinematic.AddStream(Locator(1, "Bridge")));
    ASSERT_TRUE(cinematic.AddStream(Locator(2, "bridge")));
    ASSERT_TRUE(cinematic.AddStream(Locator(3, "Gate_01")));
    ASSERT_TRUE(cinematic.AddStream(std::make_unique<NIS::EffectStream>(
        4, NIS::EffectStreamInfo::CreateDefault("fx_smoke", "Tower"))));
    const Dictionary::Key locator = NIS::StreamKindKey(NIS::StreamKind::Locator);
    const Dictionary::Key effect = NIS::StreamKindKey(NIS::StreamKind::Effect);
    const Dictionary::Key camera = NIS::StreamKindKey(NIS::StreamKind::Camera);

    struct Case
    {
        const char* name;
        Dictionary::Key kind;
        uint32_t expected;  // 0: none
    };
    const std::vector<Case> cases = {
        {"BRIDGE", locator, 1},  // the first of two that match
        {"gate_01", locator, 3}, {"Gate_1", locator, 0}, {"Gate_01 ", locator, 0}, {"", locator, 0},
        {"tower", effect, 4},    {"Tower", locator, 0},  // another kind's stream
        {"Bridge", camera, 0},                           // a kind the cinematic has none of
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NIS::Stream* found = NIS::FindStreamByName(c.name, c.kind, &cinematic);
        // No stream here has id 0, so 0 can stand for a null result.
        EXPECT_EQ(found != nullptr ? found->GetId() : 0u, c.expected);
    }
    EXPECT_EQ(NIS::FindStreamByName("Bridge", locator, nullptr), nullptr);
}

TEST(StreamLookupTest, InstancesAnswerTheirStreamsName)
{
    const std::unique_ptr<NIS::LocatorStream> stream = Locator(7, "Crossing");
    const NIS::LocatorInstance instance(nullptr, stream.get());
    // An instance without a stream has no name to compare and has to answer false, not follow the
    // null pointer.
    const NIS::LocatorInstance orphan(nullptr, nullptr);
    EXPECT_TRUE(NIS::InstanceHasName(&instance, "crossING"));
    EXPECT_FALSE(NIS::InstanceHasName(&instance, "Crossing2"));
    EXPECT_FALSE(NIS::InstanceHasName(&instance, ""));
    EXPECT_FALSE(NIS::InstanceHasName(&orphan, "Crossing"));
    EXPECT_FALSE(NIS::InstanceHasName(nullptr, "Crossing"));
}
}  // namespace

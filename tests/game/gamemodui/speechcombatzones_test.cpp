// Speech's combat zones: joining and opening zones, their growth and bounds, the slot a
// seventeenth zone takes, finding a zone and the end of a zone's lifetime, the copy the music
// reads and the debug display.

#include "game/gamemodui/speechcombatzones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/util/debugrender.h"

namespace
{
Math::Vector3f At(float x, float z)
{
    return {x, 0.0f, z};
}

TEST(SpeechCombatZonesTest, AttacksJoinNearZonesAndOpenNewOnes)
{
    SpeechCombatZones zones;
    zones.AddAttack(At(0.0f, 0.0f));
    ASSERT_EQ(zones.GetActiveSlots(), std::vector<uint32_t>{0});
    EXPECT_FLOAT_EQ(zones.GetSlot(0).radius, 11.0f);  // the minimum and one attack's growth
    EXPECT_FLOAT_EQ(zones.GetSlot(0).lifetime, 2.0f);
    zones.AddAttack(At(5.5f, 0.0f));  // exactly half the radius away: joins
    EXPECT_EQ(zones.GetSlot(0).attacks, 2u);
    EXPECT_FLOAT_EQ(zones.GetSlot(0).radius, 12.0f);
    zones.AddAttack(At(0.0f, 6.5f));  // beyond half of 12
    EXPECT_EQ(zones.GetActiveSlots(), (std::vector<uint32_t>{0, 1}));
    zones.AddAttack(static_cast<const Entity*>(nullptr));
    EXPECT_EQ(zones.GetActiveSlots().size(), 2u);

    // Growth stops at the maximum; a minimum above the maximum is swapped with it.
    SpeechCombatZoneSettings settings;
    settings.minRadius = 100.0f;
    settings.maxRadius = 20.0f;
    settings.incPerAttack = 5.0f;
    SpeechCombatZones swapped(settings);
    swapped.AddAttack(At(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(swapped.GetSlot(0).radius, 25.0f);
    for (int i = 0; i < 30; ++i)
    {
        swapped.AddAttack(At(1.0f, 0.0f));
    }
    EXPECT_FLOAT_EQ(swapped.GetSlot(0).radius, 100.0f);
    EXPECT_EQ(swapped.GetSlot(0).attacks, 31u);
}

TEST(SpeechCombatZonesTest, ASeventeenthZoneTakesTheSlotWithTheLeastLifetime)
{
    SpeechCombatZones zones;
    for (uint32_t i = 0; i < SpeechCombatZones::kSlotCount; ++i)
    {
        zones.AddAttack(At(100.0f * static_cast<float>(i), 0.0f));
        zones.Update(0.01f);  // earlier zones have less left
    }
    zones.AddAttack(At(100.0f, 0.0f));  // renews slot 1: slot 0 now has the least
    zones.AddAttack(At(0.0f, 5000.0f));
    const std::vector<uint32_t> active = zones.GetActiveSlots();
    ASSERT_EQ(active.size(), SpeechCombatZones::kSlotCount);
    EXPECT_EQ(active.back(), 0u);
    EXPECT_FLOAT_EQ(zones.GetSlot(0).z, 5000.0f);
    EXPECT_EQ(zones.GetSlot(0).attacks, 1u);
}

TEST(SpeechCombatZonesTest, FindingAndEndingZones)
{
    SpeechCombatZones zones;
    zones.AddAttack(At(0.0f, 0.0f));   // radius 11
    zones.AddAttack(At(30.0f, 0.0f));  // radius 11
    struct Case
    {
        float x;
        bool withThreshold;
        int zoneX;  // -1: none
    };
    const Case cases[] = {
        {11.0f, false, 0}, {11.5f, false, -1}, {5.5f, true, 0},
        {6.0f, true, -1},  {20.0f, false, 30}, {19.0f, false, 30},
    };
    for (const Case& c : cases)
    {
        const SpeechCombatZones::Zone* zone = zones.FindZone(At(c.x, 0.0f), c.withThreshold);
        if (c.zoneX < 0)
        {
            EXPECT_EQ(zone, nullptr) << c.x;
        }
        else
        {
            ASSERT_NE(zone, nullptr) << c.x;
            EXPECT_FLOAT_EQ(zone->x, static_cast<float>(c.zoneX)) << c.x;
        }
    }
    zones.Update(2.0f);  // down to 0: still active
    EXPECT_EQ(zones.GetActiveSlots().size(), 2u);
    zones.Update(0.1f);
    EXPECT_TRUE(zones.GetActiveSlots().empty());
    EXPECT_FLOAT_EQ(zones.GetSlot(0).lifetime, 0.0f);
    EXPECT_EQ(zones.FindZone(At(0.0f, 0.0f), false), nullptr);
}
TEST(SpeechCombatZonesTest, AmongEqualLifetimesTheLastSlotIsTaken)
{
    SpeechCombatZones zones;
    for (uint32_t i = 0; i < SpeechCombatZones::kSlotCount; ++i)
    {
        zones.AddAttack(At(100.0f * static_cast<float>(i), 0.0f));  // all with 2 s left
    }
    zones.AddAttack(At(0.0f, 5000.0f));
    const std::vector<uint32_t> active = zones.GetActiveSlots();
    ASSERT_EQ(active.size(), SpeechCombatZones::kSlotCount);
    EXPECT_EQ(active.front(), 0u);
    EXPECT_EQ(active.back(), 15u);
    EXPECT_FLOAT_EQ(zones.GetSlot(15).z, 5000.0f);
    EXPECT_FLOAT_EQ(zones.GetSlot(15).x, 0.0f);
    EXPECT_FLOAT_EQ(zones.GetSlot(14).x, 1400.0f);  // the others stay

    // A zone that ran out frees its slot; the free slot is taken before any active one.
    zones.Update(1.0f);
    zones.AddAttack(At(300.0f, 0.0f));  // renews slot 3 only
    zones.Update(1.5f);                 // every other zone ends
    ASSERT_EQ(zones.GetActiveSlots(), std::vector<uint32_t>{3});
    zones.AddAttack(At(0.0f, -5000.0f));
    EXPECT_EQ(zones.GetActiveSlots(), (std::vector<uint32_t>{3, 0}));
}

TEST(SpeechCombatZonesTest, TheCopyHoldsTheActiveZonesInOrder)
{
    SpeechCombatZones zones;
    EXPECT_TRUE(zones.CopyZones().empty());
    zones.AddAttack(At(0.0f, 0.0f));
    zones.AddAttack(At(50.0f, 20.0f));
    zones.AddAttack(At(1.0f, 1.0f));  // joins the first: radius 12
    const std::vector<SpeechCombatZones::ZoneCopy> copy = zones.CopyZones();
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_FLOAT_EQ(copy[0].x, 0.0f);
    EXPECT_FLOAT_EQ(copy[0].radius, 12.0f);
    EXPECT_FLOAT_EQ(copy[1].x, 50.0f);
    EXPECT_FLOAT_EQ(copy[1].z, 20.0f);
    EXPECT_FLOAT_EQ(copy[1].radius, 11.0f);
}

TEST(SpeechCombatZonesTest, TheDebugDisplayDrawsEachZone)
{
    const char* frame = SpeechCombatZones::kDebugFrame;
    DebugRender::Clear(frame);
    SpeechCombatZones zones;
    zones.AddAttack(At(10.0f, 20.0f));
    zones.AddAttack(At(10.0f, 20.0f));
    zones.Update(0.5f);  // off: nothing drawn
    EXPECT_TRUE(DebugRender::GetLines(frame).empty());

    zones.SetDebugDisplay(true);
    EXPECT_TRUE(zones.IsDebugDisplay());
    EXPECT_TRUE(DebugRender::GetDisplay(frame));
    zones.Update(0.5f);
    zones.Update(0.0f);  // drawn again, not added
    const std::vector<DebugRender::Line> lines = DebugRender::GetLines(frame);
    ASSERT_EQ(lines.size(), 32u);  // two closed circles of 16 segments
    EXPECT_EQ(lines[0].colour, 0xFF00FF00u);
    EXPECT_EQ(lines[16].colour, 0xFF0000FFu);
    EXPECT_NEAR(std::hypot(lines[0].from.x - 10.0f, lines[0].from.z - 20.0f), 12.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(lines[16].from.x - 10.0f, lines[16].from.z - 20.0f), 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ(lines[0].from.y, 0.3f);  // above the (flat) ground
    const std::vector<DebugRender::StoredText3D> texts = DebugRender::GetWorldTexts(frame);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "lifetime:1.0\natk count:2\nradius:12.0");
    EXPECT_EQ(texts[0].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(texts[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(texts[0].position.z, 20.0f);

    zones.SetDebugDisplay(false);
    EXPECT_FALSE(DebugRender::GetDisplay(frame));
    EXPECT_TRUE(DebugRender::GetLines(frame).empty());
    EXPECT_TRUE(DebugRender::GetWorldTexts(frame).empty());
}
}  // namespace

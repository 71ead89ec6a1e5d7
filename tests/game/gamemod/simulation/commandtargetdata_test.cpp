// The target and the 32-bit value of a command, whatever kind of custom data it carries: the
// ability kinds by their own layout, the core's kinds by the general readers, and nothing for
// kinds that carry none or for a damaged record.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/corvane/command/simcommanddata.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandtargetdata.h"
#include "support/asvector.h"

namespace
{
constexpr uint32_t kCommand = 60;
constexpr uint32_t kNone = 0xDEADBEEFu;

WorldCommand Command()
{
    return WorldCommand(kCommand, WorldCommand::PT_Immediate, Player::Base_PlayerID);
}

Target At(float x)
{
    Target target;
    target.SetPosition(Math::Vector3f{x, 0.0f, 1.0f});
    return target;
}

TEST(CommandTargetDataTest, EveryKindGivesWhatItCarries)
{
    struct Case
    {
        const char* what;
        WorldCommand command;
        bool hasTarget;
        float x;
        bool hasValue;
        uint32_t value;
    };
    std::vector<Case> cases;
    const auto add = [&cases](const char* what, const auto& fill, bool hasTarget, float x,
                              bool hasValue, uint32_t value)
    {
        WorldCommand command = Command();
        EXPECT_TRUE(fill(command)) << what;
        cases.push_back(Case{what, command, hasTarget, x, hasValue, value});
    };
    add(
        "single target", [](WorldCommand& c) { return SetCommandSingleTargetData(c, At(1)); }, true,
        1.0f, false, 0);
    add(
        "dual target", [](WorldCommand& c) { return PackCommandDualTarget(c, At(2), At(9)); }, true,
        2.0f, false, 0);
    add(
        "flags", [](WorldCommand& c) { return SetCommandFlagData(c, 77); }, false, 0, true, 77);
    add(
        "flag target",
        [](WorldCommand& c) {
            return PackCustomData(c, FlagTargetData{5, At(3)});
        },
        true, 3.0f, true, 5);
    add(
        "flag dual target",
        [](WorldCommand& c) {
            return PackCustomData(c, FlagDualTargetData{6, At(4), At(8)});
        },
        true, 4.0f, true, 6);
    add(
        "ability without target",
        [](WorldCommand& c) {
            return PackCustomData(c, AbilityIdData{41, true});
        },
        false, 0, true, 41);
    add(
        "ability with target",
        [](WorldCommand& c)
        {
            AbilityCommandData data;
            data.abilityID = 42;
            data.target = At(5);
            return PackCustomData(c, data);
        },
        true, 5.0f, true, 42);
    add(
        "wait object", [](WorldCommand& c) { return PackCustomData(c, WaitObjectData{}); }, false,
        0, false, 0);
    cases.push_back(Case{"no custom data", Command(), false, 0, false, 0});

    for (const Case& c : cases)
    {
        Target target = At(-1);
        EXPECT_EQ(GetCommandTargetData(c.command, target), c.hasTarget) << c.what;
        EXPECT_EQ(target.GetPosition().x, c.hasTarget ? c.x : -1.0f) << c.what;
        uint32_t value = kNone;
        EXPECT_EQ(GetCommandUnsignedData(c.command, value), c.hasValue) << c.what;
        EXPECT_EQ(value, c.hasValue ? c.value : kNone) << c.what;
    }
}

TEST(CommandTargetDataTest, ADamagedRecordGivesNothing)
{
    WorldCommand full = Command();
    AbilityCommandData data;
    data.abilityID = 42;
    data.target = At(5);
    ASSERT_TRUE(PackCustomData(full, data));
    const std::vector<uint8_t> bytes = testsupport::AsVector(full.GetCustomData());
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        WorldCommand cut = Command();
        ASSERT_TRUE(cut.SetCustomDataRaw(full.GetCustomDataType(), bytes.data(), size));
        Target target = At(-1);
        uint32_t value = kNone;
        EXPECT_FALSE(GetCommandTargetData(cut, target)) << size;
        EXPECT_FALSE(GetCommandUnsignedData(cut, value)) << size;
        EXPECT_EQ(value, kNone);
        EXPECT_EQ(target.GetPosition().x, -1.0f);
    }
    WorldCommand flags = Command();
    const uint8_t three[] = {1, 2, 3};
    ASSERT_TRUE(flags.SetCustomDataRaw(5, three, sizeof(three)));
    uint32_t value = kNone;
    EXPECT_FALSE(SimCommandData::GetUnsignedFromCustom(flags, value));
}
}  // namespace

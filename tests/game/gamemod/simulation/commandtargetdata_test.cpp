// The target and the 32-bit value of a command, whatever kind of custom data it carries: the
// ability kinds by their own layout, the core's kinds by the general readers, and nothing for
// kinds that carry none or for a damaged record; the payload of a move order, whichever of its
// kinds it is.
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
// The move-order test below gives this same id to all its commands, so there the stored custom
// data alone tells one case from another.
constexpr uint32_t kCommand = 60;
// Loaded into the output before each read. No case expects this value, so a reader that answers
// false but still writes its output is caught.
constexpr uint32_t kNone = 0xDEADBEEFu;

WorldCommand Command()
{
    return WorldCommand(kCommand, WorldCommand::PT_Immediate, Player::Base_PlayerID);
}

// Builds targets that differ only in x, so x alone shows which of a record's targets a reader
// picked. Callers use small positive values and keep -1 for "not written".
Target At(float x)
{
    Target target;
    target.SetPosition(Math::Vector3f{x, 0.0f, 1.0f});
    return target;
}

// Packs one command for each kind, then runs both general readers on all of them. A reader must
// either answer true and deliver its part, or answer false and leave the output as it was; flag
// data, for example, gives the value 77 but no target.
TEST(CommandTargetDataTest, EveryKindGivesWhatItCarries)
{
    struct Case
    {
        const char* what;
        WorldCommand command;
        bool hasTarget;
        // Expected x of the target that was read; ignored when `hasTarget` is false, just as
        // `value` is ignored without `hasValue`.
        float x;
        bool hasValue;
        uint32_t value;
    };
    std::vector<Case> cases;
    // Packs into a fresh command, so nothing carries over from the case before. A failed pack is
    // reported under the case's name and the case is still added, so the others are checked too.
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
    // Of two targets the reader returns the first: 2 is expected, and 9 would mean that the second
    // was read.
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
    // The ability id, 41, is what comes back as the 32-bit value; the bool packed next to it does
    // not show in the result.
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
    // This kind does have a record, but neither a target nor a value is read from it, so both
    // readers must refuse it just like a command without custom data.
    add(
        "wait object", [](WorldCommand& c) { return PackCustomData(c, WaitObjectData{}); }, false,
        0, false, 0);
    // Added by hand because `add` expects a fill function that packs something and answers true.
    cases.push_back(Case{"no custom data", Command(), false, 0, false, 0});

    for (const Case& c : cases)
    {
        // No case packs a negative x, so -1 still being there after the call proves that the
        // reader wrote nothing.
        Target target = At(-1);
        EXPECT_EQ(GetCommandTargetData(c.command, target), c.hasTarget) << c.what;
        EXPECT_EQ(target.GetPosition().x, c.hasTarget ? c.x : -1.0f) << c.what;
        uint32_t value = kNone;
        EXPECT_EQ(GetCommandUnsignedData(c.command, value), c.hasValue) << c.what;
        EXPECT_EQ(value, c.hasValue ? c.value : kNone) << c.what;
    }
}

// Cuts an ability record at every length from 0 to one byte short of the whole and requires both
// readers to refuse each piece. A prefix long enough to hold one of the fields is refused as well,
// so neither reader may return a field before the complete record has been checked.
TEST(CommandTargetDataTest, ADamagedRecordGivesNothing)
{
    WorldCommand full = Command();
    AbilityCommandData data;
    data.abilityID = 42;
    data.target = At(5);
    ASSERT_TRUE(PackCustomData(full, data));
    const std::vector<uint8_t> bytes = testsupport::AsVector(full.GetCustomData());
    // Stops one short of the full size, because the complete record would decode and break the
    // expectations below.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        WorldCommand cut = Command();
        // The raw setter takes the shortened bytes without complaint, so spotting the damage is
        // left to the readers.
        ASSERT_TRUE(cut.SetCustomDataRaw(full.GetCustomDataType(), bytes.data(), size));
        Target target = At(-1);
        uint32_t value = kNone;
        EXPECT_FALSE(GetCommandTargetData(cut, target)) << size;
        EXPECT_FALSE(GetCommandUnsignedData(cut, value)) << size;
        EXPECT_EQ(value, kNone);
        EXPECT_EQ(target.GetPosition().x, -1.0f);
    }
    WorldCommand flags = Command();
    // Three bytes are one too few for a 32-bit value, which the core's own reader must notice by
    // itself, since it is called here directly.
    const uint8_t three[] = {1, 2, 3};
    ASSERT_TRUE(flags.SetCustomDataRaw(5, three, sizeof(three)));
    uint32_t value = kNone;
    EXPECT_FALSE(SimCommandData::GetUnsignedFromCustom(flags, value));
}

// Each move-order kind gives its own fields and leaves the others at their defaults; a kind the
// caller does not list, a kind with no move-order record and a cut record give nothing.
TEST(CommandTargetDataTest, AMoveOrderPayloadGivesTheFieldsOfItsKind)
{
    // The kinds the caller is willing to take. All eight have a case below, so a refusal with this
    // list comes from the record and not from the list.
    constexpr CustomDataKind kAll[] = {
        CustomDataKind::SingleTargetData,       CustomDataKind::DualTargetData,
        CustomDataKind::DualTargetBoolData,     CustomDataKind::FlagTargetData,
        CustomDataKind::FlagTargetBoolData,     CustomDataKind::FlagDualTargetData,
        CustomDataKind::MoveTargetDistanceData, CustomDataKind::MoveTargetFacingData};
    // Holds only what differs between the kinds. The destination is At(1) in all cases, and -1 can
    // stand for an absent field because the packed facings and distances are positive.
    struct Case
    {
        const char* what;
        WorldCommand command;
        float facingX;  // -1: no facing
        uint32_t flags;
        float distance;  // -1: no approach distance
    };
    std::vector<Case> cases;
    const auto add =
        [&cases](const char* what, const auto& fill, float facingX, uint32_t flags, float distance)
    {
        WorldCommand command = Command();
        EXPECT_TRUE(fill(command)) << what;
        cases.push_back(Case{what, command, facingX, flags, distance});
    };
    add(
        "single target", [](WorldCommand& c) { return SetCommandSingleTargetData(c, At(1)); },
        -1.0f, 0, -1.0f);
    // In a move order the second target of a pair becomes the facing, so 9 is expected there while
    // the destination stays at 1.
    add(
        "dual target", [](WorldCommand& c) { return PackCommandDualTarget(c, At(1), At(9)); }, 9.0f,
        0, -1.0f);
    // The bool has no counterpart among the payload fields checked below; only the two targets
    // are.
    add(
        "dual target bool",
        [](WorldCommand& c) {
            return PackCustomData(c, DualTargetBoolData{At(1), At(8), true});
        },
        8.0f, 0, -1.0f);
    add(
        "flag target", [](WorldCommand& c) { return PackCommandFlagTarget(c, 12, At(1)); }, -1.0f,
        12, -1.0f);
    add(
        "flag target bool",
        [](WorldCommand& c) {
            return PackCustomData(c, FlagTargetBoolData{13, At(1), true});
        },
        -1.0f, 13, -1.0f);
    add(
        "flag dual target",
        [](WorldCommand& c) {
            return PackCustomData(c, FlagDualTargetData{14, At(1), At(7)});
        },
        7.0f, 14, -1.0f);
    add(
        "move target distance",
        [](WorldCommand& c) {
            return PackCustomData(c, MoveTargetDistanceData{At(1), 12.5f});
        },
        -1.0f, 0, 12.5f);
    // The one kind here that fills facing and approach distance together: 6 for the facing and 2.5
    // for the distance, with the flags left at 0.
    add(
        "move target facing",
        [](WorldCommand& c) {
            return PackCustomData(c, MoveTargetFacingData{At(1), At(6), 2.5f});
        },
        6.0f, 0, 2.5f);

    for (const Case& c : cases)
    {
        MoveOrderPayload payload;
        // Stops the test on failure, since the field checks that follow mean nothing for a payload
        // that was not decoded.
        ASSERT_TRUE(DecodeMoveOrderPayload(c.command, kAll, payload)) << c.what;
        EXPECT_EQ(payload.destination, At(1)) << c.what;
        EXPECT_EQ(payload.facing.IsSet(), c.facingX >= 0.0f) << c.what;
        if (c.facingX >= 0.0f)
        {
            EXPECT_EQ(payload.facing, At(c.facingX)) << c.what;
        }
        EXPECT_EQ(payload.flags, c.flags) << c.what;
        EXPECT_EQ(payload.approachDistance.has_value(), c.distance >= 0.0f) << c.what;
        // An empty distance turns into -1, the same mark the case uses, so one comparison covers
        // both the set and the unset field.
        EXPECT_EQ(payload.approachDistance.value_or(-1.0f), c.distance) << c.what;

        // Refused, `out` untouched, when the caller does not take the kind.
        const CustomDataKind only[] = {c.command.GetCustomDataKind() ==
                                               CustomDataKind::SingleTargetData
                                           ? CustomDataKind::DualTargetData
                                           : CustomDataKind::SingleTargetData};
        MoveOrderPayload untouched;
        // No case carries the flags 99, so finding them again after a refusal shows that the
        // payload was not partly filled.
        untouched.flags = 99;
        EXPECT_FALSE(DecodeMoveOrderPayload(c.command, only, untouched)) << c.what;
        EXPECT_EQ(untouched.flags, 99u) << c.what;

        // Refused when the record is cut short.
        const std::vector<uint8_t> bytes = testsupport::AsVector(c.command.GetCustomData());
        WorldCommand cut = Command();
        // One missing byte at the end is the smallest damage possible: the fields before it are
        // intact, and a decoder that filled them in before checking the length would overwrite the
        // 99.
        ASSERT_TRUE(
            cut.SetCustomDataRaw(c.command.GetCustomDataType(), bytes.data(), bytes.size() - 1))
            << c.what;
        EXPECT_FALSE(DecodeMoveOrderPayload(cut, kAll, untouched)) << c.what;
        EXPECT_EQ(untouched.flags, 99u) << c.what;
    }

    // A kind with no move-order record, even when listed, and no custom data at all.
    WorldCommand flags = Command();
    ASSERT_TRUE(SetCommandFlagData(flags, 3));
    // Flag data is listed as accepted here, so the refusal can only come from the kind having no
    // move-order form.
    const CustomDataKind withFlags[] = {CustomDataKind::FlagData};
    MoveOrderPayload payload;
    EXPECT_FALSE(DecodeMoveOrderPayload(flags, withFlags, payload));
    EXPECT_FALSE(DecodeMoveOrderPayload(Command(), kAll, payload));
}
}  // namespace

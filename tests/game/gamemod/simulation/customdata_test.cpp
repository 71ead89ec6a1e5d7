// The custom data of world commands: every kind packs and reads back bit for bit, every
// truncation, count beyond the bytes, left-over byte and foreign kind is refused with the
// caller's record untouched, ids resolve against the world, and a command with a bad payload
// leaves the world and the receiver's queue as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/customdatakinds.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "support/asvector.h"
#include "support/tracecapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using customdatatest::AllKindCases;
using customdatatest::KindCase;
using customdatatest::PositionTarget;
using simtest::kPlayerA;
using testsupport::AsVector;

// These tests read the id back only in the trace texts ("of command 60"). Which record a payload
// holds is decided by its kind byte.
constexpr uint32_t kCommand = 60;

// Writes kind and bytes without a typed packer, which lets a test build records that no packer
// would produce. An empty payload still sets the kind: Command(3, {}) is later refused as custom
// data of type 3.
WorldCommand Command(uint8_t kind, const Bytes& payload)
{
    WorldCommand command(kCommand, WorldCommand::PT_Immediate, kPlayerA);
    EXPECT_TRUE(command.SetCustomDataRaw(kind, payload.data(), payload.size()));
    return command;
}

// A command without custom data, used both as a target for the packers and as an input that every
// unpacker has to refuse.
WorldCommand Empty()
{
    return WorldCommand(kCommand, WorldCommand::PT_Immediate, kPlayerA);
}

Bytes Packed(const Target& target)
{
    Bytes bytes;
    base::ByteWriter writer(bytes);
    target.PackTarget(writer);
    return bytes;
}

// The four bytes of one float as the writer puts them, for building expected payloads and for
// planting values such as NaN.
Bytes FloatBytes(float value)
{
    Bytes bytes;
    base::ByteWriter(bytes).WriteF32(value);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct CustomDataTest : ::testing::Test
{
    // The order matters: the sample cases are built from the entity and the squad, so both have to
    // exist before AllKindCases runs. The entity is the first of the squad's two members.
    CustomDataTest()
    {
        const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
        // Gives the squad a speed for the test that sends it on a move.
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 2.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 2, 0.0f, 0.0f);
        entity = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
        cases = AllKindCases(*entity, *squad);
    }
    simtest::SimWorld sim;
    Squad* squad = nullptr;
    Entity* entity = nullptr;
    std::vector<KindCase> cases;
};

TEST_F(CustomDataTest, EveryKindPacksToItsSizeAndReadsBackBitForBit)
{
    for (const KindCase& c : cases)
    {
        WorldCommand command = Empty();
        // Fatal, because the size and round-trip checks after it mean nothing if the sample did
        // not pack.
        ASSERT_TRUE(c.packSample(command)) << int(c.kind);
        EXPECT_EQ(command.GetCustomDataType(), c.kind);
        EXPECT_EQ(command.GetCustomData().size(), c.sampleSize) << int(c.kind);
        WorldCommand again = Empty();
        // Unpacks the first command into a record and packs that record into the second. Equal
        // bytes then show that no field was lost or changed, without comparing the fields of each
        // kind.
        EXPECT_TRUE(c.unpackRepack(command, again)) << int(c.kind);
        EXPECT_EQ(again.GetCustomDataType(), c.kind);
        EXPECT_EQ(again.GetCustomData(), command.GetCustomData()) << int(c.kind);
    }
}

TEST_F(CustomDataTest, AMoveWithADistanceComesBackBitForBit)
{
    const Target position = PositionTarget(1.0f, 2.0f, 3.0f);
    WorldCommand command = Empty();
    ASSERT_TRUE(PackCustomData(command, MoveTargetDistanceData{position, 12.5f}));
    EXPECT_EQ(command.GetCustomDataType(), 18);
    // The packed target comes first, then the distance: 14 bytes for a position and 4 for the
    // float, 18 in all.
    EXPECT_EQ(AsVector(command.GetCustomData()), Concat({Packed(position), FloatBytes(12.5f)}));
    MoveTargetDistanceData read;
    ASSERT_TRUE(UnpackCustomData(command, read));
    EXPECT_EQ(read.target, position);
    // Compares bits instead of values, which also tells 0 from -0.
    EXPECT_EQ(std::bit_cast<uint32_t>(read.approachDistance), std::bit_cast<uint32_t>(12.5f));
}

TEST_F(CustomDataTest, AbilityKindsWithAndWithoutADirectionDifferByOnePackedTarget)
{
    Target onEntity;
    onEntity.SetEntity(*entity);
    const Target direction = customdatatest::DirectionTarget(1.0f, 0.0f, 0.0f);
    // One record with a direction set is packed as both kinds, so the kind alone decides whether
    // the direction is written.
    const AbilityCommandData data{5, true, false, onEntity, direction};
    WorldCommand single = Empty();
    WorldCommand withDirection = Empty();
    ASSERT_TRUE(PackCustomData(single, data, CustomDataKind::AbilityCommandData));
    ASSERT_TRUE(PackCustomData(withDirection, data, CustomDataKind::AbilityCommandDirectionData));
    EXPECT_EQ(AsVector(withDirection.GetCustomData()),
              Concat({AsVector(single.GetCustomData()), Packed(direction)}));

    AbilityCommandData read;
    ASSERT_TRUE(UnpackCustomData(single, read));
    EXPECT_EQ(read.direction.GetKind(), Target::TK_None);  // kind 26 has none
    // The same record is filled a second time, and its direction goes from none to the one that
    // was packed.
    ASSERT_TRUE(UnpackCustomData(withDirection, read));
    EXPECT_EQ(read.direction, direction);
    // A record packs only as one of its kinds.
    WorldCommand other = Empty();
    // A refused pack must not leave a kind or half a payload behind in the command.
    EXPECT_FALSE(PackCustomData(other, data, CustomDataKind::AbilityIdData));
    EXPECT_FALSE(other.HasCustomData());
}

// Every cut of every kind's record, the record with a byte more, and the record under a kind
// that no game record has: all refused, the fresh record untouched.
TEST_F(CustomDataTest, AbilityListTargetsTravelInTheOrderOfTheirTwoArrays)
{
    AbilityTargetListData list;
    list.abilityID = 7;
    for (size_t i = 0; i < AbilityTargetListData::kMaxTargets; ++i)
    {
        // Targets get x values from 0 and directions from 10, so an interleaved or swapped order
        // would give different bytes.
        list.targets[i] = PositionTarget(static_cast<float>(i), 0.0f, 0.0f);
        list.directions[i] = PositionTarget(static_cast<float>(10 + i), 0.0f, 0.0f);
    }
    WorldCommand command = Empty();
    ASSERT_TRUE(PackCustomData(command, list, CustomDataKind::AbilityTargetListDirectionsData));
    // The ability id 7 in four bytes, lowest first, then two bytes that stay zero for a list with
    // nothing else set.
    Bytes expected = Concat({{7, 0, 0, 0, 0, 0}});
    // All targets are written before the first direction, not pair by pair.
    for (const auto* array : {&list.targets, &list.directions})
    {
        for (const Target& target : *array)
        {
            expected = Concat({expected, Packed(target)});
        }
    }
    EXPECT_EQ(AsVector(command.GetCustomData()), expected);
}

TEST_F(CustomDataTest, EveryTruncationLeftOverByteAndForeignKindIsRefused)
{
    for (const KindCase& c : cases)
    {
        WorldCommand packed = Empty();
        ASSERT_TRUE(c.packSample(packed));
        const Bytes sample = AsVector(packed.GetCustomData());
        // The baseline: unpacking an empty command fails, so what gets packed here is a record
        // nobody has filled. A refused payload below must give these same bytes, or part of it has
        // reached the record.
        WorldCommand fresh = Empty();
        c.unpackRepack(Empty(), fresh);

        std::vector<Bytes> refused;
        // Starts at length 0 and stops one byte short of the full sample, so every cut is tried,
        // including those at the border between two fields.
        for (size_t length = 0; length < sample.size(); ++length)
        {
            refused.emplace_back(sample.begin(), sample.begin() + static_cast<long>(length));
        }
        // The whole sample with one zero byte after it. A reader that stops once it has its fields
        // would accept this, so the unpacker also has to check that nothing is left.
        refused.push_back(Concat({sample, {0}}));
        for (const Bytes& bytes : refused)
        {
            WorldCommand again = Empty();
            EXPECT_FALSE(c.unpackRepack(Command(c.kind, bytes), again))
                << int(c.kind) << " at " << bytes.size();
            EXPECT_EQ(again.GetCustomData(), fresh.GetCustomData()) << int(c.kind);
        }
        WorldCommand again = Empty();
        // The bytes are a complete record here, so the kind is the only thing that can cause the
        // refusal.
        EXPECT_FALSE(c.unpackRepack(Command(9, sample), again)) << int(c.kind);
        EXPECT_FALSE(c.unpackRepack(Empty(), again)) << int(c.kind);
    }
}

TEST_F(CustomDataTest, ARefusalIsTracedWithTheCommandAndTheKind)
{
    // Hides the fixture's member of the same name. The three entries are the three ways to fail: a
    // position that breaks off after three bytes, a complete record of 18 bytes followed by one
    // more, and a kind that does not belong to the record.
    const struct
    {
        WorldCommand command;
        const char* trace;
    } cases[] = {
        {Command(18, {Target::TK_Position, 0, 0}),
         "Refused the move target distance data of command 60: malformed record of type 18"},
        {Command(18, Concat({Packed(PositionTarget(0, 0, 0)), FloatBytes(1.0f), {7}})),
         "Refused the move target distance data of command 60: 1 bytes left over in a record of "
         "type 18"},
        {Command(3, {}),
         "Refused the move target distance data of command 60: custom data of "
         "type 3"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so the count of 1 is not affected by the traces of the case
        // before.
        testsupport::TraceCapture trace;
        MoveTargetDistanceData read;
        EXPECT_FALSE(UnpackCustomData(c.command, read));
        EXPECT_EQ(trace.Count(c.trace), 1u) << c.trace;
    }
}

TEST_F(CustomDataTest, IdsTheWorldDoesNotKnowGiveInvalidTargetsAndNoReferences)
{
    // The lowest byte comes first: 0x0F + 0x27 * 256 = 15 + 9984 = 9999.
    constexpr uint8_t kUnknown[4] = {0x0F, 0x27, 0, 0};  // 9999
    const Bytes entityTarget = {Target::TK_Entity, 0, kUnknown[0], kUnknown[1], 0, 0};
    Target target;
    // The unpack succeeds: a well-formed id that names nothing is no damaged record. The target
    // turns invalid and keeps the id, so the caller has to look at its kind before using it.
    ASSERT_TRUE(UnpackCommandSingleTarget(Command(1, entityTarget), target));
    EXPECT_EQ(target.GetKind(), Target::TK_Invalid);
    EXPECT_EQ(target.GetObjectID(), 9999u);
    EXPECT_EQ(target.GetEntity(), nullptr);

    // A squad reference and an entity reference naming nothing read as none.
    SquadCustomData resurrect;
    // Four bytes of squad id and twelve zero bytes for the rest of the record. Unlike a target, a
    // reference does not keep the unknown id but falls back to InvalidID.
    ASSERT_TRUE(UnpackCustomData(
        Command(12, Concat({{kUnknown[0], kUnknown[1], 0, 0}, Bytes(12, 0)})), resurrect));
    EXPECT_EQ(resurrect.squad.Get(), nullptr);
    EXPECT_EQ(resurrect.squad.GetID(), Squad::InvalidID);
    RetreatTargetData retreat;
    ASSERT_TRUE(UnpackCustomData(Command(46, {kUnknown[0], kUnknown[1], 0, 0}), retreat));
    EXPECT_EQ(retreat.target.GetID(), Entity::InvalidID);
    // A known one resolves.
    const uint32_t id = entity->GetID();
    // The id is written into the lowest byte alone, so this works as long as the entity's id is
    // below 256.
    ASSERT_TRUE(UnpackCustomData(Command(46, {static_cast<uint8_t>(id), 0, 0, 0}), retreat));
    EXPECT_EQ(retreat.target.Get(), entity);
}

TEST_F(CustomDataTest, APathCountIsCheckedAgainstTheBytesLeft)
{
    // The size of one path point in the payload. The header before the points has 8 bytes, with
    // the count in the last four.
    const Bytes point(28, 0);
    const struct
    {
        Bytes bytes;
        bool accepted;
        size_t points;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, true, 0},  // no point: 8 bytes
        {Concat({{0, 0, 0, 0, 1, 0, 0, 0}, point}), true, 1},
        {Concat({{0, 0, 0, 0, 2, 0, 0, 0}, point}), false, 0},  // one point short
        {Concat({{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, point}), false, 0},
    };
    for (const auto& c : cases)
    {
        SimPathData read;
        EXPECT_EQ(UnpackCustomData(Command(31, c.bytes), read), c.accepted) << c.bytes.size();
        // Each case reads into a new record, so a refusal has to leave its list empty.
        EXPECT_EQ(read.points.size(), c.points);
    }
}

TEST_F(CustomDataTest, FloatsThatAreNotFiniteAreRefused)
{
    const Bytes target = Packed(PositionTarget(0.0f, 0.0f, 0.0f));
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()})
    {
        // Starts with a distance of 3, so that a bad value stored before it is checked would show
        // in the comparison below.
        MoveTargetDistanceData read{PositionTarget(1.0f, 1.0f, 1.0f), 3.0f};
        EXPECT_FALSE(UnpackCustomData(Command(18, Concat({target, FloatBytes(bad)})), read));
        EXPECT_EQ(read.approachDistance, 3.0f);
        PingData ping;
        // The record has its full 16 bytes: the bad float as x, 8 zero bytes for y and z, and 4
        // for the ping kind. Its length is right, so only the float can be the reason for the
        // refusal.
        EXPECT_FALSE(UnpackCustomData(
            Command(39, Concat({FloatBytes(bad), Bytes(8, 0), Bytes(4, 0)})), ping));
    }
}

// The jump's pass type travels as a blueprint id with its crush level; an id that names no
// pass-type blueprint, or a crush level without a pass type, are refused.
TEST_F(CustomDataTest, AJumpNamesAPassTypeOnlyThroughAKnownBlueprint)
{
    JumpData jump;
    jump.target = PositionTarget(1.0f, 0.0f, 1.0f);
    WorldCommand command = Empty();
    ASSERT_TRUE(PackCustomData(command, jump));
    Bytes bytes = AsVector(command.GetCustomData());
    // Where the pass type's id begins: after the position target (14 bytes), six floats (24),
    // three integers (12) and three flag bytes, which is offset 53. The crush level follows four
    // bytes later, at 57.
    const size_t idAt = 14 + 6 * 4 + 3 * 4 + 3;
    JumpData read;
    ASSERT_TRUE(UnpackCustomData(command, read));
    // Without a pass type the id travels as -1 and the pointer stays null.
    EXPECT_EQ(read.jumpInfo.jumpPassTypeID, -1);
    EXPECT_EQ(read.jumpInfo.jumpPassType, nullptr);

    // The id was -1, with all four bytes at 0xFF, so all four are rewritten to make it 7.
    Bytes unknownID = bytes;
    unknownID[idAt] = 7;
    unknownID[idAt + 1] = unknownID[idAt + 2] = unknownID[idAt + 3] = 0;
    // Here the id stays -1 and only the crush level becomes 1, a level with no pass type to belong
    // to.
    Bytes crushWithoutPassType = bytes;
    crushWithoutPassType[idAt + 4] = 1;
    for (const Bytes& refused : {unknownID, crushWithoutPassType})
    {
        EXPECT_FALSE(UnpackCustomData(Command(37, refused), read));
    }
}

TEST(CustomDataJump, APassTypeBlueprintTravelsAsItsIdAndCrushLevel)
{
    // This test needs no world: loading the folder fills the blueprint manager, and the pass type
    // is then found there by its path with a backslash and without the extension.
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("passability/jumper.attr",
                     "passability_bag = { land = true, jumper = true }\n");
    ASSERT_TRUE(blueprints.Load());
    const PropertyBagGroup* passType =
        PropertyBagGroupManager::Instance()->GetGroup("passability\\jumper");
    ASSERT_NE(passType, nullptr);
    // 17 is 16 + 1, one bit for each of the two entries that are true in the blueprint.
    EXPECT_EQ(JumpData::PassTypeBits(passType), 17u);  // land and jumper

    JumpData jump;
    jump.jumpInfo.jumpPassType = passType;
    // The record holds the pass type twice, as pointer and as id, and both are set before packing.
    // The reader gets the pointer back from the id.
    jump.jumpInfo.jumpPassTypeID = static_cast<int32_t>(passType->GetID());
    WorldCommand command = Empty();
    ASSERT_TRUE(PackCustomData(command, jump));
    JumpData read;
    ASSERT_TRUE(UnpackCustomData(command, read));
    EXPECT_EQ(read.jumpInfo.jumpPassType, passType);

    Bytes otherCrush = AsVector(command.GetCustomData());
    // The jump has no target here, which packs into 2 bytes instead of the 14 of a position, so
    // the level is at 2 + 39 + 4 = 45. The level repeats what the blueprint says, and a record in
    // which the two disagree is refused.
    otherCrush[2 + 6 * 4 + 3 * 4 + 3 + 4] = 1;  // the crush level after the id: light, not none
    EXPECT_FALSE(UnpackCustomData(Command(37, otherCrush), read));
}

// The jump information alone: 47 bytes in field order, read back whole; a short or damaged
// record is refused and leaves the caller's record as it was.
TEST(CustomDataJump, TheJumpInformationPacksInto47BytesAndRefusesBadOnes)
{
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("passability/crusher.attr",
                     "passability_bag = { land = true, medium_crushing = true }\n");
    ASSERT_TRUE(blueprints.Load());
    const PropertyBagGroup* passType =
        PropertyBagGroupManager::Instance()->GetGroup("passability\\crusher");
    ASSERT_NE(passType, nullptr);
    // The values are chosen to meet the reader's limits, for example a minimum height of 2 below
    // the height of 12 and an aggression of 0.25 below 1. Each record in the refused list then
    // breaks one rule only.
    JumpInfo info;
    info.jumpDistanceMax = 30.0f;
    info.jumpHeight = 12.0f;
    info.jumpMinHeight = 2.0f;
    info.maxForwardSpeed = 2.0f;
    info.minForwardSpeed = 0.5f;
    info.aggression = 0.25f;
    info.anticipationTime = 3;
    info.breakdownTime = 5;
    info.numberOfJumpers = 2;
    info.skipFacing = true;
    info.jumpPassType = passType;
    info.jumpPassTypeID = static_cast<int32_t>(passType->GetID());
    Bytes bytes;
    base::ByteWriter writer(bytes);
    PackJumpInfo(writer, info);
    ASSERT_EQ(bytes.size(), kPackedJumpInfoBytes);
    // Six floats fill bytes 0 to 23 and three integers 24 to 35. The flags are at 36 to 38, the
    // pass type's id is at 39 and the crush level at 43, which ends the record at 47.
    EXPECT_EQ(bytes[38], 1u);  // skip facing
    EXPECT_EQ(bytes[43], 2u);  // medium crushing
    {
        base::ByteReader reader(bytes);
        JumpInfo read;
        ASSERT_TRUE(UnpackJumpInfo(reader, read));
        // The reader has to stop exactly at the end of the record, because the jump information is
        // also read as one part of a longer payload.
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_EQ(read.jumpPassType, passType);
        EXPECT_EQ(read.numberOfJumpers, 2);
        EXPECT_TRUE(read.skipFacing);
        EXPECT_FALSE(read.teleport);
        EXPECT_FLOAT_EQ(read.aggression, 0.25f);
    }
    // Overwrites bytes of a copy and keeps the length, so the changed value is what gets refused.
    // The field has to fit: offset plus field size may not pass 47.
    const auto with = [&bytes](size_t at, Bytes field)
    {
        Bytes changed = bytes;
        std::copy(field.begin(), field.end(), changed.begin() + static_cast<long>(at));
        return changed;
    };
    // Apart from the first, which is one byte short, each record has one field replaced. Offset 8
    // is the minimum height, and 13 there is above the height of 12. Offset 24 is the first of the
    // tick counts, and four bytes of 0xff make it -1. The level 3 at offset 43 contradicts the
    // blueprint, whose level is 2.
    const struct
    {
        const char* what;
        Bytes record;
    } refused[] = {
        {"short", Bytes(bytes.begin(), bytes.end() - 1)},
        {"a distance that is not finite",
         with(0, FloatBytes(std::numeric_limits<float>::infinity()))},
        {"a negative height", with(4, FloatBytes(-1.0f))},
        {"a minimum above the height", with(8, FloatBytes(13.0f))},
        {"aggression above 1", with(20, FloatBytes(1.5f))},
        {"negative ticks", with(24, {0xff, 0xff, 0xff, 0xff})},
        {"a flag byte of 2", with(36, {2})},
        {"an unknown pass type", with(39, {0xee, 0xee, 0, 0})},
        {"another crush level", with(43, {3, 0, 0, 0})},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        base::ByteReader reader(c.record);
        JumpInfo read;
        // The sound record carries 2 jumpers, so a 9 that survives shows that the failed read did
        // not store the fields it had already passed.
        read.numberOfJumpers = 9;
        EXPECT_FALSE(UnpackJumpInfo(reader, read));
        EXPECT_EQ(read.numberOfJumpers, 9);
    }
}

TEST_F(CustomDataTest, LoadFacingTravelsAsAVectorWhoseGroundFacingIsXAndZ)
{
    LoadData load;
    // The second component of the ground pair goes to z and y becomes 0.
    load.SetFacing2D({0.5f, -0.5f});
    EXPECT_EQ(load.facing, (Math::Vector3f{0.5f, 0.0f, -0.5f}));
    WorldCommand command = Empty();
    ASSERT_TRUE(PackCustomData(command, load));
    LoadData read;
    // A new record faces along x, as the last check shows. Clearing it makes sure that the facing
    // compared below came from the payload.
    read.facing = {};
    ASSERT_TRUE(UnpackCustomData(command, read));
    EXPECT_EQ(read.GetFacing2D(), (Math::Vector2f{0.5f, -0.5f}));
    EXPECT_EQ(LoadData().GetFacing2D(), (Math::Vector2f{1.0f, 0.0f}));
}

TEST_F(CustomDataTest, TheNamedPackersAndUnpackers)
{
    const Target position = PositionTarget(2.0f, 0.0f, 2.0f);
    // One command serves for all the packers below; each successful pack replaces the kind and
    // payload of the one before.
    WorldCommand command = Empty();
    ASSERT_TRUE(PackCommandFlagTarget(command, 6, position));
    FlagTargetData flagTarget;
    ASSERT_TRUE(UnpackCommandFlagTargetData(command, flagTarget));
    EXPECT_EQ(flagTarget.flags, 6u);
    EXPECT_EQ(flagTarget.target, position);
    // A start value that no payload here contains, so the check after the refusal can tell that
    // the caller's variable was not written.
    uint32_t flags = 99;
    EXPECT_FALSE(GetCommandFlagData(command, flags));  // kind 6 is not flag data
    EXPECT_EQ(flags, 99u);

    ASSERT_TRUE(SetCommandFlagData(command, 0x10));
    ASSERT_TRUE(GetCommandFlagData(command, flags));
    EXPECT_EQ(flags, 0x10u);
    // An empty target as the facing is allowed. It is packed like any other and comes back as
    // TK_None, not as an error.
    ASSERT_TRUE(PackCommandDualTarget(command, position, Target()));
    DualTargetData dual;
    ASSERT_TRUE(UnpackCommandDualTargetData(command, dual));
    EXPECT_EQ(dual.facing.GetKind(), Target::TK_None);
    // Only the target is set. The posture of 3 and the pace of 6 checked below are therefore the
    // record's own defaults, carried through the payload.
    MoveTarget move;
    move.target = position;
    ASSERT_TRUE(PackMoveTarget(command, move));
    MoveTarget readMove;
    ASSERT_TRUE(UnpackMoveTarget(command, readMove));
    EXPECT_EQ(readMove.posture, 3);
    EXPECT_EQ(readMove.pace, 6);
    EXPECT_EQ(readMove.target, position);
}

// A squad running a move with an order queued behind it: an order with a bad payload is
// refused with a trace and changes neither the world nor the queue.
TEST_F(CustomDataTest, ACommandWithABadPayloadLeavesTheWorldAndTheQueueUnchanged)
{
    // Sets the payload raw so that a cut record can be sent under the right kind and reaches the
    // world as an order like any other.
    auto move = [this](WorldCommand::ProcessType type, const Bytes& payload)
    {
        WorldCommand command(SCMD_Move, type, kPlayerA);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        command.SetCustomDataRaw(CustomDataKindByte(CustomDataKind::SingleTargetData),
                                 payload.data(), payload.size());
        return command;
    };
    const Bytes sound = Packed(PositionTarget(20.0f, 0.0f, 0.0f));
    sim.world.DoCommand(move(WorldCommand::PT_Immediate, sound));
    sim.world.DoCommand(move(WorldCommand::PT_Queued, Packed(PositionTarget(0, 0, 20.0f))));
    // One step makes the first order the running state while the second stays in the queue. The
    // two assertions after it secure this starting point; with no running state or an empty queue
    // the later comparisons would prove little.
    sim.world.Simulate();
    SquadController& controller = *squad->GetController();
    const BaseState* running = controller.GetStateProcessor().GetCurrentState();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(controller.GetCommandQueue().GetQueuedCount(), 1u);
    CRCBlock before;
    // Both tokens are taken with no step between them, so a difference can come only from the
    // refused command.
    sim.world.GetSyncToken(before);

    // One byte less than an order that was just accepted, so the missing byte is the only
    // difference.
    const Bytes truncated(sound.begin(), sound.end() - 1);
    testsupport::TraceCapture trace;
    sim.world.DoCommand(move(WorldCommand::PT_Immediate, truncated));
    // At least once, not exactly once: how often the refusal is reported is left open here.
    EXPECT_GE(trace.Count("Refused the single target data of command " + std::to_string(SCMD_Move) +
                          ": malformed record of type 1"),
              1u);
    // Compares the state by address, so a restart of the same move in a new state object would be
    // noticed as well.
    EXPECT_EQ(controller.GetStateProcessor().GetCurrentState(), running);
    EXPECT_EQ(controller.GetCommandQueue().GetQueuedCount(), 1u);
    CRCBlock after;
    sim.world.GetSyncToken(after);
    EXPECT_EQ(after.GetCRCValue(), before.GetCRCValue());
}

// A seed of the fuzz target in fuzz/corpus/fuzz_customdata (kind byte, then payload) equals
// `seed`; with AFL2_WRITE_FUZZ_SEEDS set it is written instead.
void CheckFuzzSeed(const std::string& name, const Bytes& seed)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // The folder is found through the environment, so the test fails without the variable. The
    // assertion leaves only this function, and the calling test goes on with its next seed.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path file =
        std::filesystem::path(source) / "fuzz" / "corpus" / "fuzz_customdata" / name;
    // In this mode nothing is compared: the file is replaced and the check ends.
    if (std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr)
    {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()),
                   static_cast<std::streamsize>(seed.size()));
        return;
    }
    std::ifstream in(file, std::ios::binary);
    // A missing file reads as empty. A seed has at least its kind byte, so that case fails the
    // comparison instead of passing unnoticed.
    const Bytes stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, seed) << name << " differs: rerun with AFL2_WRITE_FUZZ_SEEDS=1";
}

// The fuzz target's seeds are the round-trip outputs of every kind: "kindNN.bin".
TEST_F(CustomDataTest, TheFuzzSeedsAreTheRoundTripOutputs)
{
    for (const KindCase& c : cases)
    {
        WorldCommand command = Empty();
        ASSERT_TRUE(c.packSample(command));
        // Kinds below 10 get a leading zero: 3 gives "kind03.bin" and 18 gives "kind18.bin". The
        // kind byte goes in front of the payload, since the payload does not contain it.
        CheckFuzzSeed(
            "kind" + std::string(c.kind < 10 ? "0" : "") + std::to_string(c.kind) + ".bin",
            Concat({{c.kind}, AsVector(command.GetCustomData())}));
    }
}

// A ping's custom data: kind 39, the position's three floats and the ping kind, 16 bytes,
// written alike by the typed and the raw writer and read back bit for bit. The last one's bytes
// are the fuzz seed "ping_command.bin".
TEST_F(CustomDataTest, ThePingWritersGiveTheSameSixteenBytes)
{
    // The values are picked for what a careless conversion would lose: the sign of -0, a very
    // large but finite float, and a ping kind with all bits set.
    const PingData pings[] = {
        {{1.5f, 0.0f, -2.25f}, 0},
        {{-0.0f, 1e30f, 3.0f}, 0xFFFFFFFFu},  // kind -1
        {{-12.5f, 0.0f, 40.25f}, 1},
    };
    for (const PingData& ping : pings)
    {
        WorldCommand typed = Empty();
        WorldCommand raw = Empty();
        ASSERT_TRUE(WritePingCommandData(ping, typed));
        // Without the third argument, as in the line above, the typed writer is used.
        ASSERT_TRUE(WritePingCommandData(ping, raw, PingDataWriter::Raw));
        EXPECT_EQ(typed.GetCustomDataType(), CustomDataKindByte(CustomDataKind::PingData));
        EXPECT_EQ(raw.GetCustomDataType(), typed.GetCustomDataType());
        const Bytes bytes = AsVector(typed.GetCustomData());
        EXPECT_EQ(bytes.size(), 16u);
        EXPECT_EQ(AsVector(raw.GetCustomData()), bytes);
        // Bytes 0 to 3 are x and 8 to 11 are z. The y between them is checked through the read
        // below.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), FloatBytes(ping.position.x));
        EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), FloatBytes(ping.position.z));
        PingData read;
        // Reading the raw command is enough, since its bytes were just found equal to the typed
        // one's.
        ASSERT_TRUE(UnpackCustomData(raw, read));
        // With == a -0 that came back as 0 would pass; the bit patterns differ.
        EXPECT_EQ(std::bit_cast<uint32_t>(read.position.x),
                  std::bit_cast<uint32_t>(ping.position.x));
        EXPECT_EQ(std::bit_cast<uint32_t>(read.position.y),
                  std::bit_cast<uint32_t>(ping.position.y));
        EXPECT_EQ(read.position.z, ping.position.z);
        EXPECT_EQ(read.value, ping.value);
    }
    WorldCommand command = Empty();
    ASSERT_TRUE(WritePingCommandData(pings[2], command));
    // The seed is 17 bytes long: the kind byte 39 and the 16 bytes of the payload.
    CheckFuzzSeed("ping_command.bin", Concat({{39}, AsVector(command.GetCustomData())}));
}
}  // namespace

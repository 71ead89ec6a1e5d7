/*
 * Drives Target through its whole life: set to each kind, refreshed, left without its object,
 * compared, packed to bytes and read back, and carried in saved records and command data. The
 * fixture supplies one small world, and the tests move or delete its entity between setting a
 * target and asking it, which separates what a target looks up from what it holds. Reading tests
 * feed good records and then broken ones into a value that is already filled, so a refusal has to
 * leave that value as it was. Owner pointers and the pooled GroupTemp list are covered alongside.
 */
#include "engine/corvane/target/target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/grouptemp.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/tracecapture.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "support/asvector.h"

namespace
{
using corvanetest::MakeEntity;
using corvanetest::TraceCapture;

// The squad has this one entity as its member, so moving the entity moves the squad's position
// too. Both raw pointers refer to objects kept by the world; once a test calls DeleteEntity, it
// must not use the entity pointer again.
struct TargetFixture : ::testing::Test
{
    TargetFixture()
    {
        world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID));
        entity = MakeEntity(world, {1.0f, 2.0f, 3.0f});
        squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
        squad->AddEntity(*entity);
    }
    World world;
    Entity* entity = nullptr;
    Squad* squad = nullptr;
};

TEST_F(TargetFixture, KindsAndPositions)
{
    Target none;
    Target position;
    position.SetPosition({5.0f, 0.0f, 6.0f});
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    Target onEntity;
    onEntity.SetEntity(*entity);
    Target onSquad;
    onSquad.SetSquad(*squad);
    Target onPlayer;
    onPlayer.SetPlayer(*world.GetPlayerFromID(Player::Base_PlayerID));
    // The move comes after the targets are set. A target that answered with the position copied at
    // that time would give (1, 2, 3) and fail the entity and squad rows.
    entity->SetPosition({7.0f, 0.0f, 8.0f});
    const struct
    {
        // A reference to one of the locals above, which therefore have to outlive the table.
        const Target& target;
        Target::Kind kind;
        bool set;
        Math::Vector3f position;
    } cases[] = {
        {none, Target::TK_None, false, {}},
        {position, Target::TK_Position, true, {5.0f, 0.0f, 6.0f}},
        {direction, Target::TK_Direction, true, {0.0f, 0.0f, 1.0f}},
        {onEntity, Target::TK_Entity, true, {7.0f, 0.0f, 8.0f}},  // follows the entity
        {onSquad, Target::TK_Squad, true, {7.0f, 0.0f, 8.0f}},
        {onPlayer, Target::TK_Player, true, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.target.GetKind(), c.kind);
        EXPECT_EQ(c.target.IsSet(), c.set);
        EXPECT_EQ(c.target.GetPosition(), c.position) << c.kind;
    }
    EXPECT_EQ(onEntity.GetEntity(), entity);
    EXPECT_EQ(onSquad.GetSquad(), squad);
}

// Once its object is gone a target is kind 1 and keeps the position it last knew.
TEST_F(TargetFixture, ATargetWhoseObjectIsGoneKeepsItsLastPosition)
{
    Target onEntity;
    onEntity.SetEntity(*entity);
    entity->SetPosition({9.0f, 1.0f, -4.0f});
    // Needed between the move and the delete: it takes (9, 1, -4) as the held position while the
    // entity can still be asked.
    onEntity.Refresh();
    world.DeleteEntity(entity->GetID());
    EXPECT_EQ(onEntity.GetKind(), Target::TK_Invalid);
    EXPECT_FALSE(onEntity.IsSet());
    EXPECT_EQ(onEntity.GetEntity(), nullptr);
    EXPECT_EQ(onEntity.GetPosition(), (Math::Vector3f{9.0f, 1.0f, -4.0f}));
    // Refreshing with the object gone must neither fail nor bring the target back to an entity
    // kind.
    onEntity.Refresh();
    EXPECT_EQ(onEntity.GetKind(), Target::TK_Invalid);
}

// A saved record keeps the position an object target holds; a command's data leaves it out,
// and the object's own position is taken on reading.
TEST_F(TargetFixture, SavedRecordsKeepTheHeldPositionOfObjectTargets)
{
    Target onSquad;
    onSquad.SetSquad(*squad);  // holds (1, 2, 3)
    Target at;
    at.SetPosition({5.0f, 0.0f, 6.0f});
    entity->SetPosition({7.0f, 0.0f, 8.0f});
    WorldCommandWriteStream saved{WorldCommandWriteStream::SavedRecord{}};
    saved.Transfer(onSquad, at);
    WorldCommandWriteStream command(CustomDataKind::SingleTargetData);
    command.Transfer(onSquad, at);
    // The 12 is three four-byte floats, the squad target's held position. It counts once although
    // two targets are written, because the position target's coordinates are its own value and
    // travel in both streams.
    EXPECT_EQ(saved.GetBytes().size(), command.GetBytes().size() + 2 + 12);

    Target readSquad;
    Target readAt;
    WorldCommandReadStream fromSave(std::span<const uint8_t>(saved.GetBytes()));
    fromSave.Transfer(readSquad, readAt);
    ASSERT_TRUE(fromSave.Finish("test record"));
    EXPECT_EQ(readSquad, onSquad) << "the same kind, object and held position";
    // The squad still exists and now stands at (7, 0, 8), so (1, 2, 3) can only have come out of
    // the record.
    EXPECT_EQ(readSquad.GetKeptPosition(), (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(readAt.GetPosition(), (Math::Vector3f{5.0f, 0.0f, 6.0f}));

    // A record cut inside the held position is refused.
    const std::vector<uint8_t> cut(saved.GetBytes().begin(), saved.GetBytes().begin() + 10);
    Target partial;
    WorldCommandReadStream fromCut{std::span<const uint8_t>(cut)};
    // Transfer gives no result to check here; the short read shows up as the false from Finish
    // below.
    fromCut.Transfer(partial);
    const TraceCapture trace;
    EXPECT_FALSE(fromCut.Finish("test record"));
}

TEST_F(TargetFixture, Equality)
{
    // Placed exactly where the fixture's entity stands, so that only the object's identity can
    // tell the two targets apart.
    Entity* other = MakeEntity(world, {1.0f, 2.0f, 3.0f});
    Target a;
    Target b;
    EXPECT_EQ(a, b);
    a.SetEntity(*entity);
    b.SetEntity(*other);
    EXPECT_FALSE(a == b);  // same position, another object
    b.SetEntity(*entity);
    EXPECT_EQ(a, b);
    b.SetPosition(entity->GetPosition());
    EXPECT_FALSE(a == b);  // another kind
    // As floats 0 and -0 are equal, but their sign bits differ, so a comparison by value would
    // wrongly pass here.
    a.SetPosition({0.0f, 0.0f, 0.0f});
    b.SetPosition({-0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(a == b);  // bits compare
    // The positions set just before were unequal, so equality now also shows that SetDirection
    // leaves nothing of them behind.
    a.SetDirection({1.0f, 0.0f, 0.0f});
    b.SetDirection({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(a, b);
}

TEST_F(TargetFixture, OwnerPointersResolveThroughTheWorld)
{
    const OwnerPointer byEntity(entity);
    const OwnerPointer bySquad(squad);
    EXPECT_EQ(byEntity.GetKind(), OwnerPointer::OP_Entity);
    EXPECT_EQ(bySquad.GetKind(), OwnerPointer::OP_Squad);
    EXPECT_EQ(byEntity.GetOwningPlayer(), world.GetPlayerFromID(Player::Base_PlayerID));
    EXPECT_EQ(bySquad.GetSquad(), squad);
    // The cast selects the entity constructor; a null entity gives OP_None and not an entity owner
    // without an entity.
    EXPECT_EQ(OwnerPointer(static_cast<const Entity*>(nullptr)).GetKind(), OwnerPointer::OP_None);
    // The pointer was made before the delete and still answers null afterwards, so it looks its
    // entity up when asked.
    world.DeleteEntity(entity->GetID());
    EXPECT_EQ(byEntity.GetEntity(), nullptr);
}

// The record is a kind byte, a mark byte and then the value: four bytes of object id, lowest
// first, or twelve bytes of position. An entity target thus takes 6 bytes and a position target
// 14.
std::vector<uint8_t> Packed(const Target& target)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter writer(bytes);
    target.PackTarget(writer);
    return bytes;
}

TEST_F(TargetFixture, PackedTargetsComeBackAndHostileRecordsAreRefused)
{
    Target position;
    position.SetPosition({1.5f, -2.0f, 3.0f});
    Target onEntity;
    onEntity.SetEntity(*entity);
    Target onSquad;
    onSquad.SetSquad(*squad);
    for (const Target& original : {Target(), position, onEntity, onSquad})
    {
        const std::vector<uint8_t> bytes = Packed(original);
        base::ByteReader reader(bytes);
        Target read;
        ASSERT_TRUE(read.UnpackTarget(reader));
        // A record must be consumed to its last byte, or whatever follows it in a stream would be
        // read from the wrong place.
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_EQ(read, original);
    }

    // The float 0x7FC00000, a quiet NaN, with its lowest byte first.
    constexpr uint8_t kNaN[4] = {0x00, 0x00, 0xC0, 0x7F};
    // Each row stops the reader at another step. The lone 7 is reported as an unknown kind, not as
    // a short record, so the kind is judged before the mark is read; the 0xFF row has an entity
    // record's full 6 bytes and still fails on its kind. The cut rows hold 2 of 4 id bytes and 8
    // of 12 position bytes, while the NaN row is complete and fails on its value alone.
    const struct
    {
        std::vector<uint8_t> bytes;
        const char* trace;
    } hostile[] = {
        {{}, "no kind"},
        {{7}, "unknown target kind 7"},
        {{0xFF, 0, 1, 0, 0, 0}, "unknown target kind 255"},
        {{Target::TK_Position}, "ends inside"},  // no mark
        {{Target::TK_Entity, 0, 1, 0}, "ends inside"},
        {{Target::TK_Position, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "ends inside"},
        {{Target::TK_Position, 0, kNaN[0], kNaN[1], kNaN[2], kNaN[3], 0, 0, 0, 0, 0, 0, 0, 0},
         "not finite"},
    };
    for (const auto& h : hostile)
    {
        TraceCapture trace;
        base::ByteReader reader(h.bytes);
        // Starts out filled, so that a half-done read would show as a difference from position.
        Target read = position;
        EXPECT_FALSE(read.UnpackTarget(reader));
        EXPECT_EQ(read, position);
        EXPECT_EQ(trace.Count(h.trace), 1u) << h.trace;
    }

    // An id the world does not know gives an invalid target, which stays invalid when an
    // object of that id appears later.
    for (const Target::Kind kind : {Target::TK_Entity, Target::TK_Squad, Target::TK_Player})
    {
        const std::vector<uint8_t> unknown = {kind, 0, 0x39, 0x05, 0, 0};
        base::ByteReader reader(unknown);
        // Filled beforehand for the opposite reason: this read succeeds, and the old (1.5, -2, 3)
        // must give way to a zero position.
        Target read = position;
        ASSERT_TRUE(read.UnpackTarget(reader));
        EXPECT_EQ(read.GetKind(), Target::TK_Invalid) << kind;
        EXPECT_EQ(read.GetObjectID(), 0x539u);
        EXPECT_EQ(read.GetEntity(), nullptr);
        EXPECT_EQ(read.GetSquad(), nullptr);
        EXPECT_EQ(read.GetPosition(), Math::Vector3f{});
    }
}

// The mark travels after the kind, takes part in equality and is cleared only by Reset.
TEST_F(TargetFixture, TheMarkFollowsTheKindAndTravelsWithTheTarget)
{
    Target onEntity;
    // Set before the entity on purpose: SetEntity has to leave the mark standing.
    onEntity.SetMark(1);
    onEntity.SetEntity(*entity);
    EXPECT_EQ(onEntity.GetMark(), 1);
    const std::vector<uint8_t> bytes = Packed(onEntity);
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], Target::TK_Entity);
    EXPECT_EQ(bytes[1], 1);
    base::ByteReader reader(bytes);
    Target read;
    ASSERT_TRUE(read.UnpackTarget(reader));
    EXPECT_EQ(read.GetMark(), 1);
    EXPECT_EQ(read, onEntity);
    Target unmarked;
    unmarked.SetEntity(*entity);
    EXPECT_FALSE(unmarked == onEntity);
    CRCBlock marked;
    CRCBlock plain;
    // The two targets differ in the mark alone, so unequal tokens prove that it enters the
    // checksum.
    onEntity.GetSyncToken(marked);
    unmarked.GetSyncToken(plain);
    EXPECT_NE(marked.GetCRCValue(), plain.GetCRCValue());
    onEntity.Reset();
    EXPECT_EQ(onEntity.GetMark(), 0);
}

TEST_F(TargetFixture, CustomDataRecordsRefuseOtherKindsAndLeftOverBytes)
{
    Target position;
    position.SetPosition({4.0f, 0.0f, 4.0f});
    WorldCommand command(60, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    ASSERT_TRUE(SingleTargetData(position).Write(command));
    SingleTargetData single;
    ASSERT_TRUE(SingleTargetData::Read(command, single));
    EXPECT_EQ(single.GetTarget(), position);
    // 77 is a value the refused read below must leave in place.
    FlagData flags(77);
    TraceCapture trace;
    EXPECT_FALSE(FlagData::Read(command, flags));
    EXPECT_EQ(flags.GetFlags(), 77u);
    EXPECT_EQ(trace.Count("custom data of type 1"), 1u);

    // One zero byte is added behind a valid record under the same kind byte. The target itself can
    // still be read; the refusal comes from the check that nothing remains.
    std::vector<uint8_t> longer = testsupport::AsVector(command.GetCustomData());
    longer.push_back(0);
    command.SetCustomDataRaw(CustomDataKindByte(CustomDataKind::SingleTargetData), longer.data(),
                             longer.size());
    EXPECT_FALSE(SingleTargetData::Read(command, single));
    EXPECT_EQ(trace.Count("1 bytes left over"), 1u);

    // Writing replaces the target record the command carried. 0x8001 sets the lowest bit and bit
    // 15, so flags cut down to one byte would come back as 1.
    ASSERT_TRUE(FlagData(0x8001).Write(command));
    ASSERT_TRUE(FlagData::Read(command, flags));
    EXPECT_EQ(flags.GetFlags(), 0x8001u);
}
// A short-lived list keeps the order of adding through copies and moves, a moved-from list is
// empty and usable, and a list made after one ended takes over its storage.
TEST(GroupTemp, CopiesAndMovesKeepTheOrderAndEndedListsLendTheirStorage)
{
    int items[20] = {};
    // Collects the addresses in iteration order, so comparing with all checks order and count
    // together.
    const auto contents = [](const GroupTemp<int>& group)
    {
        std::vector<const int*> out;
        for (const int* item : group)
        {
            out.push_back(item);
        }
        return out;
    };
    std::vector<const int*> all;
    int* const* storage = nullptr;
    {
        GroupTemp<int> group;
        for (int& item : items)
        {
            group.push_back(&item);
            all.push_back(&item);
        }
        // The item is already in the list, so the call returns false and the list stays at twenty.
        EXPECT_FALSE(group.push_back_no_duplicates(&items[3]));
        const GroupTemp<int> copy = group.MakeCopy();
        EXPECT_EQ(contents(copy), all);
        EXPECT_EQ(contents(group), all);

        GroupTemp<int> moved(std::move(group));
        EXPECT_EQ(contents(moved), all);
        GroupTemp<int> assigned;
        // Gives the target of the move an item of its own, which the assignment must drop: twenty
        // items afterwards, not twenty-one.
        assigned.push_back(&items[0]);
        assigned = std::move(moved);
        EXPECT_EQ(contents(assigned), all);
        EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move): the point here
        moved.push_back(&items[5]);
        EXPECT_EQ(contents(moved), std::vector<const int*>{&items[5]});

        GroupTemp<int> copied;
        copied = copy;
        // Erasing from one copy must not reach the other: copied falls to nineteen and begins with
        // the second item, while copy keeps twenty.
        copied.erase(0);
        EXPECT_EQ(copied.size(), all.size() - 1);
        EXPECT_EQ(copied[0], &items[1]);
        EXPECT_EQ(copy.size(), all.size());
        // The address of the first slot, taken while the list is alive. Later it is only compared,
        // never read through.
        storage = &*assigned.begin();
    }
    // The lists above went back newest first; the storage holding twenty items comes back to a
    // later list of this thread among them, so it needs no new block.
    bool reused = false;
    // All four lists stay alive together, so each needs storage of its own. The block's lists
    // ended in reverse order of declaration, with assigned second; if the last storage returned is
    // taken first, the fourth list reaches it at the latest.
    std::vector<GroupTemp<int>> later(4);
    for (GroupTemp<int>& group : later)
    {
        // A list needs an item before begin() can be dereferenced for its slot address.
        group.push_back(&items[0]);
        reused = reused || &*group.begin() == storage;
    }
    EXPECT_TRUE(reused);
}
}  // namespace

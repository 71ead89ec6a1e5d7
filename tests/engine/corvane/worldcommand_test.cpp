/*
 * These tests treat a world command as a value and check how the manager passes cancellations to
 * its observers. The command tests fill a command through its setters, then read it back, copy it
 * or compare it with IsSameCommand, including at the sizes where its receivers and custom data no
 * longer fit inside the object. The manager test attaches observers that write to one shared log,
 * so the order of the entries shows who was called and when. Some of those observers detach
 * themselves or another while a notification is still running.
 */
#include "engine/corvane/worldcommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/worldcommandmanager.h"

namespace
{
TEST(WorldCommandTest, CustomDataIsAttachedOnlyWithinItsLimits)
{
    // One byte over the limit, so that even the refused length describes memory that really
    // exists.
    const std::vector<uint8_t> bytes(WorldCommand::kMaxCustomDataSize + 1, 0xAB);
    struct Case
    {
        uint8_t type;
        const void* data;
        size_t length;
        bool accepted;
        bool hasData;  // afterwards
    };
    // The rows meet at the edges: the exact limit is accepted and one byte more is refused. A
    // length of 3 without a pointer is refused, and the two empty kinds are accepted only with
    // length 0.
    const Case cases[] = {
        {5, bytes.data(), 0, true, true},  // a type with an empty record
        {5, bytes.data(), 127, true, true},
        {5, bytes.data(), WorldCommand::kMaxCustomDataSize, true, true},
        {5, bytes.data(), WorldCommand::kMaxCustomDataSize + 1, false, false},
        {5, nullptr, 3, false, false},
        {WorldCommand::kNoCustomData, bytes.data(), 1, false, false},
        {WorldCommand::kNoCustomData, nullptr, 0, true, false},
        {WorldCommand::kNoneKind, nullptr, 0, true, false},  // kind 0 is none
        {WorldCommand::kNoneKind, bytes.data(), 1, false, false},
    };
    for (const Case& c : cases)
    {
        // A new command for each row, so the checks describe this one call and nothing left from
        // the row before.
        WorldCommand command(1, WorldCommand::PT_Immediate, Player::InvalidID);
        EXPECT_EQ(command.SetCustomDataRaw(c.type, c.data, c.length), c.accepted) << c.length;
        EXPECT_EQ(command.HasCustomData(), c.hasData) << c.length;
        EXPECT_EQ(command.GetCustomData().size(), c.accepted ? c.length : 0u);
        // Whichever empty kind was passed, or if the call was refused, a command without data
        // reads back as kNoCustomData.
        if (!c.hasData)
        {
            EXPECT_EQ(command.GetCustomDataType(), WorldCommand::kNoCustomData);
        }
    }

    // A refused change keeps what was there; the empty type clears it.
    WorldCommand command(1, WorldCommand::PT_Immediate, Player::InvalidID);
    ASSERT_TRUE(command.SetCustomDataRaw(9, bytes.data(), 4));
    // bytes.size() is the limit plus one, so this is refused for its length alone; type 9 with its
    // 4 bytes must survive.
    EXPECT_FALSE(command.SetCustomDataRaw(9, bytes.data(), bytes.size()));
    EXPECT_EQ(command.GetCustomDataType(), 9);
    EXPECT_EQ(command.GetCustomData().size(), 4u);
    EXPECT_TRUE(command.SetCustomDataRaw(WorldCommand::kNoCustomData, nullptr, 0));
    EXPECT_FALSE(command.HasCustomData());
    EXPECT_TRUE(command.GetCustomData().empty());
}

TEST(WorldCommandTest, SameCommandComparesEveryFieldButTrust)
{
    // Builds equal commands on demand. The data array ends with the lambda, so the returned
    // command must hold its own bytes for the comparisons to mean anything.
    auto make = []
    {
        WorldCommand command(44, WorldCommand::PT_Queued, Player::Base_PlayerID);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, 12);
        const uint8_t data[] = {1, 2};
        command.SetCustomDataRaw(3, data, sizeof(data));
        command.SetReserved({1, 2, 3, 4});
        return command;
    };
    const WorldCommand reference = make();
    WorldCommand untrusted = make();
    untrusted.SetTrusted(false);
    EXPECT_TRUE(reference.IsSameCommand(untrusted));

    WorldCommand other = make();
    // make already added squad 12, so only the extra receiver 13 tells the two apart.
    other.AddReceiver(WorldCommandReceiver::RT_Squad, 13);
    EXPECT_FALSE(reference.IsSameCommand(other));
    // Starting again from make undoes the previous change, which keeps each comparison down to one
    // differing field.
    other = make();
    other.SetReserved({1, 2, 3, 5});
    EXPECT_FALSE(reference.IsSameCommand(other));
    other = make();
    other.SetPlayerID(Player::InvalidID);
    EXPECT_FALSE(reference.IsSameCommand(other));
    EXPECT_FALSE(other.HasPlayer());
}

// Writes its name and the command ID to a log shared by several observers. With a manager given,
// it also detaches one observer from inside the callback. The log is held by reference and must
// outlive the observer.
class RecordingObserver : public WorldCommandObserver
{
public:
    RecordingObserver(std::vector<std::string>& log, std::string name,
                      WorldCommandManager* detachFrom = nullptr,
                      WorldCommandObserver* toDetach = nullptr)
        : m_log(log), m_name(std::move(name)), m_manager(detachFrom), m_toDetach(toDetach)
    {
    }
    void OnCommandCancel(const WorldCommand& command) override
    {
        m_log.push_back(m_name + " " + std::to_string(command.GetCommandID()));
        // This runs on every notification, so b asks for c to be detached a second time when c is
        // already gone.
        if (m_manager != nullptr)
        {
            m_manager->DetachCommandObserver(m_toDetach);
        }
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    WorldCommandManager* m_manager;
    WorldCommandObserver* m_toDetach;
};

TEST(WorldCommandManagerTest, CancelsReachTheObserversInAttachOrder)
{
    WorldCommandManager manager;
    std::vector<std::string> log;
    // a detaches itself during the call, b detaches c before c's turn.
    RecordingObserver c(log, "c");
    // c is declared first because b needs its address.
    RecordingObserver b(log, "b", &manager, &c);
    // Passing the address of a to its own constructor is fine, as the pointer is only stored
    // there.
    RecordingObserver a(log, "a", &manager, &a);

    manager.AttachCommandObserver(&a);
    manager.AttachCommandObserver(&b);
    // If the second attach counted, b would log twice for each notification.
    manager.AttachCommandObserver(&b);  // once only
    manager.AttachCommandObserver(&c);
    manager.AttachCommandObserver(nullptr);

    const WorldCommand command(7, WorldCommand::PT_Immediate, Player::InvalidID);
    // First call: a logs and leaves, b logs and removes c before c is reached. Second call: only b
    // is left. That gives "a 7", "b 7", "b 7".
    manager.NotifyCommandCancel(command);
    manager.NotifyCommandCancel(command);
    EXPECT_EQ(log, (std::vector<std::string>{"a 7", "b 7", "b 7"}));
    // No receiver was registered with this manager, so the lookup gives null.
    EXPECT_EQ(manager.GetReceiverFromID(WorldCommandReceiver::RT_Player, 1000), nullptr);
}

// A usual command (a few receivers, a move record) lives wholly inside the object, so copying
// it on its way through the step takes no heap memory; a larger one spills and copies apart.
TEST(WorldCommandTest, UsualCommandsLiveInsideTheObjectAndLargerOnesCopyApart)
{
    // Makes a command with receivers 1 up to the given count and a record of the given size, so
    // both storage limits can be approached separately.
    const auto make = [](uint32_t receivers, size_t bytes)
    {
        WorldCommand command(3, WorldCommand::PT_Queued, Player::Base_PlayerID);
        for (uint32_t id = 1; id <= receivers; ++id)
        {
            command.AddReceiver(WorldCommandReceiver::RT_Entity, id);
        }
        const std::vector<uint8_t> data(bytes, 0x5A);
        EXPECT_TRUE(command.SetCustomDataRaw(24, data.data(), data.size()));
        return command;
    };
    // Exactly as many receivers and bytes as fit inside the object; one more of either belongs to
    // the case below.
    const WorldCommand usual =
        make(WorldCommand::kInlineReceivers, WorldCommand::kInlineCustomDataSize);
    const WorldCommand copy = usual;
    EXPECT_TRUE(copy.IsSameCommand(usual));
    EXPECT_TRUE(copy.GetReceivers().is_inline());
    EXPECT_TRUE(copy.GetCustomData().is_inline());

    const WorldCommand larger =
        make(WorldCommand::kInlineReceivers + 1, WorldCommand::kInlineCustomDataSize + 1);
    EXPECT_FALSE(larger.GetReceivers().is_inline());
    EXPECT_FALSE(larger.GetCustomData().is_inline());
    WorldCommand larger2 = larger;
    EXPECT_TRUE(larger2.IsSameCommand(larger));
    // Different addresses show that the copy has its own buffer, so the change to larger2 below
    // can't reach larger.
    EXPECT_NE(larger2.GetCustomData().data(), larger.GetCustomData().data());
    const uint8_t other[] = {1, 2, 3};
    ASSERT_TRUE(larger2.SetCustomDataRaw(24, other, sizeof(other)));
    EXPECT_EQ(larger.GetCustomData().size(), WorldCommand::kInlineCustomDataSize + 1);

    // A kept record takes the next command whole, smaller or larger than the one it held.
    WorldCommand kept = larger;
    // The assignments go from spilled to inline and back to spilled, so both changes of storage
    // are covered on one object.
    kept = usual;
    EXPECT_TRUE(kept.IsSameCommand(usual));
    kept = larger;
    EXPECT_TRUE(kept.IsSameCommand(larger));
    const WorldCommand::Receiver shorter[] = {{WorldCommandReceiver::RT_Squad, 9}};
    // SetReceivers replaces the list instead of adding to it: kInlineReceivers + 1 entries become
    // one.
    kept.SetReceivers(shorter);
    ASSERT_EQ(kept.GetReceiverCount(), 1u);
    EXPECT_EQ(kept.GetReceivers()[0], shorter[0]);
}
}  // namespace

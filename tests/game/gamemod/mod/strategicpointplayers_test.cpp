// Strategic points with the game's players: every player of the owning team lists a point and
// the first to take it owns it with its attached structures; a point lost leaves every list.
// Structures tied to a point are its constructions while built (the owner may not lose it to a
// capture meanwhile), then secure it, and the point is back to Captured when the last of them
// is gone. The lists and the structures survive a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/player/playercapturedpoints.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;
using SP = StrategicPointExt;

template <class Ext>
Ext& Attach(Entity* entity)
{
    auto made = std::make_unique<Ext>(*entity->GetController());
    Ext& held = *made;
    EXPECT_TRUE(entity->GetController()->AddExtension(std::move(made)));
    return held;
}

std::vector<uint8_t> Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(1024));
    {
        fs::Chunky writer(stream);
        write(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

void Read(std::vector<uint8_t> bytes, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    read(reader);
}

class StrategicPointPlayersTest : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        const std::string entity = "entity_blueprint_ext = { art_name = \"x\" }\n";
        m_folder.Write("EBPs/point.attr", entity + "strategic_point_ext = {}\n");
        m_folder.Write("EBPs/post.attr", entity + "construction_ext = {}\n");
        Start();
    }
    void StepPoint(SP& point) { point.OnEvent(SimEvent(SimEvent::SE_Execute)); }
    std::vector<uint32_t> Listed(uint32_t player) { return Player(player).GetCapturedPointIDs(); }
};

TEST_F(StrategicPointPlayersTest, TheOwningTeamListsThePointAndItsFirstPlayerOwnsIt)
{
    m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
    m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 0);
    Entity* pointEntity = Spawn("ebps\\point", Player::InvalidID, 20.0f);
    SP& point = Attach<SP>(pointEntity);
    Entity* post = Spawn("ebps\\post", Player::InvalidID, 24.0f);
    Attach<ConstructionExt>(post).SetTiedEntity(pointEntity);

    // Captured for the team of the second player: the team's first player takes it and the
    // structure tied to it; both list it.
    point.InstantCapture(&Player(kOrdovar));
    EXPECT_EQ(point.GetCaptureState(), SP::CS_Captured);
    EXPECT_EQ(pointEntity->GetOwnerID(), kVendrake);
    EXPECT_EQ(post->GetOwnerID(), kVendrake);
    EXPECT_EQ(Listed(kVendrake), std::vector<uint32_t>{pointEntity->GetID()});
    EXPECT_EQ(Listed(kOrdovar), std::vector<uint32_t>{pointEntity->GetID()});

    // The second player leaves for a team of its own: it no longer lists the owner's point.
    m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 1);
    EXPECT_EQ(Listed(kVendrake), std::vector<uint32_t>{pointEntity->GetID()});
    EXPECT_TRUE(Listed(kOrdovar).empty());

    // Lost: nobody lists it, the owner gives up the point and the structure.
    point.ForceCooldown();
    EXPECT_TRUE(Listed(kVendrake).empty());
    EXPECT_EQ(pointEntity->GetOwnerID(), Player::InvalidID);
    EXPECT_EQ(post->GetOwnerID(), Player::InvalidID);

    // A killed player lists nothing and takes no point.
    point.InstantCapture(&Player(kVendrake));
    ASSERT_EQ(Listed(kVendrake).size(), 1u);
    Player(kVendrake).KillPlayer(2);
    EXPECT_TRUE(Listed(kVendrake).empty());
    point.ForceCooldown();
    point.InstantCapture(&Player(kVendrake));
    EXPECT_EQ(pointEntity->GetOwnerID(), Player::InvalidID);
    EXPECT_EQ(Listed(kVendrake), std::vector<uint32_t>{pointEntity->GetID()});
}

TEST_F(StrategicPointPlayersTest, StructuresOnThePointBlockItsCaptureThenSecureIt)
{
    m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
    m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 1);
    Entity* pointEntity = Spawn("ebps\\point", Player::InvalidID, 20.0f);
    SP& point = Attach<SP>(pointEntity);
    point.InstantCapture(&Player(kVendrake));
    Entity* post = Spawn("ebps\\post", kVendrake, 24.0f);
    ConstructionExt& construction = Attach<ConstructionExt>(post);
    construction.SetConstructionLeft(4.0f);
    construction.SetTiedEntity(pointEntity);

    // While it is built the enemy may not take the point, in each state the point is held in;
    // a point of the same owner without a structure may be taken then.
    EXPECT_TRUE(point.HasConstructions());
    EXPECT_FALSE(point.CanCapture(false, &Player(kOrdovar)));
    Entity* bareEntity = Spawn("ebps\\point", Player::InvalidID, 60.0f);
    SP& bare = Attach<SP>(bareEntity);
    bare.InstantCapture(&Player(kVendrake));
    for (int32_t state : {SP::CS_Captured, SP::CS_Reverting, SP::CS_RevertingCooldown})
    {
        point.SetCaptureState(state);
        bare.SetCaptureState(state);
        EXPECT_FALSE(point.CanCapture(false, &Player(kOrdovar))) << "state " << state;
        EXPECT_TRUE(bare.CanCapture(false, &Player(kOrdovar))) << "state " << state;
        EXPECT_FALSE(bare.CanCapture(false, &Player(kVendrake))) << "the owner, state " << state;
    }
    point.SetCaptureState(SP::CS_Captured);
    PlayerCapturedPoints::RemoveCapturedPoint(Player(kVendrake), *bareEntity);
    StepPoint(point);
    EXPECT_EQ(point.GetCaptureState(), SP::CS_Captured);
    EXPECT_FALSE(point.HasSecureEntities());

    // Finished, it secures the point: nobody may capture a secured point.
    construction.SetConstructionLeft(0.0f);
    StepPoint(point);
    EXPECT_EQ(point.GetCaptureState(), SP::CS_Secured);
    EXPECT_EQ(point.GetSecureEntityIDs(), std::vector<uint32_t>{post->GetID()});
    EXPECT_FALSE(point.HasConstructions());
    EXPECT_FLOAT_EQ(point.GetUpgradeProgress(), 1.0f);
    EXPECT_FALSE(point.CanCapture(false, &Player(kOrdovar)));

    // The point, its structures and the players' lists come back from a save alike.
    const std::vector<uint8_t> pointBytes = Write([&](fs::Chunky& out) { point.SaveExt(out); });
    const std::vector<uint8_t> playerBytes =
        Write([&](fs::Chunky& out) { Player(kVendrake).Save(out); });
    Entity* copyEntity = Spawn("ebps\\point", kVendrake, 40.0f);
    SP& copy = Attach<SP>(copyEntity);
    Read(pointBytes,
         [&](fs::Chunky& in) { ASSERT_TRUE(copy.LoadExt(in, point.GetSaveVersion())); });
    EXPECT_EQ(copy.GetCaptureState(), SP::CS_Secured);
    EXPECT_EQ(copy.GetSecureEntityIDs(), std::vector<uint32_t>{post->GetID()});
    EXPECT_EQ(Write([&](fs::Chunky& out) { copy.SaveExt(out); }), pointBytes);
    Read(playerBytes, [&](fs::Chunky& in) { Player(kOrdovar).Load(in); });
    EXPECT_EQ(Listed(kOrdovar), std::vector<uint32_t>{pointEntity->GetID()});
    // A cut chunk is refused.
    std::vector<uint8_t> cut(pointBytes.begin(), pointBytes.end() - 6);
    Read(cut,
         [&](fs::Chunky& in)
         {
             bool loaded = true;
             try
             {
                 loaded = copy.LoadExt(in, point.GetSaveVersion());
             }
             catch (const fs::Chunky::Exception&)
             {
                 loaded = false;
             }
             EXPECT_FALSE(loaded);
         });
    // The point's lists and the players' name each object once: the structure standing twice
    // among the add-ons (the three lists [post], [], [post] made [], [], [post, post]) or a
    // point twice in a player's list is refused, and the lists read before stay as they were.
    auto word = [](uint32_t value)
    {
        return std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                    static_cast<uint8_t>(value >> 16),
                                    static_cast<uint8_t>(value >> 24)};
    };
    std::vector<uint8_t> lists;
    std::vector<uint8_t> repeated;
    for (const uint32_t value : {1u, post->GetID(), 0u, 1u, post->GetID()})
    {
        const std::vector<uint8_t> more = word(value);
        lists.insert(lists.end(), more.begin(), more.end());
    }
    for (const uint32_t value : {0u, 0u, 2u, post->GetID(), post->GetID()})
    {
        const std::vector<uint8_t> more = word(value);
        repeated.insert(repeated.end(), more.begin(), more.end());
    }
    std::vector<uint8_t> twice = pointBytes;
    const auto at = std::search(twice.begin(), twice.end(), lists.begin(), lists.end());
    ASSERT_NE(at, twice.end());
    std::copy(repeated.begin(), repeated.end(), at);
    Read(twice, [&](fs::Chunky& in)
         { EXPECT_THROW(copy.LoadExt(in, point.GetSaveVersion()), fs::Chunky::Exception); });
    EXPECT_EQ(copy.GetSecureEntityIDs(), std::vector<uint32_t>{post->GetID()});
    EXPECT_EQ(Write([&](fs::Chunky& out) { copy.SaveExt(out); }), pointBytes);
    Player(kVendrake).SetCapturedPointIDs({pointEntity->GetID(), pointEntity->GetID()});
    const std::vector<uint8_t> listedTwice =
        Write([&](fs::Chunky& out) { Player(kVendrake).Save(out); });
    Player(kVendrake).SetCapturedPointIDs({pointEntity->GetID()});
    Read(listedTwice,
         [&](fs::Chunky& in) { EXPECT_THROW(Player(kOrdovar).Load(in), fs::Chunky::Exception); });
    EXPECT_EQ(Listed(kOrdovar), std::vector<uint32_t>{pointEntity->GetID()});

    // The last structure gone, the point is Captured again with no upgrade.
    m_world->DeleteEntity(post->GetID());
    StepPoint(point);
    EXPECT_EQ(point.GetCaptureState(), SP::CS_Captured);
    EXPECT_FLOAT_EQ(point.GetUpgradeProgress(), 0.0f);
    EXPECT_TRUE(point.CanCapture(false, &Player(kOrdovar)));
}
}  // namespace

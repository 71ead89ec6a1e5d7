// Game stamps: entities placed by the stamp's transform on the ground, walls made of the
// stamp's posts, unknown blueprints traced and skipped, the folder layout's refusals, and
// stamp names that never become paths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/terrainfixture.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/gamestamp.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modworld.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TraceLines;
using worldchunktest::Bytes;

// Writes stamp files in memory and reads them into a world on sloping ground, then checks where
// entities land, how they tilt and what walls are made of. A stamp is a GSMP folder with the free
// entities in EFLD and the walls in WFLD, each list led by its count. WriteStamp builds the bytes,
// and the fixture's Stamp reads them under a placing transform and returns the entities created.
// Damaged layouts must end in an exception, while an unknown blueprint costs only its own entity.
// The last test covers stamp names and the paths made from them.
struct StampEntity
{
    std::string blueprint;
    Math::Matrix43f transform;
};

// A stamp file of our own writing: the free entities, then the walls' posts.
Bytes WriteStamp(const std::vector<StampEntity>& entities,
                 const std::vector<std::vector<StampEntity>>& walls)
{
    // An entity is its name and then twelve floats, row by row: three axis rows and the position
    // last.
    const auto writeEntity = [](fs::Chunky& c, const StampEntity& e)
    {
        c.WriteDataChunk("ENTY", 1000);
        c.GetAdapter().WriteString(e.blueprint);
        for (const auto& row : e.transform.m)
        {
            for (const float value : row)
            {
                c.GetAdapter().WriteFloat(value);
            }
        }
        c.PopChunk();
    };
    // The count comes before the items, so the reader knows how many to expect and has to check it
    // against the folder.
    const auto writeHead = [](fs::Chunky& c, size_t count)
    {
        c.WriteDataChunk("HEAD", 1000);
        c.GetAdapter().WriteUInt32(static_cast<uint32_t>(count));
        c.PopChunk();
    };
    return worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteFolderChunk("GSMP", 1000);
            c.WriteFolderChunk("EFLD", 1000);
            writeHead(c, entities.size());
            for (const StampEntity& e : entities)
            {
                writeEntity(c, e);
            }
            c.PopChunk();
            c.WriteFolderChunk("WFLD", 1000);
            // Written for an empty list too: a stamp without walls still has WFLD with a count of
            // 0.
            writeHead(c, walls.size());
            for (const auto& posts : walls)
            {
                c.WriteFolderChunk("WALL", 1000);
                writeHead(c, posts.size());
                for (const StampEntity& e : posts)
                {
                    writeEntity(c, e);
                }
                c.PopChunk();
            }
            // Closes WFLD, and the next call GSMP. Every folder opened needs its own PopChunk, or
            // what follows would land inside it.
            c.PopChunk();
            c.PopChunk();
        });
}

// Only the position row is set; the axes stay those of a new matrix, which is the identity. The
// height is 0 because the ground decides it.
Math::Matrix43f At(float x, float z)
{
    Math::Matrix43f m;
    m.SetRow(3, {x, 0.0f, z});
    return m;
}

// 90 degrees about the vertical axis in row-vector form: x goes to -z, z goes to x.
Math::Matrix43f QuarterTurn(float x, float z)
{
    // The rows are where the axes go. For (4, 2) moved by (10, 0): 4 * (0, 0, -1) + 2 * (1, 0, 0)
    // + (10, 0, 0) = (12, 0, -4).
    Math::Matrix43f m;
    m.SetRow(0, {0.0f, 0.0f, -1.0f});
    m.SetRow(1, {0.0f, 1.0f, 0.0f});
    m.SetRow(2, {1.0f, 0.0f, 0.0f});
    m.SetRow(3, {x, 0.0f, z});
    return m;
}

// Each test gets a new world, a terrain and one known blueprint, the crate; any other name counts
// as unknown.
class GameStampTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_blueprints.Write("EBPs/props/crate.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\n");
        ASSERT_TRUE(m_blueprints.Load());
        // Checked here because a crate that didn't load would be skipped as unknown, and the tests
        // would fail far from the cause.
        ASSERT_NE(PropertyBagGroupManager::Instance()->GetGroup(kCrate), nullptr);
        m_world->SetTerrain(m_terrain.get());
    }
    // Exceptions from reading pass through to the caller, which the refusal tests rely on.
    // Repeated calls in one test add to the same world and the same walls.
    EntityGroupTemp Stamp(const Bytes& bytes, const Math::Matrix43f& transform)
    {
        EntityGroupTemp out;
        worldchunktest::Read(bytes, [&](fs::Chunky& c)
                             { ReadGameStamp(c, *m_world, m_walls, nullptr, transform, out); });
        return out;
    }

    // The lookup name has backslashes, lower case and no extension, unlike the path the file is
    // written under.
    static constexpr const char* kCrate = "ebps\\props\\crate";
    testsupport::BlueprintFolder m_blueprints;
    // Heights rise along x: 10 + x / 2 (sample columns centred on the origin).
    const std::unique_ptr<Dirt::Terrain> m_terrain = corvanetest::MakeTerrain(
        65, 65,
        [](uint32_t column, uint32_t)
        { return 10.0f + 0.5f * static_cast<float>(static_cast<int32_t>(column) - 32); });
    // Declared after the terrain and so destroyed before it, as SetTerrain gets a bare pointer.
    std::unique_ptr<ModWorld> m_world = CreateModWorld(nullptr);
    WallSplineManager m_walls;
};

TEST_F(GameStampTest, EntitiesLandOnTheGroundAtTheStampsTransform)
{
    const Bytes stamp = WriteStamp({{kCrate, At(4.0f, 2.0f)}, {kCrate, At(-6.0f, 0.0f)}}, {});
    struct Case
    {
        const char* name;
        Math::Matrix43f transform;
        // The y of this pair holds the world's z.
        Math::Vector2f first;
        Math::Vector3f heading;
    };
    const Case cases[] = {
        {"identity", Math::Matrix43f::Identity(), {4.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        // (4, 2) turned: (x, z) -> (z, -x), then moved by (10, 0).
        {"quarter turn", QuarterTurn(10.0f, 0.0f), {12.0f, -4.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const EntityGroupTemp out = Stamp(stamp, c.transform);
        ASSERT_EQ(out.size(), 2u);
        const Entity& first = *out[0];
        EXPECT_FLOAT_EQ(first.GetPosition().x, c.first.x);
        EXPECT_FLOAT_EQ(first.GetPosition().z, c.first.y);
        // The stamped height of 0 gives way to the terrain's: 12 at x = 4, and 16 at x = 12 after
        // the turn.
        EXPECT_FLOAT_EQ(first.GetPosition().y, 10.0f + 0.5f * c.first.x);  // on the slope
        EXPECT_NEAR(first.GetHeading().x, c.heading.x, 1e-6f);
        EXPECT_NEAR(first.GetHeading().z, c.heading.z, 1e-6f);
        EXPECT_TRUE(first.HasEntityFlag(Entity::EF_Visible | Entity::EF_Spawned));
        // Stamped entities belong to no player.
        EXPECT_EQ(first.GetOwnerID(), Player::InvalidID);
    }
}

TEST_F(GameStampTest, PitchAndRollOfBothTransformsTiltTheEntity)
{
    // 30 degrees: cos and sin.
    constexpr float c = 0.8660254f;
    constexpr float s = 0.5f;
    // Rows 0 and 3 keep their identity values, so this is a pure tilt without a move.
    Math::Matrix43f pitched;  // about the x axis: y goes to (0, c, s)
    pitched.SetRow(1, {0.0f, c, s});
    pitched.SetRow(2, {0.0f, -s, c});
    Math::Matrix43f rolled = At(2.0f, 0.0f);  // about the z axis: y goes to (-s, c, 0)
    rolled.SetRow(0, {c, s, 0.0f});
    rolled.SetRow(1, {-s, c, 0.0f});
    struct Case
    {
        const char* name;
        Math::Matrix43f local;
        Math::Matrix43f stamp;
        Math::Vector3f up;
        Math::Vector3f heading;
    };
    // In the first case the z axis goes to (0, -s, c), yet the expected heading is (0, 0, 1): the
    // heading is level and only up shows the pitch. In the second, up is (-s, c, 0) after the
    // roll, and the turn makes it (0, c, s).
    const Case cases[] = {
        {"pitched stamp", At(2.0f, 0.0f), pitched, {0.0f, c, s}, {0.0f, 0.0f, 1.0f}},
        // The entity's own roll, then the stamp's quarter turn: (x, y, z) -> (z, y, -x).
        {"rolled entity, turned stamp",
         rolled,
         QuarterTurn(0.0f, 0.0f),
         {0.0f, c, s},
         {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const EntityGroupTemp out = Stamp(WriteStamp({{kCrate, test.local}}, {}), test.stamp);
        ASSERT_EQ(out.size(), 1u);
        const Entity& entity = *out[0];
        EXPECT_NEAR(entity.GetUp().x, test.up.x, 1e-6f);
        EXPECT_NEAR(entity.GetUp().y, test.up.y, 1e-6f);
        EXPECT_NEAR(entity.GetUp().z, test.up.z, 1e-6f);
        EXPECT_NEAR(entity.GetHeading().x, test.heading.x, 1e-6f);
        EXPECT_NEAR(entity.GetHeading().z, test.heading.z, 1e-6f);
        // Still on the ground at the stamped x and z.
        const Math::Vector3f& at = entity.GetPosition();
        // The height follows the final x: the pitched case stays at x = 2 and height 11, the
        // turned one moves to x = 0 and height 10.
        EXPECT_FLOAT_EQ(at.y, 10.0f + 0.5f * at.x);
    }
}

TEST_F(GameStampTest, WallsTakeTheirPostsAndUnknownBlueprintsAreSkipped)
{
    const Bytes stamp = WriteStamp(
        {{"ebps\\nothing", At(0.0f, 0.0f)}},
        {{{kCrate, At(0.0f, 0.0f)}, {"ebps\\missing", At(1.0f, 0.0f)}, {kCrate, At(2.0f, 0.0f)}}});
    // Both collectors must exist before the stamp is read, as they gather the lines traced
    // meanwhile.
    TraceLines missing("Blueprint '");
    TraceLines notCreated("Could not Create entity");
    const EntityGroupTemp out = Stamp(stamp, Math::Matrix43f::Identity());
    // The order shows that the free entities are read before the walls.
    EXPECT_EQ(missing.Lines(),
              (std::vector<std::string>{"Blueprint 'ebps\\nothing' does not exist.",
                                        "Blueprint 'ebps\\missing' does not exist."}));
    EXPECT_EQ(notCreated.Count(), 2u);
    // The result lists the wall's posts along with the free entities, here the two crates alone.
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(m_walls.GetSplines().size(), 1u);
    const WallSpline& wall = *m_walls.GetSplines()[0];
    // The unknown post keeps its place as an empty segment, so the third post is still at index 2.
    ASSERT_EQ(wall.segments.size(), 3u);
    EXPECT_EQ(wall.segments[0].entity.Get(), out[0]);
    EXPECT_EQ(wall.segments[1].entity.Get(), nullptr);  // the post left out
    EXPECT_EQ(wall.segments[2].entity.Get(), out[1]);
}

TEST_F(GameStampTest, AStampNeedsItsFoldersAndCountsItCanHold)
{
    // No walls: an empty WFLD with a count of 0 is fine; without WFLD the stamp is damaged.
    EXPECT_EQ(Stamp(WriteStamp({{kCrate, At(0.0f, 0.0f)}}, {}), Math::Matrix43f::Identity()).size(),
              1u);
    const Bytes noWalls = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("GSMP", 1000);
            c.WriteFolderChunk("EFLD", 1000);
            c.WriteDataChunk("HEAD", 1000);
            c.GetAdapter().WriteUInt32(0);
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
    EXPECT_THROW(Stamp(noWalls, Math::Matrix43f::Identity()), fs::Chunky::Exception);

    // A post count far beyond the folder is refused before the wall is sized.
    Bytes huge = WriteStamp({}, {{}});
    // The tag occurs three times, in EFLD, WFLD and WALL order. Each search starts one byte past
    // the last hit so as not to find it again.
    const Bytes marker = {'H', 'E', 'A', 'D'};
    auto at = std::search(huge.begin(), huge.end(), marker.begin(), marker.end());
    at = std::search(at + 1, huge.end(), marker.begin(), marker.end());
    at = std::search(at + 1, huge.end(), marker.begin(), marker.end());  // the wall's HEAD
    ASSERT_NE(at, huge.end());
    // The tag sits four bytes into its chunk header and the header takes 24 bytes without a name,
    // so the count starts 20 bytes after the tag.
    const size_t count = static_cast<size_t>(at - huge.begin()) - 4 + 24;  // header, no name
    worldchunktest::PutUInt32(huge, count, 0x7FFFFFFFu);
    EXPECT_THROW(Stamp(huge, Math::Matrix43f::Identity()), fs::Chunky::Exception);

    // One free entity and one post, so that the cuts fall in every kind of chunk the format has.
    const Bytes whole = WriteStamp({{kCrate, At(1.0f, 1.0f)}}, {{{kCrate, At(0.0f, 0.0f)}}});
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        whole,
        [&](fs::Chunky& c)
        {
            // New for each attempt, while the world and walls are shared; only the refusal is
            // judged, not what was placed before it.
            EntityGroupTemp out;
            ReadGameStamp(c, *m_world, m_walls, nullptr, Math::Matrix43f::Identity(), out);
        }));
}

TEST_F(GameStampTest, NamesOutsideThePlainSetNeverBecomePaths)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // Letters, digits, underscore and hyphen pass. Separators, colon, blank, dot and the empty
    // name don't, so a name can't leave the stamp folder or bring its own extension.
    const Case cases[] = {{"bunker_line-2", true}, {"", false},           {"../etc", false},
                          {"a/b", false},          {"a\\b", false},       {"data:x", false},
                          {"a b", false},          {"a.gamestamp", false}};
    for (const Case& c : cases)
    {
        // Made anew for each case so that the count starts at 0.
        TraceLines refused("GAME -- Refused the game stamp name");
        EXPECT_EQ(IsValidGameStampName(c.name), c.valid) << c.name;
        const std::string path = MakeGameStampPath(c.name);
        EXPECT_EQ(path.empty(), !c.valid) << c.name;
        // A bad name leaves one line although it was checked twice: only making the path traces.
        // The count is read before the load below, which gets the same name.
        EXPECT_EQ(refused.Count(), c.valid ? 0u : 1u) << c.name;
        EntityGroupTemp out;
        if (!c.valid)
        {
            EXPECT_FALSE(LoadNamedGameStamp(c.name, *m_world, m_walls, nullptr,
                                            Math::Matrix43f::Identity(), out));
        }
    }
    EXPECT_EQ(MakeGameStampPath("bunker"), "data:simulation\\gamestamps\\bunker.gamestamp");
    EntityGroupTemp out;
    // A well-formed path to an absent file gives false and not an exception.
    EXPECT_FALSE(LoadGameStamp("data:simulation\\gamestamps\\absent.gamestamp", *m_world, m_walls,
                               nullptr, Math::Matrix43f::Identity(), out));
}
}  // namespace

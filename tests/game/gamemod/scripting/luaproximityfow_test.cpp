// The proximity, blueprint, fog-of-war and engine entity and squad libraries: squads and player
// members near circle and rectangle markers (edges count as inside) and positions, the all/any
// rules on empty groups, blueprint names, the reveal lists the fog functions leave with each
// player, and entity and squad reads, also of objects that are gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/simdebug.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "support/sampleblueprints.h"

namespace
{
// Runs Lua snippets against a small live world and checks the outcome both with asserts inside the
// scripts and by reading the C++ state afterwards. The fixture builds two players, two one-member
// squads of the first player and two markers, then stores them in the script globals p, q, both,
// empty, ring and box. Those globals live as long as the world's Lua state, so later snippets in a
// test build on earlier ones. Run turns a script failure into its error text, which makes an empty
// string the sign of success.
constexpr uint32_t kFirst = Player::Base_PlayerID;
constexpr uint32_t kSecond = Player::Base_PlayerID + 1;

class ProximityFowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setup instance, game interface and library registration come before the world, and
        // TearDown takes them down in the opposite order.
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        for (uint32_t id : {kFirst, kSecond})
        {
            ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(id)));
        }
        // Two squads of the first player, one member each, at x = 0 and x = 10.
        for (float x : {0.0f, 10.0f})
        {
            const Math::Vector3f at{x, 0.0f, 0.0f};
            Entity* entity = m_world->CreateEntity(nullptr, kFirst, at);
            // Creation and spawning are separate steps. The near checks and SGroup_CountSpawned
            // work on spawned members, so each entity is spawned before it joins its squad.
            ASSERT_TRUE(m_world->SpawnEntity(*entity, at));
            m_world->CreateSquad(nullptr, kFirst)->AddEntity(*entity);
        }
        MarkerObj circle;
        circle.id = 1;
        circle.name = "ring";
        circle.type = "basic_marker";
        circle.position = Math::Vector3f{0.0f, 0.0f, 0.0f};
        circle.proximityRadius = 10.0f;
        ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(circle));
        // The copy carries over the type "basic_marker", which the script passes to
        // Marker_FromName along with the name. The id and name must be replaced so that the two
        // markers stay distinct.
        MarkerObj box = circle;
        box.id = 2;
        box.name = "box";
        box.proximityType = MarkerObj::kProximityRectangle;
        box.width = 10.0f;  // half extents: x 0 .. 20 around 10
        box.length = 2.0f;
        box.position = Math::Vector3f{10.0f, 0.0f, 0.0f};
        ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(box));
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name : {"modworld", "simworld", "simgroup", "simmarker", "modproximity",
                                 "modfow", "modblueprint", "simentity", "simsquad"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
        // The names are assigned without local, so they become globals and outlast this chunk.
        ASSERT_EQ(Run(R"(
            p = World_GetPlayerAt(1) q = World_GetPlayerAt(2)
            both = SGroup_Create('both') empty = SGroup_Create('empty')
            ring = Marker_FromName('ring', 'basic_marker') box = Marker_FromName('box', 'basic_marker')
        )"),
                  "");
        for (Squad* squad : m_world->GetSquadsInIdOrder())
        {
            // Filling the group in squad ID order fixes its positions: 1 is the squad at x = 0 and
            // 2 the one at x = 10. The tests that ask for squad 2 depend on this. The group
            // 'empty' is left without squads on purpose.
            m_world->GetVesk()->GetSGroupManager().FindGroup("both")->Add(squad->GetID());
        }
    }
    void TearDown() override
    {
        // The world goes first because it owns the Lua state in which the libraries were
        // registered.
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    std::string Run(const std::string& text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        // A failed assert in the script is a Lua error too, so it comes back here as non-empty
        // text.
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    PlayerFOW& Fog(uint32_t id)
    {
        // The id must be one of the two players added in SetUp, since the result of the cast is
        // used directly.
        return dynamic_cast<ModPlayer*>(m_world->GetPlayerFromID(id))->GetFOW();
    }

    // Members are destroyed in reverse order of declaration, so this scope is entered before the
    // world exists and left after it is gone.
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

// The flag after the range or marker chooses between all (true) and any (false). For a group
// without squads, all holds and any does not. For a player without members the two forms differ:
// the marker call with true holds, while the position call with true does not.
TEST_F(ProximityFowTest, NearMarkersAndPositions)
{
    // The squads stand 0 and 10 away from the origin. Range 1 therefore satisfies any through the
    // first squad, and 9.99 fails all because the second is 0.01 too far.
    const char* const holds[] = {
        // The second squad stands exactly on the circle's edge.
        "_Prox_AreSquadsNearMarker(both, ring, true)",
        "_Prox_AreSquadsNearMarker(both, box, true)",  // x = 0 is the box's edge
        "_Prox_AreSquadsNearPosition(empty, World_Pos(0, 0, 0), 1, true)",
        "not _Prox_AreSquadsNearPosition(empty, World_Pos(0, 0, 0), 1, false)",
        "_Prox_AreSquadsNearPosition(both, World_Pos(0, 0, 0), 1, false)",
        "not _Prox_AreSquadsNearPosition(both, World_Pos(0, 0, 0), 9.99, true)",
        "_Prox_ArePlayerMembersNearMarker(p, ring, true, false)",
        "_Prox_ArePlayerMembersNearMarker(p, box, true, false)",
        "not _Prox_ArePlayerMembersNearMarker(q, ring, false, false)",
        "_Prox_ArePlayerMembersNearMarker(q, ring, true, false)",  // no members
        "not _Prox_ArePlayerMembersNearPosition(q, World_Pos(0, 0, 0), 0, true, false)",
        "not _Prox_ArePlayerMembersNearPosition(p, World_Pos(30, 0, 0), 5, false, true)",
        "EBP_Exists('nothing') == false and SBP_Exists('') == false",
    };
    for (const char* text : holds)
    {
        // The expression serves as both the script and the failure message, so a broken row names
        // itself.
        EXPECT_EQ(Run(std::string("assert(") + text + ")"), "") << text;
    }
}

// Existence is checked across blueprint types: the entity function accepts a squad path and the
// squad function an entity path. Only a path with no blueprint behind it is denied.
TEST_F(ProximityFowTest, BlueprintNamesOfAnyType)
{
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    // Four backslashes in the C++ source become two in the Lua text, which Lua reads as one.
    EXPECT_EQ(Run("assert(EBP_Exists('sbps\\\\vendrake\\\\cinder_assault') and "
                  "SBP_Exists('ebps\\\\vendrake\\\\cinder_raider') and not "
                  "EBP_Exists('ebps\\\\vendrake\\\\nobody'))"),
              "");
}

TEST_F(ProximityFowTest, RevealListsPerPlayer)
{
    // Five reveals leave three entries: the two calls with 1, 2, 3 leave one between them, and so
    // do the two FOW_RevealAll. The un-reveal passes 7.001 where the reveal passed 7, so it
    // matches nothing and the first entry stays.
    ASSERT_EQ(Run(R"(
        FOW_RevealArea(5, 6, 7, 0.05)
        FOW_RevealArea(1, 2, 3, 0)
        FOW_RevealArea(1, 2, 3, -3)
        FOW_UnRevealArea(5, 6, 7.001)
        FOW_RevealAll() FOW_RevealAll()
    )"),
              "");
    // The script names no player, so both must hold the same list.
    for (uint32_t id : {kFirst, kSecond})
    {
        const auto& areas = Fog(id).GetRevealAreas();
        ASSERT_EQ(areas.size(), 3u);
        // Further down a duration of 2 becomes 20 ticks. At that rate 0.05 is half a tick, yet the
        // reveal still lasts one.
        EXPECT_EQ(areas[0].expiry, static_cast<int32_t>(m_world->GetTick()) + 1);
        EXPECT_EQ(areas[1].expiry, PlayerFOW::kNever);
        EXPECT_EQ(areas[2].radius, PlayerFOW::kWholeMap);
    }
    ASSERT_EQ(Run("FOW_UnRevealAll() FOW_RevealSGroupOnly(both, 0.05) "
                  "FOW_RevealSGroupOnly(both, -1) FOW_RevealEntity(World_GetEntity(0), 2)"),
              "");
    const PlayerFOW& fog = Fog(kFirst);
    // Only the permanent entity-only reveal added entries: one per member.
    EXPECT_EQ(fog.GetRevealedEntities().size(), 2u);
    // The entity without sight reveals a radius of 4 at its place for 20 ticks.
    EXPECT_EQ(fog.GetRevealAreas().back().radius, 4.0f);
    EXPECT_EQ(fog.GetRevealAreas().back().expiry, static_cast<int32_t>(m_world->GetTick()) + 20);
    ASSERT_EQ(Run("FOW_TagSGroup(p, both)"), "");
    // Tagging takes a player, unlike the reveals above, so the second player's list must stay
    // empty.
    EXPECT_EQ(Fog(kFirst).GetTaggedEntities().size(), 2u);
    EXPECT_EQ(Fog(kSecond).GetTaggedEntities().size(), 0u);
}
TEST_F(ProximityFowTest, EntityAndSquadReadsAndObjectsThatAreGone)
{
    // World_GetEntity counts from 0 and SGroup_GetSpawnedSquadAt from 1, so e and s are the entity
    // and squad at x = 10. Both are globals because the later snippets use them again. A despawned
    // squad keeps its member and position but drops out of the spawned count, which goes from 2 to
    // 1.
    ASSERT_EQ(Run(R"(
        e = World_GetEntity(1)
        s = SGroup_GetSpawnedSquadAt(both, 2)
        local at = Entity_GetPosition(e)
        assert(at.x == 10 and at.z == 0)
        assert(Entity_GetPlayerOwner(e).id == p.id and Entity_GetBlueprintID(e) == -1)
        assert(Entity_IsValid(Entity_GetGameID(e)) and not Entity_IsValid(424242))
        assert(Squad_EntityAt(s, 0).id == e.id and Squad_GetPlayerOwner(s).id == p.id)
        assert(Squad_IsValid(Squad_GetGameID(s)) and Squad_FromWorldID(Squad_GetGameID(s)).id == s.id)
        Squad_DeSpawn(s)
        assert(Squad_Count(s) == 1 and Squad_GetPositionDeSpawned(s).x == 10)
        assert(SGroup_CountSpawned(both) == 1)
    )"),
              "");
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The squad s has a single member at index 0, so index 1 is the first one out of range. The
    // expected texts are searched as parts of the error, leaving room for whatever Lua puts around
    // them.
    const Case cases[] = {
        {"Squad_EntityAt(s, 1)", "indexed too far."},
        {"Entity_FromWorldID(424242)", "Entity with ID 424242 not found"},
        {"Squad_FromWorldID(424242)", "Squad with ID 424242 not found"},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(Run(c.text).find(c.error), std::string::npos) << c.text;
    }
    // Destroyed: the squad keeps no member, and the entity handle kept by the script is
    // refused by the converter.
    ASSERT_EQ(Run("Squad_Destroy(s) assert(Squad_Count(s) == 0)"), "");
    // Destroying the squad also destroys its member, the entity with ID 2 that the script still
    // holds as e.
    EXPECT_EQ(m_world->GetEntityFromID(2), nullptr);
    for (const char* text : {"Entity_GetPosition(e)", "Entity_Destroy(e)", "Entity_GetHeading(e)"})
    {
        const std::string error = Run(text);
        EXPECT_NE(error.find("type expected="), std::string::npos) << text << ": " << error;
    }
}

// The presentation and debug calls of the entity library and the reveal-request switch: hiding
// is kept by the entity's actor and reaches the hand-off as its visibility, the debug tag
// names the entity until it is gone, and the switch is the player's.
TEST_F(ProximityFowTest, HideTagAndRevealRequestSwitch)
{
    // ID 2 is the entity that the script below reaches as World_GetEntity(1).
    Entity* shown = m_world->GetEntityFromID(2);
    ASSERT_NE(shown, nullptr);
    shown->SetEntityFlag(Entity::EF_Visible);  // as the game's entities are made
    // The hidden state lives in the actor, so the entity needs one before the script calls
    // Entity_VisHide.
    shown->SetActor(EntityFactoryImp::CreateModActor(nullptr, *shown));
    // The dispatcher is shared by the whole process. Clearing it drops anything queued earlier, so
    // the sink sees only what the script causes.
    AnimatorDispatch::Instance().Clear();
    ASSERT_EQ(Run("e = World_GetEntity(1) Entity_VisHide(e, true) Entity_VisHide(e, false) "
                  "Entity_TagDebug(e) FOW_EnableRevealEntitySquadRequests(q, false)"),
              "");
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const Entity* entity = m_world->GetEntityFromID(2);
    ASSERT_NE(entity, nullptr);
    const std::string id = std::to_string(entity->GetID());
    // Hiding and showing again are handed over as two records in call order, not folded into the
    // final state.
    EXPECT_EQ(sink.Describe(),
              (std::vector<std::string>{id + " visibility hidden 1 seen 0xffffffff",
                                        id + " visibility hidden 0 seen 0xffffffff"}));
    EXPECT_FALSE(ModActor::Of(*entity)->IsHidden());
    EXPECT_EQ(SimDebug::GetDebugEntity(), entity);
    auto* second = dynamic_cast<ModPlayer*>(m_world->GetPlayerFromID(kSecond));
    auto* first = dynamic_cast<ModPlayer*>(m_world->GetPlayerFromID(kFirst));
    EXPECT_FALSE(second->AreRevealRequestsEnabled());
    EXPECT_TRUE(first->AreRevealRequestsEnabled());
    // A nil player, a string in place of a boolean, a nil entity and a player in place of an
    // entity must each raise an error. The wording is left open.
    for (const char* text : {"FOW_EnableRevealEntitySquadRequests(nil, true)",
                             "FOW_EnableRevealEntitySquadRequests(q, 'yes')", "Entity_VisHide(nil)",
                             "Entity_TagDebug(q)"})
    {
        EXPECT_NE(Run(text), "") << text;
    }
    // The second spawned squad holds the tagged entity, so destroying it must clear the debug tag
    // as well.
    ASSERT_EQ(Run("Squad_Destroy(SGroup_GetSpawnedSquadAt(both, 2))"), "");
    EXPECT_EQ(SimDebug::GetDebugEntity(), nullptr) << "the tagged entity is gone";
    // The tag is static and outlives the fixture, so it is cleared for the tests that follow.
    SimDebug::TagDebugEntity(nullptr);
}
}  // namespace

// The group and marker libraries: names (empty or too long is a script error), duplicates,
// members that left the world, indices, iteration, and markers by name and type.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"

namespace
{
class GroupMarkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(Player::Base_PlayerID)));
        for (int i = 0; i < 3; ++i)
        {
            m_world->CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
        }
        MarkerObj marker;
        marker.id = 7;
        marker.name = "gate";
        marker.type = "spawn";
        marker.position = Math::Vector3f{10.0f, 0.0f, 20.0f};
        marker.proximityRadius = 5.0f;
        ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(marker));
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name : {"modworld", "simgroup", "simmarker"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
    }
    void TearDown() override
    {
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    std::string Error(const char* text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text, false) ? std::string() : state.GetLastError();
    }

    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(GroupMarkerTest, GroupNamesMustBeGivenAndBounded)
{
    const std::string tooLong = "EGroup_Create('" + std::string(256, 'n') + "')";
    const std::string longest = "EGroup_Create('" + std::string(255, 'n') + "')";
    struct Case
    {
        std::string text;
        const char* error;  // "" when it runs
    };
    const Case cases[] = {
        {"EGroup_Create('')", "EGroup_Create: Invalid group name"},
        {"SGroup_Create('')", "SGroup_Create: Invalid group name"},
        {tooLong, "EGroup_Create: Invalid group name"},
        {longest, ""},
        {"EGroup_FromName('')", "EGroup_FromName: Invalid group name"},
        {"EGroup_FromName('none')", "EGroup_FromName: EGroup with name none does not exist"},
        {"SGroup_Exists('')", "SGroup_Exists: Invalid group name"},
        {"assert(not SGroup_Exists('none'))", ""},
    };
    for (const Case& c : cases)
    {
        const std::string error = Error(c.text.c_str());
        if (*c.error == 0)
        {
            EXPECT_EQ(error, "") << c.text;
        }
        else
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST_F(GroupMarkerTest, MembersThatLeftTheWorldDropOut)
{
    ASSERT_EQ(Error(R"(
        g = EGroup_Create('army')
        for i = 0, World_GetNumEntities() - 1 do EGroup_Add(g, World_GetEntity(i)) end
        EGroup_Add(g, World_GetEntity(0))
        assert(EGroup_Count(g) == 3)
        second = EGroup_GetSpawnedEntityAt(g, 2)
    )"),
              "");
    const size_t before = m_world->GetVesk()->GetLog().size();
    ASSERT_EQ(Error("again = EGroup_Create('army')"), "");
    EXPECT_EQ(m_world->GetVesk()->GetLog().size(), before + 1);
    EXPECT_NE(m_world->GetVesk()->GetLog().back().find("already exists"), std::string::npos);
    m_world->DeleteEntity(m_world->GetEntitiesInIdOrder()[0]->GetID());
    EXPECT_EQ(Error(R"(
        assert(EGroup_Count(g) == 2)
        assert(EGroup_GetSpawnedEntityAt(g, 1).id == second.id)
        local visited = 0
        assert(EGroup_ForEach(g, function(group, n, e) visited = n return n == 1 end))
        assert(visited == 1)
        assert(not EGroup_ForEach(g, function() return nil end))
        assert(EGroup_Compare(g, g) and not EGroup_Compare(g, again))
        assert(EGroup_GetName(g) == 'army' and EGroup_FromName('army').id == g.id)
    )"),
              "");
    EXPECT_NE(
        Error("EGroup_GetSpawnedEntityAt(g, 0)").find("Invalid Spawned EntityGroupObs index 0"),
        std::string::npos);
    EXPECT_NE(Error("EGroup_GetSpawnedEntityAt(g, 3)").find("index 3"), std::string::npos);
    // A destroyed group's handle is refused.
    ASSERT_EQ(Error("EGroup_Destroy(g)"), "");
    EXPECT_NE(Error("EGroup_Count(g)").find("type expected=EGroup*"), std::string::npos);
    EXPECT_NE(Error("SGroup_Count(again)").find("type expected=SGroup*"), std::string::npos);
}

TEST_F(GroupMarkerTest, MarkersByNameAndType)
{
    EXPECT_EQ(Error(R"(
        local m = Marker_FromName('gate', 'spawn')
        assert(Marker_FromName('gate', '').id == m.id)
        assert(Marker_GetName(m) == 'gate' and Marker_GetType(m) == 'spawn')
        assert(Marker_GetProximityType(m) == PT_Circle and Marker_GetProximityRadius(m) == 5)
        assert(Marker_GetPosition(m).z == 20)
        assert(Marker_InProximity(m, {x = 13, y = 100, z = 24}))
        assert(not Marker_InProximity(m, {x = 13, y = 0, z = 25}))
        assert(not Marker_Exists('gate', 'exit'))
    )"),
              "");
    EXPECT_NE(Error("Marker_FromName('gate', 'exit')")
                  .find("Marker type exit, with name gate does not exist"),
              std::string::npos);
    const std::string longName = "Marker_Exists('" + std::string(256, 'm') + "', '')";
    const std::string longType = "Marker_Exists('gate', '" + std::string(64, 't') + "')";
    for (const std::string& text : {std::string("Marker_Exists('', '')"), longName, longType})
    {
        EXPECT_NE(Error(text.c_str()).find("Invalid marker name"), std::string::npos) << text;
    }
}
}  // namespace

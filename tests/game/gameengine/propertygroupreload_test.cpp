// Reloading a blueprint while the game runs: the Lua function "reload_property_group" with
// its usage text, an entity's reload, and the refusal in a multiplayer match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gameengine/luagameengine.h"
#include "game/gameengine/propertygroupreload.h"
#include "game/gamemod/mod/modsetup.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
// The art name is the one thing that differs between two versions of the file, so reading it back
// tells which version is loaded.
std::string Unit(const char* art)
{
    return std::string("attrib 1\nentity_blueprint_ext = { art_name = \"") + art + "\" }\n";
}

class PropertyGroupReloadTest : public ::testing::Test
{
protected:
    PropertyGroupReloadTest()
    {
        // The result is kept so that the destructor unregisters the bag just when this fixture
        // registered it.
        m_registered = PBFRInternal::RegisterBag<EntityExtInfo>();
        fs::FilePath::AddAlias("ReloadTest", "folder", m_folder.Path(), 0);
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        manager.SetBasePath("ReloadTest:");
        manager.AddTypeMapping("EBPs\\", 0);
        // The file is written before LoadAll, which would otherwise find no unit to load.
        Write(Unit("old"));
        manager.LoadAll();
        m_group = manager.GetGroup("ebps\\unit");
        m_lua.SetOnPrint([this](const char* text) { printed.emplace_back(text); }, false);
        // Called for its effect alone: the library object has to exist before it can be registered
        // by its name.
        LuaGameEngine::Instance();
        m_lua.RegisterLibrary(LuaGameEngine::kName);
    }
    ~PropertyGroupReloadTest() override
    {
        // The match test installs a ModSetup from its own stack, so the global pointer must not be
        // left behind for the next test.
        ModSetup::SetInstance(nullptr);
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("ReloadTest");
        if (m_registered)
        {
            PBFRInternal::UnregisterBag<EntityExtInfo>();
        }
    }
    void Write(const std::string& text) { m_folder.Write("EBPs/unit.attr", text); }
    // The bag is looked up anew on each call, so a reload shows through the group pointer taken at
    // the start.
    std::string Art() const { return Require<EntityExtInfo>(*m_group)->artName; }

    testsupport::TempFolder m_folder;
    bool m_registered = false;
    const PropertyBagGroup* m_group = nullptr;
    Velloc m_lua{"reload test"};
    std::vector<std::string> printed;
};

TEST_F(PropertyGroupReloadTest, TheLuaFunctionReloadsTheLowerCaseNameOrPrintsItsUsage)
{
    ASSERT_NE(m_group, nullptr);
    struct Case
    {
        std::string call;
        bool usage;
    };
    // The four backslashes become one in the name, so "ebps\\" has 5 characters and with 251 more
    // reaches 256, which is too long. Lua turns the number 12 into a string; no such blueprint
    // exists, yet no usage is printed.
    const Case cases[] = {
        {"reload_property_group()", true},
        {"reload_property_group({})", true},
        {"reload_property_group('ebps\\\\" + std::string(251, 'x') + "')", true},  // 256
        {"reload_property_group(12)", false},  // a number is a name
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call.substr(0, 40));
        printed.clear();
        // Wrong arguments print the usage but do not raise an error, so the script itself succeeds
        // each time.
        ASSERT_TRUE(m_lua.RunString(c.call.c_str()));
        EXPECT_EQ(printed, c.usage ? std::vector<std::string>{PropertyGroupReload::kUsage}
                                   : std::vector<std::string>{});
    }
    Write(Unit("new"));
    printed.clear();
    ASSERT_TRUE(m_lua.RunString("reload_property_group('EBPs\\\\Unit')"));
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(Art(), "new");
}

TEST_F(PropertyGroupReloadTest, TheEngineLibraryBindsTheFunctionUntilItIsRemoved)
{
    bool bound = false;
    ASSERT_TRUE(m_lua.RunString("bound = type(reload_property_group) == 'function'"));
    ASSERT_TRUE(m_lua.GetBoolean("bound", bound));
    EXPECT_TRUE(bound);
    ASSERT_TRUE(m_lua.DeRegisterLibrary(LuaGameEngine::kName));
    // Removing the library sets its function back to nil rather than leaving one that does
    // nothing.
    ASSERT_TRUE(m_lua.RunString("bound = reload_property_group ~= nil"));
    ASSERT_TRUE(m_lua.GetBoolean("bound", bound));
    EXPECT_FALSE(bound);
}

TEST_F(PropertyGroupReloadTest, AReloadIsRefusedInAMultiplayerMatch)
{
    ModSetup setup;
    ModSetup::SetInstance(&setup);
    setup.SetMultiplayer(true);
    World world;
    Entity* entity = world.CreateEntity(m_group, Player::InvalidID, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(entity, nullptr);
    // The new text is on disk before the refused calls, so reading "old" afterwards proves that
    // none of them touched the group.
    Write(Unit("new"));
    {
        testsupport::TraceLines refused("GAME -- Blueprints are not reloaded in a multiplayer");
        ASSERT_TRUE(m_lua.RunString("reload_property_group('ebps\\\\unit')"));
        EXPECT_FALSE(PropertyGroupReload::ReloadEntity(world, *entity));
        EXPECT_EQ(PropertyGroupReload::ReloadGroup("ebps\\unit"), nullptr);
        // One line for each of the three ways in: the Lua function, the entity's reload and the
        // group's reload.
        EXPECT_EQ(refused.Count(), 3u);
        EXPECT_EQ(Art(), "old");
    }
    setup.SetMultiplayer(false);
    // The same call now succeeds with nothing changed but the multiplayer flag.
    EXPECT_TRUE(PropertyGroupReload::ReloadEntity(world, *entity));
    EXPECT_EQ(Art(), "new");
    // A reload replaces the contents and keeps the group object, so pointers held by entities stay
    // valid.
    EXPECT_EQ(entity->GetBlueprint(), m_group);
    // The world ends while the blueprints its entity points to still exist; the fixture destroys
    // their manager later.
    world.DestroyWorld();
}
}  // namespace

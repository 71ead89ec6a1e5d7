// The blueprint precache list read from a precache section's world data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/precachelist.h"
#include "support/tempfolder.h"

namespace
{
struct Folder
{
    uint32_t version = PrecacheList::kWorldDataVersion;
    bool visuals = false;
    std::vector<std::string> names;
    uint32_t count = 0xFFFFFFFF;  // the stored count; the name count when left alone
};

// A GEWD folder as a precache section holds it.
void WriteFolder(fs::RamStream& stream, const Folder& folder)
{
    stream.Open(256);
    fs::Chunky chunky(stream);
    chunky.WriteFolderChunk("GEWD", folder.version);
    if (folder.visuals)
    {
        chunky.WriteDataChunk("VIZ", 1);
        chunky.GetAdapter().WriteUInt32(7);
        chunky.PopChunk();
    }
    chunky.WriteDataChunk("EBPL", PrecacheList::kBlueprintListVersion);
    chunky.GetAdapter().WriteUInt32(
        folder.count != 0xFFFFFFFF ? folder.count : static_cast<uint32_t>(folder.names.size()));
    for (const std::string& name : folder.names)
    {
        chunky.GetAdapter().WriteString(std::string_view(name));
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

class PrecacheListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("Attrib/SBPs/rifleman.attr", "attrib 1\nother = {}\n");
        m_folder.Write("Attrib/SBPs/tank.attr", "attrib 1\nother = {}\n");
        ASSERT_TRUE(fs::FilePath::AddAlias("PCTest", "folder", m_folder.Path(), 0));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        manager.SetBasePath("PCTest:Attrib\\");
        manager.AddTypeMapping("SBPs\\", 1);
        manager.LoadAll();
        for (const std::string& error : manager.GetLoadErrors())
        {
            ADD_FAILURE() << error;
        }
        ASSERT_NE(manager.GetGroup("sbps\\rifleman"), nullptr);
    }
    void TearDown() override
    {
        PrecacheList::ClearPrecacheBlueprints();
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("PCTest");
    }

    testsupport::TempFolder m_folder;
};

TEST_F(PrecacheListTest, ReadsEachBlueprintOnceAndRefusesBadFolders)
{
    const std::vector<std::string> names = {"SBPs/Rifleman", "sbps/rifleman", "SBPS\\RIFLEMAN",
                                            "sbps/tank", "sbps/unknown"};
    const struct
    {
        Folder folder;
        size_t groups;
        bool read;
    } cases[] = {
        {{2001, false, names}, 2, true},  {{2001, true, names}, 2, true},
        {{2000, false, names}, 0, true},  // no blueprint list before 2001
        {{2002, false, names}, 0, false}, {{2001, false, names, 1000000}, 0, false},
        {{2001, false, {}}, 0, true},
    };
    for (const auto& c : cases)
    {
        // A previous list never survives a read.
        fs::RamStream first;
        WriteFolder(first, {2001, false, {"sbps/tank"}});
        first.Seek(0);
        fs::Chunky reader(first);
        PrecacheList::ReadPrecacheData(reader);
        ASSERT_EQ(PrecacheList::GetPrecacheBlueprints().size(), 1u);

        fs::RamStream stream;
        WriteFolder(stream, c.folder);
        stream.Seek(0);
        fs::Chunky chunky(stream);
        bool read = true;
        try
        {
            PrecacheList::ReadPrecacheData(chunky);
        }
        catch (const std::exception&)
        {
            read = false;
        }
        EXPECT_EQ(read, c.read) << c.folder.version << " " << c.folder.count;
        const std::vector<const PropertyBagGroup*>& groups = PrecacheList::GetPrecacheBlueprints();
        ASSERT_EQ(groups.size(), c.groups) << c.folder.version;
        if (c.groups == 2)
        {
            EXPECT_EQ(groups[0], PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifleman"));
            EXPECT_EQ(groups[1], PropertyBagGroupManager::Instance()->GetGroup("sbps\\tank"));
        }
    }
}
}  // namespace

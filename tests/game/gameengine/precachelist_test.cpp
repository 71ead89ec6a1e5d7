// The blueprint precache list read from a precache section's world data folder.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/precachelist.h"
#include "game/gameengine/worldmanager.h"
#include "game/viz/vizmanager.h"
#include "support/tempfolder.h"
#include "support/vizboxobject.h"

namespace
{
// The defaults describe a valid folder, so a case spells out just what it changes. Setting the
// count apart from the names lets a case claim 1000000 names while storing five.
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
    // The visual chunk stands before the blueprint list and holds a number but no names. The
    // reading test starts no visual manager, and the list behind the chunk must still be reached.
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
    // Chunks close from the inside out: the first pop ends EBPL, the second GEWD.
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
        // The alias has to exist before LoadAll, because the manager's base path is given through
        // it.
        ASSERT_TRUE(fs::FilePath::AddAlias("PCTest", "folder", m_folder.Path(), 0));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        manager.SetBasePath("PCTest:Attrib\\");
        manager.AddTypeMapping("SBPs\\", 1);
        manager.LoadAll();
        for (const std::string& error : manager.GetLoadErrors())
        {
            ADD_FAILURE() << error;
        }
        // Groups are found under lower-case names with backslashes, although the file was written
        // as SBPs/rifleman. Stopping here keeps the tests from comparing null groups.
        ASSERT_NE(manager.GetGroup("sbps\\rifleman"), nullptr);
    }
    void TearDown() override
    {
        // The precache list holds plain pointers to the manager's groups, so it is emptied before
        // the manager is destroyed.
        PrecacheList::ClearPrecacheBlueprints();
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("PCTest");
    }

    // As a member, the folder outlives TearDown, so its files are there until the alias to them
    // has been removed.
    testsupport::TempFolder m_folder;
};

TEST_F(PrecacheListTest, ReadsEveryKnownNameAndRefusesBadFolders)
{
    // Case and slash direction do not matter in a lookup, so the first three names give the
    // rifleman three times. With the tank that makes 4 entries; the unknown name is skipped
    // without an error.
    const std::vector<std::string> names = {"SBPs/Rifleman", "sbps/rifleman", "SBPS\\RIFLEMAN",
                                            "sbps/tank", "sbps/unknown"};
    // Version 2000 is read without an error but its names are ignored, while 2002 is newer than
    // the reader knows and is refused. A count of 1000000 with five names stored is refused too,
    // and a count of 0 is a valid empty list.
    const struct
    {
        Folder folder;
        size_t groups;
        bool read;
    } cases[] = {
        // The three spellings of the rifleman each find it.
        {{2001, false, names}, 4, true},  {{2001, true, names}, 4, true},
        {{2000, false, names}, 0, true},  // no blueprint list before 2001
        {{2002, false, names}, 0, false}, {{2001, false, names, 1000000}, 0, false},
        {{2001, false, {}}, 0, true},
    };
    for (const auto& c : cases)
    {
        // A previous list never survives a read.
        fs::RamStream first;
        // Each case starts from a list holding the tank. An expected size of 0 then proves that
        // the read emptied the list, also when it ended in an exception.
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
            // A refused folder is reported by an exception, since ReadPrecacheData is not checked
            // for a result.
            read = false;
        }
        EXPECT_EQ(read, c.read) << c.folder.version << " " << c.folder.count;
        const std::vector<const PropertyBagGroup*>& groups = PrecacheList::GetPrecacheBlueprints();
        ASSERT_EQ(groups.size(), c.groups) << c.folder.version;
        if (c.groups == 4)
        {
            const PropertyBagGroup* rifleman =
                PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifleman");
            const PropertyBagGroup* tank =
                PropertyBagGroupManager::Instance()->GetGroup("sbps\\tank");
            // The entries keep the order of the stored names, and repeated names are not merged
            // when reading.
            EXPECT_EQ(groups,
                      (std::vector<const PropertyBagGroup*>{rifleman, rifleman, rifleman, tank}));
        }
    }
}

// The names of an EBPL chunk as stored, in order.
std::vector<std::string> StoredNames(fs::Chunky& chunky)
{
    // The stream must stand right before the EBPL chunk. The layout is a count followed by that
    // many strings, and the chunk is closed again before returning.
    chunky.ReadDataChunk("EBPL", 1);
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    std::vector<std::string> names(count);
    for (std::string& name : names)
    {
        chunky.GetAdapter().ReadString(name);
    }
    chunky.PopChunk();
    return names;
}

TEST_F(PrecacheListTest, TheWorldsSectionNamesEachBlueprintOnceAndReadsBack)
{
    const PropertyBagGroupManager& manager = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* rifleman = manager.GetGroup("sbps\\rifleman");
    const PropertyBagGroup* tank = manager.GetGroup("sbps\\tank");
    // Names that differ only in case are two names when written.
    PropertyBagGroup upper("SBPS\\TANK", "x", 1, 9);
    const std::unique_ptr<EngineWorld> engine = WorldManager::CreateGameWorld();
    // The numbers 0, 3, 6 and 9 make four tanks and the other six make riflemen, so writing each
    // name once means dropping eight repeats.
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_NE(engine->GetWorld()->CreateEntity(i % 3 == 0 ? tank : rifleman, 0,
                                                   {static_cast<float>(i), 0.0f, 0.0f}),
                  nullptr);
    }
    // The round without the upper-case group has to come first, because its entity, once created,
    // stays in the world for the remaining rounds.
    for (const bool withUpper : {false, true})
    {
        if (withUpper)
        {
            ASSERT_NE(engine->GetWorld()->CreateEntity(&upper, 0, {}), nullptr);
        }
        for (const bool visuals : {false, true})
        {
            // The pointer is good until Viz::Manager::Shutdown, so the factory's precached names
            // are compared before that call.
            VizTest::BoxFactory* factory = nullptr;  // owned by the manager
            if (visuals)
            {
                ASSERT_TRUE(Viz::Manager::Initialize());
                factory = new VizTest::BoxFactory;
                Viz::Manager::Instance()->RegisterFactory(factory, "art");
                // The tree is created twice but is expected once in the names read back, which
                // also come sorted: rock before tree.
                for (const char* name : {"art\\tree", "art\\rock", "art\\tree"})
                {
                    ASSERT_NE(Viz::Manager::Instance()->CreateObject(name, nullptr, 0), nullptr);
                }
            }
            fs::RamStream stream;
            stream.Open(256);
            {
                // The writer has its own scope, so it is gone before the stream is rewound and
                // given to a second Chunky.
                fs::Chunky chunky(stream);
                WorldManager::WritePrecache(chunky, *engine);
            }

            // As stored: the visual chunk when there are visual blueprints, then each name once
            // in byte order.
            stream.Seek(0);
            {
                fs::Chunky chunky(stream);
                chunky.ReadFolderChunk("PRCH", 1);
                EXPECT_EQ(chunky.ReadFolderChunk("GEWD", 2001).GetVersion(), 2001u);
                fs::Chunky::ChunkHeader next;
                // Peeking does not consume the chunk, so it can then be skipped as a visual chunk
                // or read by StoredNames as the blueprint list.
                ASSERT_TRUE(chunky.PeekNextChunk(next));
                EXPECT_EQ(next.GetId() == fs::ChunkId("VIZ"), visuals);
                if (visuals)
                {
                    chunky.SkipNextChunk();
                }
                // In byte order 'S' (0x53) comes before 's' (0x73), so the upper-case tank is
                // stored first, ahead of both lower-case names.
                const std::vector<std::string> expected =
                    withUpper
                        ? std::vector<std::string>{"SBPS\\TANK", "sbps\\rifleman", "sbps\\tank"}
                        : std::vector<std::string>{"sbps\\rifleman", "sbps\\tank"};
                EXPECT_EQ(StoredNames(chunky), expected);
            }

            // Read back: one entry per name in the order of the names (the upper-case name
            // finds the tank once more), the visual names precached.
            stream.Seek(0);
            // The section is read while the visual manager of this round is still running, as the
            // visual names are passed to its factory.
            fs::Chunky chunky(stream);
            WorldManager::ReadPrecache(chunky);
            // Writing tells "SBPS\\TANK" and "sbps\\tank" apart but the lookup does not, so the
            // three stored names give tank, rifleman, tank.
            const std::vector<const PropertyBagGroup*> groups =
                withUpper ? std::vector<const PropertyBagGroup*>{tank, rifleman, tank}
                          : std::vector<const PropertyBagGroup*>{rifleman, tank};
            EXPECT_EQ(PrecacheList::GetPrecacheBlueprints(), groups);
            if (visuals)
            {
                const std::vector<std::string> precached = {"art\\rock", "art\\tree"};
                EXPECT_EQ(factory->precached, precached);
                // Shutting down inside the round lets the next one without visuals run with no
                // manager at all, as the first one did.
                Viz::Manager::Shutdown();
            }
        }
    }
}

TEST_F(PrecacheListTest, AMalformedVisualChunkRefusesTheSection)
{
    // One name is stored in each case. A count of 1 matches it, a count of 2 asks for a name past
    // the end of the chunk, and 0x40000000 asks for over a thousand million names. Version 2 is
    // refused although its count is right.
    const struct
    {
        uint32_t version;
        uint32_t count;
        bool read;
    } cases[] = {{1, 1, true}, {1, 2, false}, {1, 0x40000000, false}, {2, 1, false}};
    // No factory is registered here, so the valid case also shows that a name without a factory is
    // no reason to refuse the section.
    ASSERT_TRUE(Viz::Manager::Initialize());
    for (const auto& c : cases)
    {
        fs::RamStream stream;
        stream.Open(64);
        {
            fs::Chunky chunky(stream);
            // This folder has no EBPL chunk, and the first case still expects it to be read, so
            // the blueprint list may be absent.
            chunky.WriteFolderChunk("GEWD", 2001);
            chunky.WriteDataChunk("VIZ", c.version);
            chunky.GetAdapter().WriteUInt32(c.count);
            chunky.GetAdapter().WriteString(std::string_view("art\\tree"));
            chunky.PopChunk();
            chunky.PopChunk();
        }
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
        EXPECT_EQ(read, c.read) << c.version << " " << c.count;
    }
    Viz::Manager::Shutdown();
}
}  // namespace

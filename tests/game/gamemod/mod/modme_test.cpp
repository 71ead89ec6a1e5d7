// The mission editor's object and its material priorities, the media paths of campaign
// quests, and the blueprint database's section of the sync checksum.
#include <gtest/gtest.h>

#include <string>

#include "blueprintfolder.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/mediapaths.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modmaterialprioritizer.h"
#include "game/gamemod/mod/modme.h"

namespace
{
// The blueprints must be loaded before the mod object is attached, because its prioritizer looks
// priorities up in the loaded database.
TEST(ModME, AttachedOnlyOnRequestAndItsPrioritizerReadsTheMaterials)
{
    EXPECT_EQ(ModME::Instance(), nullptr);  // play never attaches one
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("Material/grass.attr", "material_bag = { priority = 40 }\n");
    blueprints.Write("Material/rock.attr", "material_bag = { priority = 255 }\n");
    blueprints.Write("Material/mud.attr", "material_bag = { }\n");
    ASSERT_TRUE(blueprints.Load());

    ASSERT_TRUE(AttachModME());
    ASSERT_NE(ModME::Instance(), nullptr);
    const ModME::MaterialPrioritizer& prioritizer = ModME::Instance()->GetMaterialPrioritizer();
    struct Case
    {
        const char* name;
        int priority;
    };
    // GRASS gives the 40 of grass, so the lookup ignores case. The three zeros come from different
    // paths: mud has a material_bag without a priority, lava has no blueprint, and the last name
    // is empty.
    const Case cases[] = {{"grass", 40}, {"GRASS", 40}, {"rock", 255},
                          {"mud", 0},    {"lava", 0},   {"", 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(prioritizer.GetPriority(c.name), c.priority) << c.name;
    }
    DetachModME();
    EXPECT_EQ(ModME::Instance(), nullptr);
    // Without a database every material counts 0.
    PropertyBagGroupManager::Destroy();
    EXPECT_EQ(ModMaterialPrioritizer().GetPriority("grass"), 0);
}

TEST(MediaPaths, ReadsTheVideoAndTheAudioListInOrder)
{
    Velloc config;
    // The path has 300 characters so that Load has to shorten it: the entry is kept and cut at
    // MediaPaths::kMaxPathLength, not dropped.
    const std::string longPath(300, 'a');
    ASSERT_TRUE(config.RunString(("video_file_path = 'Movies/intro.bik'\n"
                                  "audio_file_paths = { 'Audio/b.wav', 7, 'Audio/c.wav', "
                                  "extra = 'Audio/z.wav', '" +
                                  longPath + "' }\n")
                                     .c_str()));
    MediaPaths& paths = MediaPaths::Instance();
    paths.Load(config);
    EXPECT_EQ(paths.GetVideoPath(), "Movies/intro.bik");
    // The list has five entries. The 7 is skipped without leaving a gap, so 'Audio/c.wav' moves up
    // to index 1, and the named entry extra comes last although it is written before the long
    // path.
    ASSERT_EQ(paths.GetAudioPathCount(), 4u);  // the number is no path
    EXPECT_EQ(paths.GetAudioPath(0), "Audio/b.wav");
    EXPECT_EQ(paths.GetAudioPath(1), "Audio/c.wav");
    EXPECT_EQ(paths.GetAudioPath(2), std::string(MediaPaths::kMaxPathLength, 'a'));
    EXPECT_EQ(paths.GetAudioPath(3), "Audio/z.wav");  // names after numbers
    EXPECT_EQ(paths.GetAudioPath(4), "");
    // Load enters the audio table and has to leave it again; a depth other than 0 would make the
    // next reader of this config start inside that table.
    EXPECT_EQ(config.GetTableDepth(), 0u);

    // A table without the entries empties the record.
    Velloc empty;
    paths.Load(empty);
    EXPECT_EQ(paths.GetVideoPath(), "");
    EXPECT_EQ(paths.GetAudioPathCount(), 0u);
}

// The names of the keyed entries of a block, in order.
std::vector<std::string> EntryNames(const CRCBlock& block)
{
    std::vector<std::string> names;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        // Entries that are not keyed have no name to read, so the cast skips them instead of
        // failing.
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            names.emplace_back(keyed->GetName());
        }
    }
    return names;
}

TEST(BlueprintDatabaseSyncSection, HoldsTheDatabaseTokenAndFollowsItsContent)
{
    CRCBlock none;
    ModManagers::AddBlueprintDatabaseSyncSection(none);
    // No blueprint folder is loaded yet here, and the section still carries its token, so its list
    // of names is not empty even without content.
    EXPECT_EQ(EntryNames(none), std::vector<std::string>{"PropertyBagGroupManager"});

    testsupport::BlueprintFolder blueprints;
    blueprints.Write("Material/grass.attr", "material_bag = { priority = 40 }\n");
    ASSERT_TRUE(blueprints.Load());
    CRCBlock first;
    ModManagers::AddBlueprintDatabaseSyncSection(first);
    const std::vector<std::string> names = EntryNames(first);
    ASSERT_GT(names.size(), 1u);
    EXPECT_EQ(names.front(), "PropertyBagGroupManager");

    // The path and the group stay the same and 40 becomes 41, so the checksums can differ only if
    // the values are part of the section.
    blueprints.Write("Material/grass.attr", "material_bag = { priority = 41 }\n");
    ASSERT_TRUE(blueprints.Load());
    CRCBlock changed;
    ModManagers::AddBlueprintDatabaseSyncSection(changed);
    EXPECT_NE(changed.GetCRCValue(), first.GetCRCValue());
}
}  // namespace

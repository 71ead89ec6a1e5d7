// The mod manager: module files listed from the working folder, and a mod's data mounted by
// loading mode and section order, all or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/archivepacker.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/loadingmode.h"
#include "game/gamemod/mod/modmanager.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TempFolder;
using testsupport::TraceLines;

// Holds the four global fields that the valid modules in these tests share. It ends in a newline,
// so a test can append a section header such as [data:common] directly and it still starts its own
// line.
constexpr const char* kGlobal =
    "[global]\nUIName = Test\nName = TestMod\nDescription = a test\nModVersion = 2.5\n";

// Runs each test with a fresh temporary folder as the process's working folder, so the relative
// names in a module file refer to files the test wrote.
class ModManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
    }
    void TearDown() override
    {
        // The loading mode outlives a single manager, so it is put back here; otherwise a test
        // that ends in folders-only mode would change what the next one mounts.
        Plat::SetLoadingMode(Plat::kLoadingModeArchivesAndFolders);
        // The working folder must move away before m_folder is destroyed, which happens after
        // TearDown; Windows does not remove a folder that is a process's current one.
        std::filesystem::current_path(m_previous);
    }

    // An archive at the path of one file "<file>" holding the text.
    void WriteArchive(const std::string& path, const std::string& file, const std::string& text)
    {
        // The loose source sits under "packed/", so "arc.sga" is packed from the folder
        // packed/arc.sga and the archive's own path stays free for the file.
        const std::string source = "packed/" + path;
        m_folder.Write(source + "/" + file, text);
        // Needed for nested paths such as GameAssets/Mods/b.sga; for a plain name the parent is
        // the temporary folder, which already exists.
        std::filesystem::create_directories(
            std::filesystem::path(m_folder.File(path)).parent_path());
        ASSERT_TRUE(fs::ArchivePacker::PackFolder(m_folder.File(source), m_folder.File(path)));
    }

    // The text of an aliased file; "" when no source has it.
    static std::string Read(const std::string& path)
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
        std::vector<uint8_t> bytes;
        // A failed open and a failed read both give "", as would an empty file, so the tests store
        // non-empty text in each file they read back.
        if (!stream || !stream.ReadRemaining(bytes))
        {
            return {};
        }
        return std::string(bytes.begin(), bytes.end());
    }

    TempFolder m_folder;
    std::filesystem::path m_previous;
};

TEST_F(ModManagerTest, ListsValidModuleFilesOnly)
{
    {
        TraceLines traces("MOD -- ");
        ModManager manager("english");
        EXPECT_TRUE(manager.GetMods().empty());
        EXPECT_EQ(traces.Count("MOD -- No module files found."), 1u);
        EXPECT_EQ(traces.Count("MOD -- Current directory: " + m_folder.Path()), 1u);
    }
    m_folder.Write("good.module", kGlobal);
    // ModVersion is the one field missing compared with kGlobal, which is enough to keep "Other"
    // off the list.
    m_folder.Write("noversion.module", "[global]\nUIName = $1\nName = Other\nDescription = d\n");
    m_folder.Write("broken.module", "[global\n");
    // The content is valid, so only the file name can keep this one out.
    m_folder.Write("notes.txt", kGlobal);
    TraceLines traces("MOD -- (mod manager) ");
    ModManager manager("english");
    // Stops the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(manager.GetMods().size(), 1u);
    const ModInfo& mod = manager.GetMods()[0];
    EXPECT_EQ(mod.name, "TestMod");
    EXPECT_EQ(mod.version, "2.5");
    EXPECT_EQ(mod.uiName.GetText(), u"Test");
    // The lookup ignores case, and it returns the address of the list's own element.
    EXPECT_EQ(manager.FindMod("testmod"), &mod);
    EXPECT_EQ(traces.Count("Failed to read field from MOD definition file 'noversion.module'"), 1u);
    EXPECT_EQ(traces.Count("Could not parse MOD Definition File 'broken.module'"), 1u);
    // An unknown mod fails without setting the mount failure text, unlike an archive that does not
    // load.
    EXPECT_FALSE(manager.InitializeMod("Other"));
    EXPECT_TRUE(manager.GetMountFailure().empty());
}

// A module with an archive and a folder in one section: the loading mode chooses which mount.
TEST_F(ModManagerTest, LoadingModeChoosesArchivesAndFolders)
{
    WriteArchive("arc.sga", "fromarchive.txt", "a");
    m_folder.Write("loose/fromfolder.txt", "f");
    m_folder.Write("mod.module", std::string(kGlobal) +
                                     "[data:common]\narchive.01 = arc.sga\nfolder.01 = loose\n");
    struct Case
    {
        int mode;
        bool archive;
        bool folder;
    };
    const Case cases[] = {
        {Plat::kLoadingModeArchivesAndFolders, true, true},
        {Plat::kLoadingModeArchivesOnly, true, false},
        {Plat::kLoadingModeFoldersOnly, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(Plat::SetLoadingMode(c.mode));
        ModManager manager("english");
        ASSERT_TRUE(manager.InitializeMod("TestMod"));
        // Each source holds a differently named file, so each read reports on one source alone:
        // archives-only mode gives "a" here and "" for the folder's file.
        EXPECT_EQ(Read("data:fromarchive.txt"), c.archive ? "a" : "");
        EXPECT_EQ(Read("data:fromfolder.txt"), c.folder ? "f" : "");
        // Shutdown must unmount everything, or the next round could read a file left from the
        // previous mode.
        manager.Shutdown();
        EXPECT_EQ(manager.GetCurrentMod(), nullptr);
        EXPECT_EQ(Read("data:fromarchive.txt"), "");
        EXPECT_EQ(Read("data:fromfolder.txt"), "");
    }
    EXPECT_FALSE(Plat::SetLoadingMode(3));
}

// The locale's section wins over "common"; an alias without the locale's section, or without
// any, is no error; the mod archives of GameAssets\Mods mount in name order.
TEST_F(ModManagerTest, LocaleBeforeCommonAndModArchivesInNameOrder)
{
    WriteArchive("loc.sga", "both.txt", "locale archive");
    WriteArchive("com.sga", "both.txt", "common archive");
    m_folder.Write("loc/same.txt", "locale folder");
    m_folder.Write("com/same.txt", "common folder");
    m_folder.Write("snd/voice.txt", "common sound");
    // Written b first, then a, so creation order differs from the name order expected below.
    WriteArchive("GameAssets/Mods/b.sga", "mods.txt", "b");
    WriteArchive("GameAssets/Mods/a.sga", "mods.txt", "a");
    // The common section stands before the english one, so a locale win cannot come from the order
    // in the file. No section names a.sga or b.sga, yet their file is read through "data".
    m_folder.Write("mod.module", std::string(kGlobal) +
                                     "[data:common]\narchive.01 = com.sga\nfolder.01 = com\n"
                                     "[data:english]\narchive.01 = loc.sga\nfolder.01 = loc\n"
                                     "[sound:common]\nfolder.01 = snd\n");
    ModManager manager("english");
    ASSERT_TRUE(manager.InitializeMod("TestMod"));
    ASSERT_NE(manager.GetCurrentMod(), nullptr);
    EXPECT_EQ(Read("data:both.txt"), "locale archive");
    EXPECT_EQ(Read("data:same.txt"), "locale folder");
    EXPECT_EQ(Read("sound:voice.txt"), "common sound");
    EXPECT_EQ(Read("data:mods.txt"), "a");
    // The pattern differs in case from the names on disk and still matches; the result is bare
    // file names without the folder, in name order.
    EXPECT_EQ(ModManager::ListFiles("gameassets/mods/*.SGA"),
              (std::vector<std::string>{"a.sga", "b.sga"}));
}

// A listed archive that does not load fails the mod with its text and unmounts what the mod
// had mounted before it.
TEST_F(ModManagerTest, ArchiveThatDoesNotLoadLeavesNothingMounted)
{
    m_folder.Write("first/early.txt", "e");
    m_folder.Write("notazip.sga", "text, no archive");
    // The first case names an archive that does not exist, beside a folder in the same section.
    // The second names a file that exists but is no archive, under another alias, so the cleanup
    // has to reach across aliases.
    const std::string cases[] = {
        "[data:common]\nfolder.01 = first\narchive.01 = missing.sga\n",
        "[data:common]\nfolder.01 = first\n[sound:english]\narchive.01 = notazip.sga\n",
    };
    for (const std::string& sections : cases)
    {
        SCOPED_TRACE(sections);
        // Overwrites the same module file each round, so there is a single TestMod to find.
        m_folder.Write("mod.module", kGlobal + sections);
        // Both captures start before the manager exists. One counts the general failure text, the
        // other the line about the archive, and each must appear exactly once.
        TraceLines failure(ModManager::kMountFailureText);
        TraceLines archive("MOD MANAGER -- '");
        ModManager manager("english");
        EXPECT_FALSE(manager.InitializeMod("TestMod"));
        EXPECT_EQ(manager.GetMountFailure(), ModManager::kMountFailureText);
        EXPECT_EQ(failure.Count(), 1u);
        EXPECT_EQ(archive.Count("': Unable to mount archive '"), 1u);
        EXPECT_EQ(manager.GetCurrentMod(), nullptr);
        // first/early.txt is still on disk, so "e" here would mean the folder had stayed mounted
        // after the failure.
        EXPECT_EQ(Read("data:early.txt"), "");
    }
}
}  // namespace

/*
 * Checks how alias paths such as "data:art/logo.dds" are mapped to host folders for reading,
 * writing, searching and removing. Each test puts files into a fresh temporary folder, registers
 * parts of it as sources of an alias with priorities, and then works through alias paths. Reads
 * fall through the sources from the highest priority down, while new files go to the leading one.
 * The aliases are shared by the whole process, so they must be cleared between tests. Names match
 * without regard to case, which the tests check against the real spelling on disk.
 */
#include "engine/filesystem/filepath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/filepathhdraw.h"
#include "engine/filesystem/testfolder.h"

namespace
{
using fs::ByteStream;
using fs::FilePath;

// Returned when a path does not open, so that a failed open differs from an empty file.
constexpr const char* kMissing = "<missing>";

class FilePathTest : public ::testing::Test
{
protected:
    // Aliases are static state. Left in place, they would lead the next test into a folder that
    // belongs to this one.
    void TearDown() override { FilePath::RemoveAllAliases(); }

    static std::string Read(const std::string& path)
    {
        fs::ByteStreamProxy stream = FilePath::OpenStream(path, ByteStream::ModeRead);
        return stream ? fstest::ReadAll(stream) : kMissing;
    }

    static bool Write(const std::string& path, const std::string& content)
    {
        fs::ByteStreamProxy stream = FilePath::OpenStream(path, ByteStream::ModeWrite);
        // Succeeds only if the stream opened and took every byte; a short write counts as failure.
        return stream && stream.Write(content.data(), content.size()) == content.size();
    }

    fstest::TestFolder folder_;
};

TEST_F(FilePathTest, ResolvesAliasesWithoutRegardToCaseOrSeparatorByPriority)
{
    fstest::WriteHostFile(folder_ / "low/Art/Logo.DDS", "low-logo");
    fstest::WriteHostFile(folder_ / "low/Art/Shared.txt", "low-shared");
    fstest::WriteHostFile(folder_ / "low/only_low.txt", "low-only");
    fstest::WriteHostFile(folder_ / "high/art/shared.txt", "high-shared");
    fstest::WriteHostFile(folder_ / "same/art/shared.txt", "same-shared");
    ASSERT_TRUE(FilePath::AddAlias("DATA", "low", folder_ / "low", 100));
    ASSERT_TRUE(FilePath::AddAlias("data", "high", folder_ / "high", 200));
    // Equal priority: the source added first keeps the lead.
    ASSERT_TRUE(FilePath::AddAlias("Data", "same", folder_ / "same", 200));
    // Source names are compared without case too, so "HIGH" collides with "high" under the same
    // alias. The next two calls are refused for a space in the alias and for an empty folder.
    EXPECT_FALSE(FilePath::AddAlias("data", "HIGH", folder_ / "other", 300)) << "name taken";
    EXPECT_FALSE(FilePath::AddAlias("da ta", "x", folder_ / "low", 1));
    EXPECT_FALSE(FilePath::AddAlias("data", "x", "", 1));

    // "shared.txt" exists in all three sources and comes from "high". "only_low.txt" exists only
    // in the source of priority 100, so the lookup must go on past the two leading ones.
    const struct
    {
        const char* path;
        const char* content;
    } cases[] = {
        {"DATA:Art/Logo.DDS", "low-logo"},
        {"data:art\\logo.dds", "low-logo"},
        {"Data:ART/LOGO.dds", "low-logo"},
        {"data:art//./logo.dds", "low-logo"},
        {"data:art/shared.txt", "high-shared"},
        {"DATA:Art\\Shared.TXT", "high-shared"},
        {"data:only_low.txt", "low-only"},
        {"data:missing.txt", kMissing},
        {"data:art", kMissing},  // a folder
        {"nope:art/logo.dds", kMissing},
        {"art/logo.dds", kMissing},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Read(c.path), c.content) << c.path;
    }

    EXPECT_EQ(FilePath::GetFileType("DATA:ART"), fs::FileTypeFolder);
    // An alias with nothing after the colon stands for its root folder.
    EXPECT_EQ(FilePath::GetFileType("data:"), fs::FileTypeFolder);
    EXPECT_EQ(FilePath::GetFileType("data:art/LOGO.dds"), fs::FileTypeFile);
    EXPECT_EQ(FilePath::GetFileType("data:art/nothing"), fs::FileTypeNone);

    // Removing the leading source lets the next one through.
    EXPECT_TRUE(FilePath::RemoveAlias("DATA", "High"));
    // "same" at 200 now leads "low" at 100, although "low" was added first.
    EXPECT_EQ(Read("data:art/shared.txt"), "same-shared");
    // Without a source name, every source of the alias goes, and the alias with them.
    EXPECT_TRUE(FilePath::RemoveAlias("data"));
    EXPECT_FALSE(FilePath::IsAliasDefined("DATA"));
    EXPECT_EQ(Read("data:art/logo.dds"), kMissing);
}

// Each operation is tried on each bad path, because a check made only when reading would still let
// a write or a removal reach outside the root.
TEST_F(FilePathTest, RefusesPathsThatLeaveTheirRoot)
{
    fstest::WriteHostFile(folder_ / "outside.txt", "outside");
    fstest::WriteHostFile(folder_ / "root/art/inside.txt", "inside");
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", folder_ / "root", 100));
    const std::string outside = folder_ / "outside.txt";

    // ".." is refused outright: "data:art\\..\\inside.txt" would stay within the root and is still
    // rejected. The string with a null character needs its length of 38 given, as it would
    // otherwise end at the null and become the valid "data:art/inside.txt".
    const std::string cases[] = {
        "data:../outside.txt",
        "data:art/../../outside.txt",
        "data:art\\..\\inside.txt",
        "data:..",
        "data:/" + outside,
        "data:\\outside.txt",
        "data:C:\\outside.txt",
        "data:art/x:y",
        std::string("data:art/inside.txt\0/../../outside.txt", 38),
        "da/ta:outside.txt",
        outside,
    };
    for (const std::string& path : cases)
    {
        EXPECT_EQ(Read(path), kMissing) << path;
        EXPECT_FALSE(Write(path, "overwritten")) << path;
        EXPECT_FALSE(FilePath::OpenStream(path, ByteStream::ModeReadWrite)) << path;
        EXPECT_EQ(FilePath::GetFileType(path), fs::FileTypeNone) << path;
        EXPECT_FALSE(FilePath::RemoveFile(path)) << path;
        std::string converted = path;
        // Write mode is used because it also accepts files that do not exist yet, so a refusal
        // here is about the path itself.
        EXPECT_FALSE(FilePath::ConvertFromAlias(converted, ByteStream::ModeWrite)) << path;
        EXPECT_EQ(FilePath::FindFiles(path + "/*", true).GetCount(), 0u) << path;
    }
    EXPECT_EQ(FilePath::FindFiles("data:art/../../*.txt", false).GetCount(), 0u);
    // A wildcard is accepted only in the last part; in a folder part it finds nothing, although
    // "art/inside.txt" would fit.
    EXPECT_EQ(FilePath::FindFiles("data:a*/*.txt", false).GetCount(), 0u);
    // After all the attempted writes and removals, the outside file must be intact. The line after
    // it shows that the alias itself worked, so the refusals were not caused by a broken setup.
    EXPECT_EQ(fstest::ReadHostFile(outside), "outside");
    EXPECT_EQ(Read("data:art/inside.txt"), "inside");
}

TEST_F(FilePathTest, WritesGoToTheLeadingFolderAndReadBack)
{
    fstest::WriteHostFile(folder_ / "old/Temp.REC", "old replay");
    ASSERT_TRUE(FilePath::AddAlias("playback", "old", folder_ / "old", 100));
    // The mixed separators and the trailing backslash in the folder must be accepted as well.
    ASSERT_TRUE(FilePath::AddAlias("PLAYBACK", "hd", folder_ / "user/Playback\\", 200));
    ASSERT_TRUE(FilePath::AddAlias("settings", "hd", folder_ / "user/Settings", 100));

    // The leading folder does not exist yet: the write creates it.
    ASSERT_TRUE(Write("playback:temp.rec", "new replay"));
    EXPECT_EQ(fstest::ReadHostFile(folder_ / "user/Playback/temp.rec"), "new replay");
    // The same name in the lower source is neither changed nor replaced; it is only hidden.
    EXPECT_EQ(fstest::ReadHostFile(folder_ / "old/Temp.REC"), "old replay");
    EXPECT_EQ(Read("Playback:TEMP.rec"), "new replay");

    // Writing under another spelling replaces the file that is there.
    ASSERT_TRUE(Write("playback:TEMP.REC", "second"));
    EXPECT_EQ(Read("playback:temp.rec"), "second");
    // Lists the real folder, since reading back through the alias would not reveal a second file
    // that differs only in case.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "user/Playback"))
    {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"temp.rec"});

    // Missing folders below the root are made; existing ones keep their spelling.
    ASSERT_TRUE(Write("settings:Stats\\Campaign/progress.lua", "progress = 1"));
    // "STATS" must find the existing "Stats". A second folder would leave the host path checked
    // below without a file.
    ASSERT_TRUE(Write("settings:STATS/Campaign/Other.lua", "other = 2"));
    EXPECT_EQ(fstest::ReadHostFile(folder_ / "user/Settings/Stats/Campaign/Other.lua"),
              "other = 2");

    // An update changes the file in place.
    {
        fs::ByteStreamProxy stream =
            FilePath::OpenStream("settings:stats/campaign/PROGRESS.lua", ByteStream::ModeReadWrite);
        ASSERT_TRUE(stream);
        // "progress = " is 11 characters long, so offset 11 is the "1" that becomes "7". The
        // surrounding block destroys the stream before the file is read again.
        ASSERT_TRUE(stream.Seek(11));
        ASSERT_EQ(stream.Write("7", 1), 1u);
    }
    EXPECT_EQ(Read("settings:Stats/Campaign/progress.lua"), "progress = 7");
    // Update mode never creates a file, unlike write mode. The next two are refused for having no
    // file name and for having no mode.
    EXPECT_FALSE(FilePath::OpenStream("settings:absent.lua", ByteStream::ModeReadWrite));
    EXPECT_FALSE(FilePath::OpenStream("settings:", ByteStream::ModeWrite));
    EXPECT_FALSE(FilePath::OpenStream("settings:x.lua", 0));

    std::string hostPath = "settings:stats/campaign/other.lua";
    ASSERT_TRUE(FilePath::ConvertFromAlias(hostPath));
    // The converted path must carry the spelling on disk, "Stats/Campaign/Other.lua", or it would
    // not open on a case-sensitive file system.
    EXPECT_EQ(fstest::ReadHostFile(hostPath), "other = 2");
    ASSERT_TRUE(FilePath::ConvertToAlias(hostPath));
    EXPECT_TRUE(FilePath::ArePathsEqual(hostPath, "settings:Stats\\Campaign\\Other.lua"));
    std::string newPath = "playback:new/a.rec";
    // For a file that does not exist yet, write mode answers where it would go: the leading
    // source, with the spelling given.
    ASSERT_TRUE(FilePath::ConvertFromAlias(newPath, ByteStream::ModeWrite));
    EXPECT_EQ(newPath, folder_ / "user/Playback/new/a.rec");

    // A removal takes only the leading source's file. The second call therefore reaches the old
    // replay, and the third finds nothing left.
    EXPECT_TRUE(FilePath::RemoveFile("playback:Temp.Rec"));
    EXPECT_EQ(Read("playback:temp.rec"), "old replay") << "the next source shows through";
    EXPECT_TRUE(FilePath::RemoveFile("playback:temp.rec"));
    EXPECT_FALSE(FilePath::RemoveFile("playback:temp.rec"));
    EXPECT_FALSE(FilePath::RemoveFile("settings:stats")) << "a folder is no file";
    EXPECT_EQ(FilePath::GetFileType("playback:temp.rec"), fs::FileTypeNone);
}

// "extra/A.LUA" is left out of the results because "main/a.lua" leads it under the same name.
TEST_F(FilePathTest, FindFilesListsEachFileOnceSortedWithoutRegardToCase)
{
    for (const char* name : {"b.LUA", "a.lua", "C.Lua", "d.txt", "noext", "Sub0.lua", "Sub/e.lua",
                             "Sub/deeper/f.LUA", "Sub/deeper/g.txt"})
    {
        fstest::WriteHostFile(folder_ / (std::string("main/") + name), name);
    }
    fstest::WriteHostFile(folder_ / "extra/A.LUA", "extra a");
    fstest::WriteHostFile(folder_ / "extra/h.lua", "extra h");
    ASSERT_TRUE(FilePath::AddAlias("data", "main", folder_ / "main", 200));
    ASSERT_TRUE(FilePath::AddAlias("data", "extra", folder_ / "extra", 100));

    const auto paths = [](const std::string& pattern, bool recursive)
    { return FilePath::FindFiles(pattern, recursive).GetFullPaths(); };
    using Paths = std::vector<std::string>;
    EXPECT_EQ(paths("data:*.lua", false),
              (Paths{"data:a.lua", "data:b.LUA", "data:C.Lua", "data:h.lua", "data:Sub0.lua"}));
    // The alias keeps the pattern's spelling and the rest keeps the disk's. "Sub0.lua" comes
    // before the files in "Sub" because "0" sorts before the backslash.
    EXPECT_EQ(paths("DATA:*.LUA", true),
              (Paths{"DATA:a.lua", "DATA:b.LUA", "DATA:C.Lua", "DATA:h.lua", "DATA:Sub0.lua",
                     "DATA:Sub\\deeper\\f.LUA", "DATA:Sub\\e.lua"}));
    EXPECT_EQ(paths("data:sub\\*.*", false), (Paths{"data:Sub\\e.lua"}));
    EXPECT_EQ(paths("data:SUB/DEEPER/", false),
              (Paths{"data:Sub\\deeper\\f.LUA", "data:Sub\\deeper\\g.txt"}));
    // Six files lie directly in "main" and two in "extra", and "A.LUA" is hidden: 6 + 2 - 1 = 7.
    EXPECT_EQ(paths("data:*.*", false).size(), 7u) << "names without a dot count too";
    EXPECT_EQ(paths("data:?.txt", false), (Paths{"data:d.txt"}));
    // The pattern must match the whole name, so "*.lu" does not find "a.lua".
    EXPECT_EQ(paths("data:*.lu", false), Paths{});
    EXPECT_EQ(paths("data:missing/*.lua", true), Paths{});

    // Every path found opens, and gives the leading source's file.
    const FilePath::FileSet set = FilePath::FindFiles("data:a.*", false);
    ASSERT_EQ(set.GetCount(), 1u);
    EXPECT_EQ(Read(set.GetFullPathAt(0)), "a.lua");
    // An index past the end gives an empty string.
    EXPECT_EQ(set.GetFullPathAt(1), "");
}

// Files of one source whose names differ only in case are listed once (the first in byte
// order) and the others given as clashes; a later source's spellings of a name an earlier
// source holds are hidden, and clash with nothing.
TEST_F(FilePathTest, FindFilesGivesNamesThatDifferOnlyInCaseAsClashes)
{
    // "main/a.lua" and "main/A.lua" must become two files, so this test needs a case-sensitive
    // file system.
    for (const char* name :
         {"main/a.lua", "main/A.lua", "main/c.lua", "extra/C.lua", "extra/c.LUA", "extra/d.lua"})
    {
        fstest::WriteHostFile(folder_ / name, name);
    }
    ASSERT_TRUE(FilePath::AddAlias("data", "main", folder_ / "main", 200));
    ASSERT_TRUE(FilePath::AddAlias("data", "extra", folder_ / "extra", 100));
    const FilePath::FileSet set = FilePath::FindFiles("data:*.lua", false);
    using Paths = std::vector<std::string>;
    // "A" comes before "a" in byte order, so "A.lua" is listed and "a.lua" is the clash. Both
    // spellings of "c.lua" in "extra" are hidden by "main/c.lua" and are not reported.
    EXPECT_EQ(set.GetFullPaths(), (Paths{"data:A.lua", "data:c.lua", "data:d.lua"}));
    EXPECT_EQ(set.GetCaseClashes(), (Paths{"data:a.lua"}));
}

TEST_F(FilePathTest, RawFilesBypassAliases)
{
    fstest::WriteHostFile(folder_ / "Scripts/Init.lua", "init");
    // A host path is matched without regard to case or separator too, though no alias is
    // registered here.
    fs::ByteStreamProxy stream =
        fs::FilePathHDRaw::UnaliasedFileOpen(folder_ / "scripts\\init.LUA", ByteStream::ModeRead);
    ASSERT_TRUE(stream);
    EXPECT_EQ(fstest::ReadAll(stream), "init");
    int64_t seconds = 0;
    EXPECT_TRUE(fs::FilePathHDRaw::UnaliasedFileTime(folder_ / "scripts/init.lua", seconds));
    EXPECT_GT(seconds, 0);
    EXPECT_FALSE(fs::FilePathHDRaw::UnaliasedFileTime(folder_ / "scripts", seconds));
    EXPECT_FALSE(fs::FilePathHDRaw::UnaliasedFileOpen(folder_ / "none.lua", ByteStream::ModeRead));
}
}  // namespace

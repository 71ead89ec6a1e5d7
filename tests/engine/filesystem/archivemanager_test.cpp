/*
 * Tests how zip archives and host folders are served together under an alias such as "data:". The
 * tests build small zips with libzip, or with ArchivePacker, mount them through ArchiveManager and
 * read them back through FilePath, the same way for both kinds of source. Priorities decide which
 * source answers when several hold the same name. Mounts and aliases are static state shared by
 * the tests, so the fixture clears them after each one. ZipArchive is also opened directly where a
 * test needs its error text, file count or size bound.
 */
#include "engine/filesystem/archivemanager.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/archivepacker.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/testfolder.h"
#include "engine/filesystem/ziparchive.h"

namespace
{
using fs::ArchiveManager;
using fs::ByteStream;
using fs::FilePath;

// Returned by Read in place of content when no stream opens, so a failed open differs from an
// entry with no bytes.
constexpr const char* kMissing = "<missing>";

// One entry for MakeZip to write; content is ignored when the name ends in '/'.
struct ZipEntry
{
    std::string name;
    std::string content;
    // Set where a test must find the content as plain bytes inside the zip file.
    bool stored = false;  // no compression
};

// Writes a zip with libzip; names ending in '/' become folder entries.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry& entry : entries)
    {
        if (!entry.name.empty() && entry.name.back() == '/')
        {
            ASSERT_GE(zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The final 0 leaves the buffer owned by the caller. libzip reads it only in zip_close, so
        // entries must stay alive and unchanged until then.
        zip_source_t* source =
            zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name;
        if (entry.stored)
        {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    // The archive is written to disk here; until this call the additions are only pending.
    ASSERT_EQ(zip_close(archive), 0);
}

// Gives names in the order of the zip's directory, without sorting, so a test can check the order
// the packer wrote. A zip that cannot be opened gives an empty list.
std::vector<std::string> ZipNamesInOrder(const std::string& path)
{
    std::vector<std::string> names;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
    {
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
    {
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    }
    // Closes without writing anything back, which is enough after a read.
    zip_discard(archive);
    return names;
}

class ArchiveManagerTest : public ::testing::Test
{
protected:
    // Archives are dropped first, then any aliases left, including those a test added through
    // FilePath itself. Without this the next test would start with old mounts.
    void TearDown() override
    {
        ArchiveManager::Shutdown();
        FilePath::RemoveAllAliases();
    }

    static std::string Read(const std::string& path)
    {
        fs::ByteStreamProxy stream = FilePath::OpenStream(path, ByteStream::ModeRead);
        return stream ? fstest::ReadAll(stream) : kMissing;
    }

    // True only when the stream opened and took every byte; a short write counts as failure.
    static bool Write(const std::string& path, const std::string& content)
    {
        fs::ByteStreamProxy stream = FilePath::OpenStream(path, ByteStream::ModeWrite);
        return stream && stream.Write(content.data(), content.size()) == content.size();
    }

    fstest::TestFolder folder_;
};

TEST_F(ArchiveManagerTest, ReadsEntriesOfAZipWithoutRegardToCaseOrSeparator)
{
    const std::string zipPath = folder_ / "data.sga";
    // Seven entries leave three files. "SHARED.TXT" repeats "shared.txt" once case is ignored,
    // "../evil.txt" and "/abs.txt" are left out because they point outside the root, and "Empty/"
    // is a folder.
    MakeZip(zipPath, {{"Art/Logo.dds", "zip-logo"},
                      {"art\\Units\\Marine.txt", "zip-marine"},
                      {"shared.txt", "zip-shared"},
                      {"SHARED.TXT", "duplicate"},
                      {"../evil.txt", "evil"},
                      {"/abs.txt", "absolute"},
                      {"Empty/", ""}});

    std::string error;
    const std::unique_ptr<fs::ZipArchive> archive = fs::ZipArchive::Open(zipPath, &error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(archive->GetFileCount(), 3u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archive->ReadEntry("ART\\logo.DDS", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "zip-logo");
    // No entry names this folder; it follows from the path of Marine.txt, whose backslashes count
    // as separators.
    EXPECT_EQ(archive->GetEntryType("art/units"), fs::FileTypeFolder);
    EXPECT_EQ(archive->GetEntryType("EMPTY"), fs::FileTypeFolder);
    EXPECT_EQ(archive->GetEntryType("evil.txt"), fs::FileTypeNone);
    // The entry is not reachable under its raw name either, so leaving it out is not just a matter
    // of listing.
    EXPECT_FALSE(archive->ReadEntry("../evil.txt", bytes));

    ASSERT_NE(ArchiveManager::MountArchive("data", zipPath, 500),
              ArchiveManager::kInvalidArchiveId);
    EXPECT_EQ(Read("DATA:art/LOGO.dds"), "zip-logo");
    EXPECT_EQ(Read("data:ART/units/marine.TXT"), "zip-marine");
    EXPECT_EQ(Read("data:art\\units\\marine.txt"), "zip-marine");
    EXPECT_EQ(Read("data:Shared.txt"), "zip-shared") << "the first of two spellings is kept";
    // A folder exists at this path, but only files open as streams.
    EXPECT_EQ(Read("data:art"), kMissing);
    EXPECT_EQ(FilePath::GetFileType("data:empty"), fs::FileTypeFolder);
    // Results keep the spelling stored in the zip while separators become backslashes, and the
    // search goes into subfolders.
    EXPECT_EQ(FilePath::FindFiles("data:*.*", true).GetFullPaths(),
              (std::vector<std::string>{"data:Art\\Logo.dds", "data:art\\Units\\Marine.txt",
                                        "data:shared.txt"}));
    EXPECT_EQ(FilePath::FindFiles("data:art/*.dds", false).GetCount(), 1u);

    // Archives are read-only.
    EXPECT_FALSE(Write("data:new.txt", "x"));
    EXPECT_FALSE(FilePath::RemoveFile("data:shared.txt"));
    EXPECT_FALSE(FilePath::OpenStream("data:shared.txt", ByteStream::ModeReadWrite));
    // An entry inside a zip has no path on the host, so the conversion has to fail.
    std::string hostPath = "data:shared.txt";
    EXPECT_FALSE(FilePath::ConvertFromAlias(hostPath));
    fs::ByteStreamProxy stream = FilePath::OpenStream("data:shared.txt", ByteStream::ModeRead);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream.CanWrite());
    // "zip-shared" is 10 bytes; the length is that of the unpacked content.
    EXPECT_EQ(stream.Length(), 10u);
}

TEST_F(ArchiveManagerTest, PrioritiesDecideBetweenArchiveAndFolder)
{
    const std::string zipPath = folder_ / "data.sga";
    MakeZip(zipPath, {{"shared.txt", "zip-shared"}, {"only_zip.txt", "zip-only"}});
    fstest::WriteHostFile(folder_ / "loose/Shared.txt", "folder-shared");
    fstest::WriteHostFile(folder_ / "loose/only_folder.txt", "folder-only");

    // The same two sources are mounted with the higher priority on either side, then with equal
    // ones. In the equal case the archive wins only because it is mounted before the folder in the
    // loop.
    const struct
    {
        int32_t archivePriority;
        int32_t folderPriority;
        const char* shared;
    } cases[] = {
        {500, 1500, "folder-shared"},
        {1500, 500, "zip-shared"},
        {700, 700, "zip-shared"},  // equal: the source mounted first
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shared);
        ASSERT_NE(ArchiveManager::MountArchive("data", zipPath, c.archivePriority),
                  ArchiveManager::kInvalidArchiveId);
        // The alias is spelled in capitals on purpose: both mounts must land on the same alias for
        // the reads below to see both sources.
        ASSERT_TRUE(ArchiveManager::MountFolder("DATA", folder_ / "loose", c.folderPriority));
        EXPECT_EQ(Read("data:shared.txt"), c.shared);
        EXPECT_EQ(Read("data:only_zip.txt"), "zip-only");
        EXPECT_EQ(Read("data:only_folder.txt"), "folder-only");
        // Four files exist in the two sources, but "shared.txt" and "Shared.txt" are one name, so
        // three are found.
        EXPECT_EQ(FilePath::FindFiles("data:*.txt", false).GetCount(), 3u);
        std::string hostPath = "data:shared.txt";
        // A host path is given only when the folder's copy leads. With 700 against 700 the archive
        // leads, so the conversion fails although the folder has the file too.
        EXPECT_EQ(FilePath::ConvertFromAlias(hostPath), c.folderPriority > c.archivePriority);
        // Writes go to the folder whatever leads.
        EXPECT_TRUE(Write("data:written.txt", "w"));
        EXPECT_EQ(fstest::ReadHostFile(folder_ / "loose/written.txt"), "w");
        // Left in place, this file would make the next round's search find four files instead of
        // three.
        std::filesystem::remove(folder_ / "loose/written.txt");

        // Ends the round's mounts so that the next pair of priorities starts from nothing, and
        // shows that the alias goes with them.
        ArchiveManager::Shutdown();
        EXPECT_FALSE(FilePath::IsAliasDefined("data"));
    }
}

TEST_F(ArchiveManagerTest, MountsTheArchivesAndFoldersASettingsSourceNames)
{
    MakeZip(folder_ / "packs/a.sga", {{"shared.txt", "zip-a"}, {"a.txt", "zip-a-a"}});
    MakeZip(folder_ / "packs/b.sga", {{"shared.txt", "zip-b"}, {"b.txt", "zip-b-b"}});
    MakeZip(folder_ / "packs/c.sga", {{"c.txt", "zip-c"}});
    fstest::WriteHostFile(folder_ / "loose/a.txt", "folder-a");
    fstest::WriteHostFile(folder_ / "probe/b.txt", "probe-b");
    // Added first at the priority the second archive would get if a failed mount used one up.
    ASSERT_TRUE(FilePath::AddAlias("data", "probe", folder_ / "probe", 498));

    const std::map<std::string, std::string> settings = {
        {"archive.01", folder_ / "packs/a.sga"},
        {"archive.02", folder_ / "packs/missing.sga"},
        {"archive.03", folder_ / "PACKS\\B.SGA"},
        {"archive.05", folder_ / "packs/c.sga"},  // after a gap: not read
        {"folder.01", ""},
        {"folder.02", folder_ / "loose"},
    };
    std::vector<std::string> asked;
    // Records each key asked for, which lets the test check the order of the lookups and where
    // they stop.
    const ArchiveManager::SettingLookup lookup =
        [&](const std::string& key) -> std::optional<std::string>
    {
        asked.push_back(key);
        const auto found = settings.find(key);
        return found == settings.end() ? std::nullopt : std::optional<std::string>(found->second);
    };

    // False because archive.02 names a file that does not exist. The remaining sources are mounted
    // nevertheless, as the reads below show.
    EXPECT_FALSE(ArchiveManager::MountFromSettings("data", lookup, 500, 1500));
    // Numbering stops at the first key without a setting. archive.04 ends the archives, so
    // archive.05 is never asked for, and folder.03 ends the folders.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"archive.01", "archive.02", "archive.03", "archive.04",
                                        "folder.01", "folder.02", "folder.03"}));
    // Archives get falling priorities from 500, so a.sga at 500 hides the copy in b.sga.
    EXPECT_EQ(Read("data:shared.txt"), "zip-a");
    // The missing archive took no priority, so b.sga gets 499 and beats the probe folder at 498.
    // At 498 it would tie and the probe, added earlier, would answer.
    EXPECT_EQ(Read("data:b.txt"), "zip-b-b");
    // The folder's 1500 is above the archive's 500.
    EXPECT_EQ(Read("data:a.txt"), "folder-a");
    EXPECT_EQ(Read("data:c.txt"), kMissing);

    ArchiveManager::Shutdown();
    // Without an archive priority the archive keys are left alone, so the missing archive.02 no
    // longer causes a failure and only the loose folder is mounted.
    EXPECT_TRUE(ArchiveManager::MountFromSettings("attrib", lookup, std::nullopt, 1500));
    EXPECT_EQ(Read("attrib:a.txt"), "folder-a");
    EXPECT_EQ(Read("attrib:shared.txt"), kMissing);
    // A null lookup is refused, not called.
    EXPECT_FALSE(ArchiveManager::MountFromSettings("data", nullptr, 1, 1));
}

TEST_F(ArchiveManagerTest, RefusesDamagedArchivesAndOversizedEntries)
{
    const std::string good = folder_ / "good.sga";
    const std::string payload = "STORED-PAYLOAD-0123456789";
    MakeZip(good, {{"small.txt", "0123456789"},
                   {"big.txt", std::string(100, 'x')},
                   {"stored.txt", payload, true}});
    const std::string bytes = fstest::ReadHostFile(good);

    fstest::WriteHostFile(folder_ / "garbage.sga", "PK\x03\x04 this is not a zip at all");
    fstest::WriteHostFile(folder_ / "empty.sga", "");
    // A zip keeps its directory at the end of the file, so the first half alone has no list of
    // entries.
    fstest::WriteHostFile(folder_ / "truncated.sga", bytes.substr(0, bytes.size() / 2));
    for (const char* name : {"garbage.sga", "empty.sga", "truncated.sga", "absent.sga"})
    {
        std::string error;
        EXPECT_EQ(fs::ZipArchive::Open(folder_ / name, &error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(ArchiveManager::MountArchive("data", folder_ / name, 1),
                  ArchiveManager::kInvalidArchiveId)
            << name;
    }
    // The failed mounts must not leave an alias behind with nothing under it.
    EXPECT_FALSE(FilePath::IsAliasDefined("data"));

    // An entry over the bound is not inflated.
    std::string error;
    // The bound of 16 bytes applies to each entry, not to opening: small.txt has 10 bytes and can
    // be read, big.txt has 100 and is refused.
    const std::unique_ptr<fs::ZipArchive> bounded = fs::ZipArchive::Open(good, &error, 16);
    ASSERT_NE(bounded, nullptr) << error;
    std::vector<uint8_t> entry;
    EXPECT_TRUE(bounded->ReadEntry("small.txt", entry));
    EXPECT_FALSE(bounded->ReadEntry("big.txt", entry));

    // A changed byte in an entry's data fails its checksum.
    std::string damaged = bytes;
    // Works because stored.txt is not compressed, so its text stands unchanged in the zip file.
    const size_t at = damaged.find(payload);
    ASSERT_NE(at, std::string::npos);
    // Turns the R of "STORED" into '#'. The size stays the same, so the directory still fits and
    // only the checksum can tell.
    damaged[at + 3] = '#';
    fstest::WriteHostFile(folder_ / "damaged.sga", damaged);
    const std::unique_ptr<fs::ZipArchive> archive = fs::ZipArchive::Open(folder_ / "damaged.sga");
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->ReadEntry("stored.txt", entry));
    // Damage to one entry does not affect the others.
    EXPECT_TRUE(archive->ReadEntry("small.txt", entry));
}

TEST_F(ArchiveManagerTest, LoadsMapsAndUnloadsByName)
{
    const std::string zipPath = folder_ / "common.sga";
    MakeZip(zipPath, {{"tuning.lua", "tuning"}});
    const ArchiveManager::ArchiveId id = ArchiveManager::LoadArchive("DataMap-Archive-01", zipPath);
    ASSERT_NE(id, ArchiveManager::kInvalidArchiveId);
    // Archive names are compared without regard to case, so this is a second load under a name in
    // use.
    EXPECT_EQ(ArchiveManager::LoadArchive("datamap-archive-01", zipPath),
              ArchiveManager::kInvalidArchiveId);
    // Loading alone gives no alias access; each mapping attaches the one loaded archive to an
    // alias, here to two of them.
    ASSERT_TRUE(ArchiveManager::MapArchive(id, "data", 500));
    ASSERT_TRUE(ArchiveManager::MapArchive(id, "attrib", 500));
    // A different priority does not make it a new mapping.
    EXPECT_FALSE(ArchiveManager::MapArchive(id, "data", 400)) << "already mapped there";
    EXPECT_FALSE(ArchiveManager::MapArchive(id + 100, "data", 400));

    // Opened before the unload and read after it, to show that the stream keeps what it needs.
    fs::ByteStreamProxy open = FilePath::OpenStream("attrib:tuning.lua", ByteStream::ModeRead);
    ASSERT_TRUE(open);
    EXPECT_TRUE(ArchiveManager::UnloadArchive(id));
    EXPECT_FALSE(ArchiveManager::UnloadArchive(id));
    EXPECT_EQ(fstest::ReadAll(open), "tuning") << "an open stream outlives its archive";
    // One unload takes the archive out of both aliases it was mapped to.
    EXPECT_EQ(Read("data:tuning.lua"), kMissing);
    EXPECT_EQ(Read("attrib:tuning.lua"), kMissing);
}

TEST_F(ArchiveManagerTest, PackerWritesSortedEntriesTheReaderFinds)
{
    for (const char* name : {"b.txt", "A/c.txt", "a2/d.txt", "Z.txt", "A/deep/e.bin"})
    {
        // Each file holds its own relative path, so a read shows directly which entry answered.
        fstest::WriteHostFile(folder_ / (std::string("in/") + name), name);
    }
    const std::string first = folder_ / "out/first.sga";
    const std::string second = folder_ / "out/second.sga";
    std::filesystem::create_directories(folder_ / "out");
    std::string error;
    size_t count = 0;
    ASSERT_TRUE(fs::ArchivePacker::PackFolder(folder_ / "in", first, &error, &count)) << error;
    EXPECT_EQ(count, 5u);
    // The order is by byte value: capitals come before small letters, so "Z.txt" precedes
    // "a2/d.txt", and "A/c.txt" precedes "A/deep/e.bin" because c is below d.
    EXPECT_EQ(ZipNamesInOrder(first),
              (std::vector<std::string>{"A/c.txt", "A/deep/e.bin", "Z.txt", "a2/d.txt", "b.txt"}));

    // The same files give the same archive, whatever their times.
    std::filesystem::last_write_time(
        folder_ / "in/b.txt",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_TRUE(fs::ArchivePacker::PackFolder(folder_ / "in", second, &error)) << error;
    // Compares the whole files, so entry times taken from the disk would show up as a difference.
    EXPECT_EQ(fstest::ReadHostFile(first), fstest::ReadHostFile(second));

    ASSERT_NE(ArchiveManager::MountArchive("data", first, 1), ArchiveManager::kInvalidArchiveId);
    EXPECT_EQ(Read("data:a\\DEEP\\e.bin"), "A/deep/e.bin");

    // Two separate files on a case-sensitive file system, but one name to a reader that ignores
    // case.
    fstest::WriteHostFile(folder_ / "cased/x.txt", "1");
    fstest::WriteHostFile(folder_ / "cased/X.TXT", "2");
    std::filesystem::create_directories(folder_ / "empty");
    // Refused in turn: names that differ only in case, a folder without files, a folder that does
    // not exist, and an archive placed inside the folder being packed.
    const struct
    {
        std::string folder;
        std::string archive;
    } refused[] = {
        {folder_ / "cased", folder_ / "out/cased.sga"},
        {folder_ / "empty", folder_ / "out/empty.sga"},
        {folder_ / "absent", folder_ / "out/absent.sga"},
        {folder_ / "in", folder_ / "in/self.sga"},
    };
    for (const auto& r : refused)
    {
        error.clear();
        EXPECT_FALSE(fs::ArchivePacker::PackFolder(r.folder, r.archive, &error)) << r.folder;
        EXPECT_FALSE(error.empty());
        // A refused pack must not leave a partial archive behind.
        EXPECT_FALSE(std::filesystem::exists(r.archive)) << r.archive;
    }
    // A failed pack leaves the archive that was there.
    ASSERT_FALSE(fs::ArchivePacker::PackFolder(folder_ / "cased", first, &error));
    // The second archive was byte for byte equal to the first before the failed pack, so it serves
    // as the reference copy.
    EXPECT_EQ(fstest::ReadHostFile(first), fstest::ReadHostFile(second));
}
}  // namespace

/*
 * Packs in two phases. PackFolder first has Collect walk the tree into a list of entry names and
 * disk paths, then sorts the list and checks it for clashes; only after that does it open the
 * archive through libzip and add the entries. Whichever step detects a problem sets the text
 * through Fail, and callers just pass the false upwards. libzip reads the file data while
 * zip_close runs, so the source files must stay in place until then.
 */
#include "engine/filesystem/archivepacker.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "engine/filesystem/pathutil.h"
#include "engine/filesystem/ziparchive.h"

namespace fs
{
namespace
{
namespace stdfs = std::filesystem;

// Deepest folder level below the packed folder, which itself counts as 0; it bounds the recursion
// of Collect.
constexpr int kMaxDepth = 64;
// 1980-01-01 00:00, the earliest time a zip entry can carry.
constexpr zip_uint16_t kEntryDosTime = 0;
// A DOS date keeps the day in bits 0-4, the month in bits 5-8 and the years since 1980 above them,
// so month 1 and day 1 give 33.
constexpr zip_uint16_t kEntryDosDate = (1 << 5) | 1;
// Zip keeps a Unix mode in the upper 16 bits of the external attributes, hence the shift.
constexpr zip_uint32_t kEntryAttributes = 0100644u << 16;  // a plain file, rw-r--r--

struct PackFile
{
    std::string name;  // entry name
    std::string hostPath;
};

// Always returns false, so a caller can report and leave in one statement; a null `error` drops
// the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
    {
        *error = text;
    }
    return false;
}

// Appends to `files` in the order the directory yields them. `prefix` is empty or ends in '/':
// "art/" and "logo.dds" give "art/logo.dds". After a failure `files` may hold part of the tree.
bool Collect(const stdfs::path& folder, const std::string& prefix, int depth,
             std::vector<PackFile>& files, std::string* error)
{
    std::error_code failure;
    stdfs::directory_iterator it(folder, failure);
    if (failure)
    {
        return Fail(error, "cannot read folder '" + folder.string() + "': " + failure.message());
    }
    for (; it != stdfs::directory_iterator(); it.increment(failure))
    {
        if (failure)
        {
            return Fail(error,
                        "cannot read folder '" + folder.string() + "': " + failure.message());
        }
        const std::string name = it->path().filename().string();
        const std::string entryName = prefix + name;
        // Path lookups take '\' as a separator and ':' as the end of an alias, so an entry with
        // either in its name could not be addressed.
        if (name.find_first_of("\\:") != std::string::npos)
        {
            return Fail(error, "name '" + entryName + "' cannot be kept in an archive");
        }
        std::error_code statusError;
        // status() follows links: a link to a file is packed as that file's content, while a link
        // to a folder also looks like a directory and needs the is_symlink test below, or a cyclic
        // link would recurse.
        const stdfs::file_type type = it->status(statusError).type();
        if (type == stdfs::file_type::regular)
        {
            const uintmax_t size = it->file_size(statusError);
            if (statusError || size > ZipArchive::kDefaultMaxEntrySize)
            {
                return Fail(error, "file '" + entryName + "' is too large or unreadable");
            }
            files.push_back(PackFile{entryName, it->path().string()});
        }
        else if (type == stdfs::file_type::directory && !it->is_symlink(statusError))
        {
            if (depth >= kMaxDepth)
            {
                return Fail(error, "folder '" + entryName + "' lies too deep");
            }
            if (!Collect(it->path(), entryName + '/', depth + 1, files, error))
            {
                return false;
            }
        }
    }
    return true;
}

// Compares whole path components, so "/a/b" contains "/a/b/x.sga" but not "/a/bc/x.sga".
bool LiesInside(const std::string& path, const std::string& folder)
{
    std::error_code failure;
    // The weak form is needed because the archive may not exist yet.
    const stdfs::path target = stdfs::weakly_canonical(path, failure);
    const stdfs::path root = stdfs::weakly_canonical(folder, failure);
    if (failure)
    {
        return false;
    }
    const auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return mismatch.first == root.end();
}
}  // namespace

bool ArchivePacker::PackFolder(const std::string& folder, const std::string& archivePath,
                               std::string* error, size_t* fileCount)
{
    std::error_code failure;
    if (!stdfs::is_directory(folder, failure))
    {
        return Fail(error, "'" + folder + "' is not a folder");
    }
    if (LiesInside(archivePath, folder))
    {
        return Fail(error, "the archive must not lie inside the folder it packs");
    }
    std::vector<PackFile> files;
    if (!Collect(folder, std::string(), 0, files, error))
    {
        return false;
    }
    if (files.empty())
    {
        return Fail(error, "'" + folder + "' holds no files");
    }
    // Directory order differs between systems, so sorting is what makes the entry order
    // repeatable.
    std::sort(files.begin(), files.end(),
              [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
    // Lookups ignore ASCII case, so "Art/a.dds" and "art/a.dds" would compete for one key.
    std::set<std::string> keys;
    for (const PackFile& file : files)
    {
        if (!keys.insert(ToLowerAscii(file.name)).second)
        {
            return Fail(error, "names differing only in case: '" + file.name + "'");
        }
    }

    int code = ZIP_ER_OK;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
    {
        // Without an archive handle there is no zip_strerror, so the message is built from the
        // bare code.
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        const std::string text = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return Fail(error, "cannot create '" + archivePath + "': " + text);
    }
    for (const PackFile& file : files)
    {
        zip_source_t* source = zip_source_file(archive, file.hostPath.c_str(), 0, -1);
        if (source == nullptr)
        {
            // The text belongs to the archive and must be copied before zip_discard frees it.
            const std::string text = zip_strerror(archive);
            zip_discard(archive);
            return Fail(error, "cannot read '" + file.hostPath + "': " + text);
        }
        const zip_int64_t index =
            zip_file_add(archive, file.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
        {
            // A successful zip_file_add takes over the source; after a failed one it is still ours
            // to free.
            zip_source_free(source);
            const std::string text = zip_strerror(archive);
            zip_discard(archive);
            return Fail(error, "cannot add '" + file.name + "': " + text);
        }
        const zip_uint64_t entry = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_dostime(archive, entry, kEntryDosTime, kEntryDosDate, 0) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kEntryAttributes) !=
                0)
        {
            const std::string text = zip_strerror(archive);
            zip_discard(archive);
            return Fail(error, "cannot set up '" + file.name + "': " + text);
        }
    }
    if (zip_close(archive) != 0)
    {
        // A failed zip_close leaves the handle open, so it still has to be discarded.
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        return Fail(error, "cannot write '" + archivePath + "': " + text);
    }
    if (fileCount != nullptr)
    {
        *fileCount = files.size();
    }
    return true;
}
}  // namespace fs

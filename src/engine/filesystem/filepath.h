#pragma once

// Aliased paths ("DATA:art\ui\logo.dds", "playback:temp.rec") over the folders and archives
// mounted under each alias. An alias has any number of sources, each with a priority: reads take
// the file from the highest-priority source that has it (equal priorities: the one added
// first), writes go to the highest-priority writable source (a folder; archives are read-only).
// Alias and file names compare without regard to ASCII case; '\' and '/' are both separators.
//
// Every path is checked before use, since scripts, replays and settings hand them in: a path
// without a known alias, with a ".." part, with an absolute path or drive after the alias
// ("data:/etc", "data:C:\x") or with a NUL byte is refused and nothing is touched.
//
// Thread-safe: the alias table is behind a reader-writer lock; file operations run outside it
// on the sources they found.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamproxy.h"
#include "engine/filesystem/filesource.h"
#include "engine/filesystem/pathutil.h"

namespace fs
{
class FilePath
{
public:
    // Files found by FindFiles: full aliased paths, sorted by their lower-case spelling.
    class FileSet
    {
    public:
        size_t GetCount() const { return paths_.size(); }
        // "" for an index out of range.
        const std::string& GetFullPathAt(size_t index) const;
        const std::vector<std::string>& GetFullPaths() const { return paths_; }
        // Files one source holds besides a listed file whose path differs from theirs only in
        // case (a lookup finds the listed one): full aliased paths, sorted. Callers that must
        // not pick one of such files silently refuse them.
        const std::vector<std::string>& GetCaseClashes() const { return caseClashes_; }

    private:
        friend class FilePath;
        std::vector<std::string> paths_;
        std::vector<std::string> caseClashes_;
    };

    // Listeners hear of every file OpenStream opened (not of failed opens), on the opening
    // thread, one at a time under the listener list's lock: a listener must not open files
    // through FilePath. `alias` is spelt as the caller wrote it, `relativePath` is the checked
    // path within the source (parts joined by '/').
    struct OpenEvent
    {
        std::string_view alias;
        std::string_view sourceName;
        std::string_view relativePath;
        int32_t mode = 0;
    };
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnFileOpened(const OpenEvent& event) = 0;
    };
    // Names are unique (ignoring case); the listener is not owned and must be removed before
    // it is destroyed.
    static bool AddListener(const std::string& name, Listener* listener);
    static bool RemoveListener(const std::string& name);

    // Alias table. An alias name is letters, digits, '_' and '-'; source names are unique per
    // alias (ignoring case). The folder need not exist yet: writes create it.
    static bool AddAlias(const std::string& alias, const std::string& sourceName,
                         const std::string& folder, int32_t priority);
    static bool AddAliasSource(const std::string& alias, const std::string& sourceName,
                               std::shared_ptr<FileSource> source, int32_t priority);
    static bool RemoveAlias(const std::string& alias, const std::string& sourceName);
    static bool RemoveAlias(const std::string& alias);  // with all its sources
    static void RemoveAllAliases();
    static bool IsAliasDefined(const std::string& alias);

    // Files. Modes are ByteStream::ModeRead, ModeWrite (create or replace; the file appears when
    // the last handle lets go) and ModeReadWrite (update an existing file in place). An empty
    // proxy when the file does not open.
    static ByteStreamProxy OpenStream(const std::string& path, int32_t mode);
    static FileType GetFileType(const std::string& path);
    // `pattern` is a folder and a file-name pattern with '*' and '?' ("data:maps\*.scenario";
    // "*.*" is every file, a missing name too). Recursive searches look into every folder below.
    // A file present in several sources is listed once.
    static FileSet FindFiles(const std::string& pattern, bool recursive);
    // Removes the file from the highest-priority writable source that has it.
    static bool RemoveFile(const std::string& path);

    // Conversions between aliased and disk paths, in place. ConvertFromAlias gives the disk path
    // of the file a read would open, or where a write in `mode` would put it; false when that
    // file lies in an archive. ConvertToAlias turns a disk path under a folder source into its
    // aliased form (the longest matching root wins) and canonicalises a path that already has an
    // alias.
    static bool ConvertFromAlias(std::string& path, int32_t mode = ByteStream::ModeRead);
    static bool ConvertToAlias(std::string& path);

    // Text helpers
    static bool ContainsAlias(std::string_view path) { return HasAlias(path); }
    static bool SplitPath(std::string_view path, std::string* alias, std::string* folder,
                          std::string* name, std::string* extension)
    {
        return fs::SplitPath(path, alias, folder, name, extension);
    }
    static void Normalize(std::string& path) { Canonicalize(path); }
    // A file name against a pattern of '*' (any run) and '?' (one character), ignoring ASCII
    // case.
    static bool MatchesPattern(std::string_view name, std::string_view pattern);
    // Same path after canonicalising, ignoring ASCII case.
    static bool ArePathsEqual(std::string_view a, std::string_view b);
    // A name that a caller may put into a path of its own folder: not empty, at most
    // kMaxPlainNameLength bytes, no "..", no separator, no alias or drive colon and no control
    // character.
    static constexpr size_t kMaxPlainNameLength = 255;
    static bool IsPlainFileName(std::string_view name);
};
}  // namespace fs

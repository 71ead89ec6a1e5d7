/*
 * Resolves paths of the form alias:relative against a process-wide table in which each alias has a
 * list of file sources ordered by priority. The file operations first go through Lookup, which
 * checks the path and copies the alias's sources under a shared lock; they then walk that copy
 * with the lock released, and the first source that fits decides. Adding and removing aliases
 * takes the lock exclusively. A second table, with its own lock, holds the listeners that are told
 * of successful opens. Alias, source and listener names are compared without regard to case.
 */
#include "engine/filesystem/filepath.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/hdfilesource.h"

namespace fs
{
namespace
{
// Copied out of the table by lookups; the shared pointer keeps a source alive for an operation
// still using it after the alias was removed.
struct AliasSource
{
    std::string name;
    int32_t priority = 0;
    uint64_t sequence = 0;
    std::shared_ptr<FileSource> source;
};

// An alias in the table has at least one source: it is created together with its first and erased
// with its last. `name` keeps the spelling used when it was created, while the map key is lower
// case.
struct Alias
{
    std::string name;
    std::vector<AliasSource> sources;  // highest priority first, then in the order added
};

struct AliasTable
{
    std::shared_mutex lock;                // guards aliases and nextSequence
    std::map<std::string, Alias> aliases;  // by lower-case name
    uint64_t nextSequence = 0;
};

// A function-local static is built on first use, so aliases can be added even while other static
// objects are being constructed.
AliasTable& Table()
{
    static AliasTable table;
    return table;
}

// `any` mirrors whether the list is non-empty and is changed only under the lock. It lets an open
// skip the mutex when nobody listens.
struct ListenerTable
{
    std::mutex lock;  // guards listeners; held while they are told
    std::vector<std::pair<std::string, FilePath::Listener*>> listeners;
    std::atomic<bool> any{false};
};

ListenerTable& Listeners()
{
    static ListenerTable table;
    return table;
}

// Listeners run with the mutex held, and it is not recursive: OnFileOpened must not open an
// aliased file or add or remove a listener on the same thread, or it would lock the mutex twice.
void NotifyOpened(const std::string& alias, const AliasSource& source, const std::string& relative,
                  int32_t mode)
{
    ListenerTable& table = Listeners();
    // Relaxed order is enough for a hint: an open that races with AddListener may go unreported,
    // but the list itself is read only under the lock.
    if (!table.any.load(std::memory_order_relaxed))
    {
        return;
    }
    std::lock_guard<std::mutex> guard(table.lock);
    const FilePath::OpenEvent event{alias, source.name, relative, mode};
    for (const auto& [name, listener] : table.listeners)
    {
        listener->OnFileOpened(event);
    }
}

bool IsValidAliasName(std::string_view alias)
{
    if (alias.empty())
    {
        return false;
    }
    return std::all_of(alias.begin(), alias.end(),
                       [](char c)
                       {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_' || c == '-';
                       });
}

// An aliased path taken apart: the alias as written and the checked relative path (parts joined
// by '/', see FileSource).
struct ParsedPath
{
    std::string alias;
    std::string relative;
};

// Why a path is refused; null when it is fine.
const char* ParsePath(std::string_view path, ParsedPath& parsed)
{
    // Checked first, because a C string made from the path would end at the NUL and name a
    // different file than the one checked here.
    if (path.find('\0') != std::string_view::npos)
    {
        return "NUL byte";
    }
    // The first colon ends the alias, so a host path such as c:/temp/x is read as alias "c" and
    // then refused for the separator that follows.
    const size_t colon = path.find(':');
    if (colon == std::string_view::npos || !IsValidAliasName(path.substr(0, colon)))
    {
        return "no alias";
    }
    // May be empty: "data:" stands for the root of the alias, which FindFiles relies on. Callers
    // that need a file test for it themselves.
    std::string_view rest = path.substr(colon + 1);
    if (!rest.empty() && IsSeparator(rest.front()))
    {
        return "absolute path after the alias";
    }
    if (rest.find(':') != std::string_view::npos)
    {
        return "drive or second alias after the alias";
    }
    parsed.alias.assign(path.substr(0, colon));
    parsed.relative.clear();
    const bool safe = ForEachPathPart(rest,
                                      [&parsed](std::string_view part)
                                      {
                                          // Refused wherever it stands, even in "data:a/../b",
                                          // which would stay inside the alias. The relative path
                                          // is then only partly built and must not be used.
                                          if (part == "..")
                                          {
                                              return false;
                                          }
                                          if (!parsed.relative.empty())
                                          {
                                              parsed.relative += '/';
                                          }
                                          parsed.relative += part;
                                          return true;
                                      });
    return safe ? nullptr : "'..' in the path";
}

// Parses the path and copies the sources of its alias; false (traced when the path is unsafe)
// when the path is refused or the alias is unknown.
bool Lookup(std::string_view path, ParsedPath& parsed, std::vector<AliasSource>& sources)
{
    if (const char* reason = ParsePath(path, parsed))
    {
        // Compares the text returned by ParsePath, so both places must change together. A path
        // without an alias is refused without a trace.
        if (std::string_view(reason) != "no alias")
        {
            const std::string text(path.substr(0, path.find('\0')));
            dbTracef("FILEPATH -- Refused path '%s': %s.", text.c_str(), reason);
        }
        return false;
    }
    AliasTable& table = Table();
    std::shared_lock<std::shared_mutex> guard(table.lock);
    const auto found = table.aliases.find(ToLowerAscii(parsed.alias));
    if (found == table.aliases.end())
    {
        return false;
    }
    // The copy lets the lock go before a source does any file work, so slow reads do not hold up
    // changes to the table.
    sources = found->second.sources;
    return true;
}

std::string ToAliasedPath(const std::string& alias, const std::string& relative)
{
    std::string path = alias + ':' + relative;
    BracketConvert(path);
    return path;
}

// Works on the text and the current folder, so the path need not exist and links are not resolved.
// Backslashes are replaced first, since outside Windows they would count as ordinary characters of
// a name. Empty on failure.
std::string LexicalAbsolute(const std::string& hostPath)
{
    std::string path = hostPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}
}  // namespace

// Matches without recursion by remembering only the latest '*'. On a mismatch that star swallows
// one more character and matching resumes behind it. For "abcbd" against "a*bd" the star first
// takes nothing, "b" fits but "c" is not "d"; it then takes "b" and "bc", after which "bd" fits.
// An earlier star never needs another try, as the latest one can absorb whatever it would have.
bool FilePath::MatchesPattern(std::string_view name, std::string_view pattern)
{
    size_t n = 0;
    size_t p = 0;
    size_t starPattern = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size())
    {
        if (p < pattern.size() &&
            (pattern[p] == '?' || ToLowerAscii(pattern[p]) == ToLowerAscii(name[n])))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            starPattern = p++;
            starName = n;
        }
        else if (starPattern != std::string_view::npos)
        {
            p = starPattern + 1;
            n = ++starName;
        }
        else
        {
            return false;
        }
    }
    // Stars left over match nothing, so "town*" accepts "town". Any other leftover means the name
    // was too short.
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

// An index out of range gets a reference to a static empty string, which stays valid after the
// call.
const std::string& FilePath::FileSet::GetFullPathAt(size_t index) const
{
    static const std::string empty;
    return index < paths_.size() ? paths_[index] : empty;
}

// Keeps the bare pointer without owning it, so the listener must be removed before it is
// destroyed. A name already in use is refused, not replaced.
bool FilePath::AddListener(const std::string& name, Listener* listener)
{
    if (name.empty() || listener == nullptr)
    {
        return false;
    }
    ListenerTable& table = Listeners();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& entry : table.listeners)
    {
        if (EqualsNoCase(entry.first, name))
        {
            return false;
        }
    }
    table.listeners.emplace_back(name, listener);
    table.any.store(true);
    return true;
}

// Taking the lock waits for a notification in progress, so once this returns the removed listener
// is not called any more and may be destroyed.
bool FilePath::RemoveListener(const std::string& name)
{
    ListenerTable& table = Listeners();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found =
        std::find_if(table.listeners.begin(), table.listeners.end(),
                     [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
    if (found == table.listeners.end())
    {
        return false;
    }
    table.listeners.erase(found);
    table.any.store(!table.listeners.empty());
    return true;
}

bool FilePath::AddAlias(const std::string& alias, const std::string& sourceName,
                        const std::string& folder, int32_t priority)
{
    // A NUL inside the folder would cut the host path short where it is passed on as a C string.
    if (folder.empty() || folder.find('\0') != std::string::npos)
    {
        return false;
    }
    return AddAliasSource(alias, sourceName, std::make_shared<HDFileSource>(folder), priority);
}

bool FilePath::AddAliasSource(const std::string& alias, const std::string& sourceName,
                              std::shared_ptr<FileSource> source, int32_t priority)
{
    // These checks come before the table is indexed below, because operator[] creates the alias
    // and a refusal would leave one without sources.
    if (!IsValidAliasName(alias) || sourceName.empty() || source == nullptr)
    {
        return false;
    }
    AliasTable& table = Table();
    std::unique_lock<std::shared_mutex> guard(table.lock);
    Alias& entry = table.aliases[ToLowerAscii(alias)];
    if (entry.name.empty())
    {
        entry.name = alias;
    }
    for (const AliasSource& existing : entry.sources)
    {
        // A duplicate can only be met in an alias that already has sources, so returning here
        // leaves no empty entry behind.
        if (EqualsNoCase(existing.name, sourceName))
        {
            return false;
        }
    }
    AliasSource added{sourceName, priority, table.nextSequence++, std::move(source)};
    // Finds the first source of strictly lower priority, which keeps equal ones in the order
    // added. With priorities 5, 3, 3 a new 4 goes behind the 5, and a new 3 goes to the end.
    const auto position =
        std::find_if(entry.sources.begin(), entry.sources.end(),
                     [priority](const AliasSource& other) { return other.priority < priority; });
    entry.sources.insert(position, std::move(added));
    return true;
}

bool FilePath::RemoveAlias(const std::string& alias, const std::string& sourceName)
{
    AliasTable& table = Table();
    std::unique_lock<std::shared_mutex> guard(table.lock);
    const auto found = table.aliases.find(ToLowerAscii(alias));
    if (found == table.aliases.end())
    {
        return false;
    }
    std::vector<AliasSource>& sources = found->second.sources;
    const auto source =
        std::find_if(sources.begin(), sources.end(),
                     [&](const AliasSource& s) { return EqualsNoCase(s.name, sourceName); });
    if (source == sources.end())
    {
        return false;
    }
    sources.erase(source);
    // Without this the alias would still count as defined although no source could answer for it.
    if (sources.empty())
    {
        table.aliases.erase(found);
    }
    return true;
}

bool FilePath::RemoveAlias(const std::string& alias)
{
    AliasTable& table = Table();
    std::unique_lock<std::shared_mutex> guard(table.lock);
    return table.aliases.erase(ToLowerAscii(alias)) != 0;
}

// Operations that have already copied their sources finish with them, and the listeners stay
// registered.
void FilePath::RemoveAllAliases()
{
    AliasTable& table = Table();
    std::unique_lock<std::shared_mutex> guard(table.lock);
    table.aliases.clear();
}

// Only a snapshot: another thread may change the table as soon as the lock is released.
bool FilePath::IsAliasDefined(const std::string& alias)
{
    AliasTable& table = Table();
    std::shared_lock<std::shared_mutex> guard(table.lock);
    return table.aliases.count(ToLowerAscii(alias)) != 0;
}

ByteStreamProxy FilePath::OpenStream(const std::string& path, int32_t mode)
{
    ParsedPath parsed;
    std::vector<AliasSource> sources;
    // The mode is tested before Lookup, so a bad mode is refused without parsing the path. Writing
    // also needs a relative path, as an empty one names the alias root.
    if ((mode != ByteStream::ModeRead && mode != ByteStream::ModeWrite &&
         mode != ByteStream::ModeReadWrite) ||
        !Lookup(path, parsed, sources) || (mode != ByteStream::ModeRead && parsed.relative.empty()))
    {
        return ByteStreamProxy();
    }
    for (const AliasSource& entry : sources)
    {
        FileSource& source = *entry.source;
        if (mode == ByteStream::ModeRead)
        {
            // A source that cannot open the file is passed over, so a file missing at high
            // priority is read from a lower one.
            if (std::shared_ptr<ByteStream> stream = source.OpenStream(parsed.relative, mode))
            {
                NotifyOpened(parsed.alias, entry, parsed.relative, mode);
                return ByteStreamProxy(std::move(stream));
            }
        }
        else if (source.IsWritable())
        {
            // A write goes to the first writable source; an update to the first that has the file.
            if (mode == ByteStream::ModeWrite ||
                source.GetFileType(parsed.relative) == FileTypeFile)
            {
                std::shared_ptr<ByteStream> stream = source.OpenStream(parsed.relative, mode);
                if (stream != nullptr)
                {
                    NotifyOpened(parsed.alias, entry, parsed.relative, mode);
                }
                // Returned even when the open failed: a write is not diverted to a source of lower
                // priority, where it would land behind the intended one. Listeners hear only of
                // opens that succeeded.
                return ByteStreamProxy(std::move(stream));
            }
        }
    }
    return ByteStreamProxy();
}

// The first source that knows the path decides, so a folder at high priority hides a file of the
// same name further down.
FileType FilePath::GetFileType(const std::string& path)
{
    ParsedPath parsed;
    std::vector<AliasSource> sources;
    if (!Lookup(path, parsed, sources))
    {
        return FileTypeNone;
    }
    for (const AliasSource& entry : sources)
    {
        const FileType type = entry.source->GetFileType(parsed.relative);
        if (type != FileTypeNone)
        {
            return type;
        }
    }
    return FileTypeNone;
}

FilePath::FileSet FilePath::FindFiles(const std::string& pattern, bool recursive)
{
    FileSet result;
    size_t nameStart = pattern.find_last_of("\\/");
    if (nameStart == std::string::npos)
    {
        nameStart = pattern.find(':');
    }
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    const std::string folderPath = pattern.substr(0, nameStart);
    std::string namePattern = pattern.substr(nameStart);
    // "*.*" is taken to mean all files; matched literally it would miss names without a dot.
    if (namePattern.empty() || namePattern == "*.*")
    {
        namePattern = "*";
    }
    ParsedPath parsed;
    std::vector<AliasSource> sources;
    // Wildcards are accepted only in the last part of the pattern; one in the folder part gives an
    // empty result.
    if (folderPath.find_first_of("*?") != std::string::npos || namePattern == ".." ||
        !Lookup(folderPath, parsed, sources))
    {
        return result;
    }
    // Lower-case relative path as it is listed ('\' between parts) -> spelling.
    std::map<std::string, std::string> found;
    std::vector<std::string> files;
    // The keys this source listed, and those of them an earlier source holds too.
    std::set<std::string> sourceKeys;
    std::set<std::string> hiddenKeys;
    for (const AliasSource& entry : sources)
    {
        files.clear();
        sourceKeys.clear();
        hiddenKeys.clear();
        entry.source->ListFiles(parsed.relative, recursive, files);
        // Of names that differ only in case, the first in byte order is the one a lookup finds.
        std::sort(files.begin(), files.end());
        for (std::string& file : files)
        {
            // Only the last part of a listed path is matched, so in a recursive search "*.dat"
            // also finds "maps/town.dat".
            const size_t slash = file.rfind('/');
            const std::string_view fileName =
                std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1);
            if (MatchesPattern(fileName, namePattern))
            {
                std::string key = ToLowerAscii(file);
                BracketConvert(key);
                // A repeated key within one source is a clash of case. If it lists "a.TXT" and
                // "a.txt", the first is kept and the second reported; if an earlier source holds
                // "A.txt", neither is listed and no clash is reported.
                if (!sourceKeys.insert(key).second)
                {
                    // A file of an earlier source hides both.
                    if (!hiddenKeys.contains(key))
                    {
                        result.caseClashes_.push_back(ToAliasedPath(parsed.alias, file));
                    }
                    continue;
                }
                if (found.contains(key))
                {
                    // Remembered so that further spellings of this key in the same source are not
                    // reported as clashes.
                    hiddenKeys.insert(std::move(key));
                    continue;
                }
                found.emplace(std::move(key), std::move(file));
            }
        }
    }
    result.paths_.reserve(found.size());
    // The map hands out its keys in order, so the result is sorted by lower-case path whichever
    // source a file came from.
    for (const auto& [key, spelling] : found)
    {
        result.paths_.push_back(ToAliasedPath(parsed.alias, spelling));
    }
    std::sort(result.caseClashes_.begin(), result.caseClashes_.end());
    return result;
}

// Removes one file only, from the first writable source that has it. A copy in another source may
// then become visible under the same path, so success does not mean that the path is gone.
bool FilePath::RemoveFile(const std::string& path)
{
    ParsedPath parsed;
    std::vector<AliasSource> sources;
    if (!Lookup(path, parsed, sources) || parsed.relative.empty())
    {
        return false;
    }
    for (const AliasSource& entry : sources)
    {
        if (entry.source->IsWritable() &&
            entry.source->GetFileType(parsed.relative) == FileTypeFile)
        {
            return entry.source->RemoveFile(parsed.relative);
        }
    }
    return false;
}

// Replaces `path` only on success. Sources are asked in the order an open would try them, so that
// the host path does not name a file hidden by a higher source.
bool FilePath::ConvertFromAlias(std::string& path, int32_t mode)
{
    ParsedPath parsed;
    std::vector<AliasSource> sources;
    if (!Lookup(path, parsed, sources))
    {
        return false;
    }
    const bool forWrite = (mode & ByteStream::ModeWrite) != 0;
    for (const AliasSource& entry : sources)
    {
        if (forWrite && !entry.source->IsWritable())
        {
            continue;
        }
        std::string hostPath = entry.source->GetHostPath(parsed.relative, forWrite);
        if (!hostPath.empty())
        {
            path = std::move(hostPath);
            // For reading, a source with neither a host path nor the file falls through to the
            // next; one that has the file but no host path ends the search below.
            return true;
        }
        // A write has no other target; a read would take the file of an archive that has it.
        if (forWrite || entry.source->GetFileType(parsed.relative) != FileTypeNone)
        {
            return false;
        }
    }
    return false;
}

bool FilePath::ConvertToAlias(std::string& path)
{
    // A path that already has an alias is only checked against the table and canonicalized, not
    // matched to a host folder.
    if (HasAlias(path))
    {
        if (!IsAliasDefined(RetrieveAlias(path)))
        {
            return false;
        }
        Canonicalize(path);
        return true;
    }
    const std::string target = LexicalAbsolute(path);
    if (target.empty())
    {
        return false;
    }
    std::string best;
    size_t bestLength = 0;
    AliasTable& table = Table();
    std::shared_lock<std::shared_mutex> guard(table.lock);
    for (const auto& [key, alias] : table.aliases)
    {
        for (const AliasSource& entry : alias.sources)
        {
            std::string root = entry.source->GetHostRoot();
            // Sources without a host folder cannot contain a host path.
            if (root.empty())
            {
                continue;
            }
            root = LexicalAbsolute(root);
            // The closing slash makes the prefix end at a whole folder name: without it the root
            // "/game/data" would also claim "/game/database/x".
            if (!root.empty() && root.back() != '/')
            {
                root += '/';
            }
            // The longest root wins: with "/game/" and "/game/data/", the path "/game/data/a.txt"
            // becomes "a.txt" under the alias of the second. For roots of equal length the first
            // one met stays. The comparison is case-sensitive.
            if (root.size() > bestLength && target.compare(0, root.size(), root) == 0)
            {
                best = ToAliasedPath(alias.name, target.substr(root.size()));
                bestLength = root.size();
            }
        }
    }
    // A root that matched has at least one character, so zero means that none did.
    if (bestLength == 0)
    {
        return false;
    }
    path = std::move(best);
    return true;
}

// Compares spellings only, without consulting the alias table, so two aliases of one folder give
// different paths.
bool FilePath::ArePathsEqual(std::string_view a, std::string_view b)
{
    std::string left(a);
    std::string right(b);
    Canonicalize(left);
    Canonicalize(right);
    return EqualsNoCase(left, right);
}

// Accepts a single name with no folder, alias or drive in it. Two dots in a row are refused
// anywhere, so "a..b" fails as well, and the length limit counts bytes.
bool FilePath::IsPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxPlainNameLength ||
        name.find("..") != std::string_view::npos ||
        name.find_first_of("/\\:") != std::string_view::npos)
    {
        return false;
    }
    for (const char c : name)
    {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    return true;
}
}  // namespace fs

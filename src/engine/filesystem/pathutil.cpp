/*
 * Takes apart, builds and rewrites aliased paths purely as text, without looking at the disk.
 * AliasLength and FileNameStart find where the alias ends and the file name begins, and the other
 * functions cut at these points, so they agree on the pieces. Both separators are understood on
 * input; those added are '\'.
 */
#include "engine/filesystem/pathutil.h"

#include <utility>

namespace fs
{
namespace
{
// Length of the alias with its colon, 0 when the path has none.
size_t AliasLength(std::string_view path)
{
    // The first colon ends an alias only if text and no separator precede it: "data:maps" gives 5,
    // "maps/a:b" and ":x" give 0. A drive has the same form, so "C:\x" gives 2.
    const size_t colon = path.find(':');
    if (colon == std::string_view::npos || colon == 0)
    {
        return 0;
    }
    for (size_t i = 0; i < colon; ++i)
    {
        if (IsSeparator(path[i]))
        {
            return 0;
        }
    }
    return colon + 1;
}

// Start of the file name: after the last separator, else after the alias.
size_t FileNameStart(std::string_view path)
{
    // "data:ui\logo.dds" gives 8, "data:logo.dds" gives 5, and a path ending in a separator gives
    // its full length, an empty file name.
    const size_t aliasLength = AliasLength(path);
    const size_t separator = path.find_last_of("\\/");
    if (separator != std::string_view::npos && separator >= aliasLength)
    {
        return separator + 1;
    }
    return aliasLength;
}

bool EndsWithSeparator(std::string_view text)
{
    return !text.empty() && IsSeparator(text.back());
}
}  // namespace

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool ForEachPathPart(std::string_view path, const std::function<bool(std::string_view)>& visit)
{
    size_t start = 0;
    // start may equal the size, where substr is still valid and yields an empty part that is
    // skipped. "a//./b\" visits "a" and "b". A ".." is passed on, so refusing it is up to visit,
    // whose false ends the walk.
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
        {
            ++end;
        }
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != "." && !visit(part))
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool SplitPath(std::string_view path, std::string* alias, std::string* folder, std::string* name,
               std::string* extension)
{
    if (path.empty())
    {
        return false;
    }
    const size_t aliasLength = AliasLength(path);
    const size_t fileStart = FileNameStart(path);
    const std::string_view file = path.substr(fileStart);
    // The last dot decides: "a.tar.gz" splits into "a.tar" and ".gz", and ".cfg" is all extension.
    // The alias keeps its colon, the folder its last separator and the extension its dot, so the
    // four pieces joined give the path again.
    const size_t dot = file.rfind('.');
    const size_t nameLength = dot == std::string_view::npos ? file.size() : dot;
    if (alias != nullptr)
    {
        alias->assign(path.substr(0, aliasLength));
    }
    if (folder != nullptr)
    {
        folder->assign(path.substr(aliasLength, fileStart - aliasLength));
    }
    if (name != nullptr)
    {
        name->assign(file.substr(0, nameLength));
    }
    if (extension != nullptr)
    {
        extension->assign(file.substr(nameLength));
    }
    return true;
}

std::string MakePath(std::string_view alias, std::string_view folder, std::string_view name,
                     std::string_view extension)
{
    std::string path(alias);
    // Joining characters are added only where absent, so both bare pieces and those from SplitPath
    // fit: "data", "ui", "logo", "dds" gives "data:ui\logo.dds".
    if (!alias.empty() && alias.back() != ':')
    {
        path += ':';
    }
    path += folder;
    if (!folder.empty() && !EndsWithSeparator(folder))
    {
        path += '\\';
    }
    path += name;
    if (!extension.empty())
    {
        if (extension.front() != '.')
        {
            path += '.';
        }
        path += extension;
    }
    return path;
}

std::string AppendPath(std::string_view path, std::string_view tail)
{
    while (!tail.empty() && IsSeparator(tail.front()))
    {
        tail.remove_prefix(1);
    }
    std::string joined(path);
    if (!joined.empty() && !EndsWithSeparator(joined) && joined.size() != AliasLength(joined))
    {
        joined += '\\';
    }
    joined += tail;
    return joined;
}

bool HasAlias(std::string_view path)
{
    return AliasLength(path) != 0;
}

std::string RetrieveAlias(std::string_view path)
{
    const size_t aliasLength = AliasLength(path);
    // Without the zero case, the subtraction would wrap round and the whole path would be
    // returned.
    return aliasLength == 0 ? std::string() : std::string(path.substr(0, aliasLength - 1));
}

std::string RetrieveExtension(std::string_view path)
{
    const std::string_view file = path.substr(FileNameStart(path));
    const size_t dot = file.rfind('.');
    // The dot is left out here, unlike in SplitPath. Dots in folders do not count:
    // "maps.old\readme" gives "".
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot + 1));
}

void SetAlias(std::string& path, std::string_view alias)
{
    // The old alias goes first, so an empty new one simply removes it.
    path.erase(0, AliasLength(path));
    if (!alias.empty() && alias.back() == ':')
    {
        alias.remove_suffix(1);
    }
    if (!alias.empty())
    {
        path.insert(0, std::string(alias) + ':');
    }
}

void SetFileName(std::string& path, std::string_view fileName)
{
    // The old extension goes with the name: "data:ui\a.dds" with "b.txt" becomes "data:ui\b.txt".
    path.erase(FileNameStart(path));
    path += fileName;
}

void SetExtension(std::string& path, std::string_view extension)
{
    const size_t fileStart = FileNameStart(path);
    const size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder and must stay: "maps.old\readme" with "txt"
    // becomes "maps.old\readme.txt".
    if (dot != std::string::npos && dot >= fileStart)
    {
        path.erase(dot);
    }
    if (!extension.empty())
    {
        if (extension.front() != '.')
        {
            path += '.';
        }
        path += extension;
    }
}

void BracketConvert(std::string& path)
{
    for (char& c : path)
    {
        if (c == '/')
        {
            c = '\\';
        }
    }
}

void Canonicalize(std::string& path)
{
    const size_t aliasLength = AliasLength(path);
    // rest is a view into path, so the result is built separately and path is replaced last.
    const std::string_view rest = std::string_view(path).substr(aliasLength);
    std::string result = path.substr(0, aliasLength);
    if (!rest.empty() && IsSeparator(rest.front()))
    {
        result += '\\';
    }
    bool wrotePart = false;
    ForEachPathPart(rest,
                    [&](std::string_view part)
                    {
                        if (wrotePart)
                        {
                            result += '\\';
                        }
                        result += part;
                        wrotePart = true;
                        return true;
                    });
    // When no part was written, a rest of "/" already has its '\' from the front, and a second
    // would double it.
    if (wrotePart && EndsWithSeparator(rest))
    {
        result += '\\';
    }
    path = std::move(result);
}
}  // namespace fs

#pragma once

// Text helpers for the paths of the file system: "alias:folder\name.ext". An alias is the text
// before the first colon when no separator comes before it. '\' and '/' are both separators;
// the forms these helpers build use '\'. Nothing here touches the disk or the alias table.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/asciicase.h"

namespace fs
{
// Splits a path into its alias with the colon ("data:"), its folder with the trailing separator
// ("Maps\Test\"), its file name without extension and its extension with the dot (".rec").
// Any output may be null. False for an empty path.
bool SplitPath(std::string_view path, std::string* alias, std::string* folder, std::string* name,
               std::string* extension);

// Joins the parts of SplitPath; each part may come with or without its colon, separator or dot.
std::string MakePath(std::string_view alias, std::string_view folder, std::string_view name,
                     std::string_view extension);

// Appends `tail` to `path` with one separator between them.
std::string AppendPath(std::string_view path, std::string_view tail);

// Whether the path starts with an alias, and that alias without its colon ("" when none).
bool HasAlias(std::string_view path);
std::string RetrieveAlias(std::string_view path);

// The extension of the file name without its dot ("" when none).
std::string RetrieveExtension(std::string_view path);

// In place: replaces the alias (an empty one removes it; a trailing colon is optional), the file
// name with its extension, or the extension (empty removes it; a leading dot is optional).
void SetAlias(std::string& path, std::string_view alias);
void SetFileName(std::string& path, std::string_view fileName);
void SetExtension(std::string& path, std::string_view extension);
inline void SetExtension(std::string& path, std::nullptr_t)
{
    SetExtension(path, std::string_view());
}

// In place: every '/' becomes '\', so that names spelt with either separator give one key.
void BracketConvert(std::string& path);

// In place: separators become '\', runs of them collapse to one and "." parts are dropped.
// ".." parts are kept: resolving them is the caller's business.
void Canonicalize(std::string& path);

// ASCII case folding, as the file system compares names.
using base::EqualsNoCase;
using base::ToLowerAscii;

bool IsSeparator(char c);
// Hands each part of the path between its separators to `visit` in order, leaving out empty
// parts and "."; stops when `visit` returns false. False when it was stopped.
bool ForEachPathPart(std::string_view path, const std::function<bool(std::string_view)>& visit);
}  // namespace fs

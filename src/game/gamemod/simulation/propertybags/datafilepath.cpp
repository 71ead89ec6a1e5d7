/*
 * Turns an art name into a path below "DATA:", reads that file and parses its bytes into an
 * attribute tree. ReadArtFile goes through MakeArtFilePath first, so a refused name never reaches
 * the file system; parsing is a separate step that the caller runs on the bytes.
 */
#include "game/gamemod/simulation/propertybags/datafilepath.h"

#include <utility>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"

namespace
{
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}
}  // namespace

bool MakeArtFilePath(std::string_view artName, std::string_view extension, size_t maxPathLength,
                     std::string& path, std::string& reason)
{
    static constexpr std::string_view kPrefix = "DATA:";
    if (artName.empty())
    {
        reason = "the model name is empty";
        return false;
    }
    // A path of exactly the limit passes. "tank" with ".coverbox" needs 5 + 4 + 9 = 18 bytes.
    if (kPrefix.size() + artName.size() + extension.size() > maxPathLength)
    {
        reason = "the path would be longer than " + std::to_string(maxPathLength) + " bytes";
        return false;
    }
    if (IsSeparator(artName.front()) || artName.find(':') != std::string_view::npos)
    {
        reason = "the model name is an absolute path";
        return false;
    }
    size_t partStart = 0;
    // Runs one step past the last character so that the final part is checked as well; otherwise
    // "a/.." would get through.
    for (size_t i = 0; i <= artName.size(); ++i)
    {
        // The cast keeps bytes from 0x80 up from counting as negative, and so as control
        // characters, where char is signed.
        if (i < artName.size() && static_cast<unsigned char>(artName[i]) < 0x20)
        {
            reason = "the model name holds a control character";
            return false;
        }
        if (i == artName.size() || IsSeparator(artName[i]))
        {
            // Compares whole parts, so "a..b" is accepted while "a/../b" is refused.
            if (artName.substr(partStart, i - partStart) == "..")
            {
                reason = "the model name holds a '..' part";
                return false;
            }
            partStart = i + 1;
        }
    }
    path.assign(kPrefix);
    path.append(artName);
    path.append(extension);
    return true;
}

bool ReadArtFile(std::string_view artName, std::string_view extension, size_t maxPathLength,
                 std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    // Built in a local so that the caller's path changes only after the read has succeeded.
    std::string made;
    if (!MakeArtFilePath(artName, extension, maxPathLength, made, error))
    {
        return false;
    }
    if (fs::FilePath::GetFileType(made) != fs::FileTypeFile)
    {
        error = made + " is no file";
        return false;
    }
    if (!PropertyBagGroupManager::ReadSourceFile(made, bytes, error))
    {
        error = made + ": " + error;
        return false;
    }
    path = std::move(made);
    return true;
}

bool ParseArtFileBytes(std::span<const uint8_t> bytes, const std::string& relativeName,
                       AttributeTree& tree, std::string& error)
{
    AttrReadError readError;
    // The bytes themselves decide between the binary and the text form, not the file's extension.
    if (!AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, readError))
    {
        error = readError.Describe(relativeName);
        return false;
    }
    return true;
}

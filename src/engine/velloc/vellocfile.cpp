/*
 * Moves whole text files between disk and memory for Lua loading and saving. A path read picks the
 * alias-aware opener or the plain one, then hands the open stream to the stream reader, which
 * checks the size before it reads. Writes turn an aliased path into a disk path and then replace
 * the file. Failures return false with a line of text in `error`.
 */
#include "engine/velloc/vellocfile.h"

#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filepathhdraw.h"
#include "engine/util/wholefile.h"

namespace velloc
{
bool ReadSourceStream(fs::ByteStream& stream, size_t maxBytes, std::string& out, std::string& error)
{
    if (!stream.CanRead())
    {
        error = "the stream cannot be read";
        return false;
    }
    // Checked before the read, so an oversized file costs no memory; exactly maxBytes still
    // passes.
    if (stream.Remaining() > maxBytes)
    {
        error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!stream.ReadRemaining(bytes))
    {
        error = "the file cannot be read";
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool ReadSourceFile(const std::string& path, size_t maxBytes, std::string& out, std::string& error)
{
    fs::ByteStreamProxy stream =
        fs::FilePath::ContainsAlias(path)
            ? fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead)
            : fs::FilePathHDRaw::UnaliasedFileOpen(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        error = "cannot open '" + path + "'";
        return false;
    }
    if (!ReadSourceStream(stream, maxBytes, out, error))
    {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error)
{
    std::string diskPath = path;
    // A path without an alias skips the conversion and is written as given.
    if (fs::FilePath::ContainsAlias(path) &&
        !fs::FilePath::ConvertFromAlias(diskPath, fs::ByteStream::ModeWrite))
    {
        error = "cannot write '" + path + "': no writable folder";
        return false;
    }
    return util::WriteFileReplacing(diskPath, data, error);
}
}  // namespace velloc

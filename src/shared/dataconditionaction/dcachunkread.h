#pragma once

// Helpers shared by the data and condition chunk readers and the data instance: the bounded
// name reader, the false-answering form of a throwing reader, and the link through which a
// data instance that goes away tells the collections still attached to it.

#include <cstddef>
#include <string>

#include "engine/filesystem/chunky.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcadata.h"

namespace dca::detail
{
// Names are bounded: one of this many bytes or more is refused.
constexpr size_t kMaxNameBytes = 256;

// Reads a text as a key; a text of kMaxNameBytes or more, or one holding a zero byte (a key's
// text ends there, so it would be written back cut short), is a Chunky::Exception naming `what`.
inline Key ReadBoundedName(fs::ByteStreamAdapter& in, const char* what)
{
    std::string text;
    in.ReadString(text, kMaxNameBytes);
    if (text.size() >= kMaxNameBytes)
    {
        throw fs::Chunky::Exception(std::string(what) + ": a name of 256 bytes or more");
    }
    if (text.find('\0') != std::string::npos)
    {
        throw fs::Chunky::Exception(std::string(what) + ": a name holding a zero byte");
    }
    return GetKey(text);
}

// Runs a throwing chunk reader; on a read error leaves the chunks it entered again (so the
// caller's reader stays usable) and answers false.
template <typename Read>
bool ReadOrRefuse(fs::Chunky& chunky, Read read)
{
    const size_t depth = chunky.GetDepth();
    try
    {
        read();
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        try
        {
            while (chunky.GetDepth() > depth)
            {
                chunky.PopChunk();
            }
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
        return false;
    }
}

// A change callback that must hear of its data instance's destruction (a condition
// collection's): the data instance calls OnDataDestroyed for each one still registered.
class DataLinkCallback : public DataBP::Callback
{
public:
    virtual void OnDataDestroyed(Data& data) = 0;
};
}  // namespace dca::detail

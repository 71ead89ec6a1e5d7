#include "kits/steam/protocol/bodyfields.h"

namespace SteamKit::Protocol
{
bool ReadBoundedText(base::ByteReader& reader, std::string& text, size_t limit)
{
    return reader.ReadByteArray(text, limit);
}

bool WriteBoundedText(base::ByteWriter& writer, std::string_view text, size_t limit)
{
    if (text.size() > limit)
    {
        return false;
    }
    return writer.WriteByteArray(text);
}
}  // namespace SteamKit::Protocol

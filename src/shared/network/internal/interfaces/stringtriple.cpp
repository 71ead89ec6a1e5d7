/*
 * Turns the identity into bytes and back; both directions name the fields in one order, so a
 * reader meets what a writer put.
 */
#include "shared/network/internal/interfaces/stringtriple.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool StringTriple::Write(MessageBuffer& out) const
{
    return out.WriteNarrowString(modName) && out.WriteNarrowString(modVersion) &&
           out.WriteNarrowString(modDllFile) && out.WriteUInt32(dataCRC) &&
           out.WriteUInt32(appBinaryCRC) && out.WriteUInt32(modDllCRC) && out.WriteBool(isDevMode);
}

bool StringTriple::Read(MessageBuffer& in)
{
    // A failure midway leaves the fields before it already overwritten, so use the object only
    // after true.
    return in.ReadNarrowString(modName) && in.ReadNarrowString(modVersion) &&
           in.ReadNarrowString(modDllFile) && in.ReadUInt32(dataCRC) &&
           in.ReadUInt32(appBinaryCRC) && in.ReadUInt32(modDllCRC) && in.ReadBool(isDevMode);
}
}  // namespace Net

/*
 * Carries an automatch team's statistics over the wire and gives the team a short text form. Write
 * and Read chain the same fields in the same order with &&, so a field added to one must be added
 * to the other at the same place.
 */
#include "shared/network/internal/interfaces/partystatsrecord.h"

#include "shared/assist/messagebuffer.h"
#include "shared/assist/stringformat.h"

namespace Net
{
bool PartyStatsRecord::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(partyID) &&
           out.WriteList(members,
                         [](MessageBuffer& buffer, const Member& member) {
                             return buffer.WriteUInt64(member.userID) &&
                                    buffer.WritePrefixedWideString(member.name);
                         }) &&
           out.WriteList(raceRecords, [](MessageBuffer& buffer, const StatsEntry& entry)
                         { return entry.Write(buffer); }) &&
           out.WriteUInt8AsInt(kind);
}

bool PartyStatsRecord::Read(MessageBuffer& in)
{
    // ReadList is given each entry's smallest size: 12 bytes for a member are an 8-byte id and 4
    // bytes for an empty name. A failure leaves the later fields as they were.
    return in.ReadUInt64(partyID) &&
           in.ReadList(members, Member::kMinWireBytes,
                       [](MessageBuffer& buffer, Member& member) {
                           return buffer.ReadUInt64(member.userID) &&
                                  buffer.ReadPrefixedWideString(member.name);
                       }) &&
           in.ReadList(raceRecords, StatsEntry::kMinWireBytes,
                       [](MessageBuffer& buffer, StatsEntry& entry)
                       { return entry.Read(buffer); }) &&
           in.ReadUInt8AsInt(kind);
}

std::string PartyStatsRecord::Describe() const
{
    std::u16string names;
    for (size_t i = 0; i < members.size(); ++i)
    {
        names += i == 0 ? u"" : u", ";
        names += members[i].name;
    }
    std::string text;
    // Id 0x100000005 with members A and B gives "[1:5 A, B]".
    ast::StringFormat(text, "[%u:%u %ws]", static_cast<uint32_t>(partyID >> 32),
                      static_cast<uint32_t>(partyID), names.c_str());
    return text;
}
}  // namespace Net

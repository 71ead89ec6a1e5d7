#include "kits/steam/online/onlinebodies.h"

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "kits/steam/protocol/bodyfields.h"

namespace SteamKit::Online::Bodies
{
bool WriteHello(std::vector<uint8_t>& out, const std::string& userName, AppId_t appID)
{
    std::vector<uint8_t> body;
    base::ByteWriter writer(body);
    if (userName.empty() || !Protocol::WriteKey(writer, userName))
    {
        return false;
    }
    writer.WriteU32(appID);
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

bool ReadHelloAnswer(std::span<const uint8_t> body, OnlineIdentity& identity)
{
    base::ByteReader reader(body);
    uint64_t steamID = 0;
    OnlineIdentity read;
    if (!reader.ReadU64(steamID) || !Protocol::ReadKey(reader, read.personaName) ||
        !Protocol::ReadBoundedText(reader, read.country, 2) || !reader.ReadU32(read.region) ||
        !reader.ReadU32(read.serverTime) || !reader.IsAtEnd())
    {
        return false;
    }
    read.steamID = CSteamID(steamID);
    if (!read.steamID.IsValid() ||
        read.steamID.GetAccountType() != CSteamID::kAccountTypeIndividual)
    {
        return false;
    }
    identity = read;
    return true;
}

void ReadError(std::span<const uint8_t> body, uint16_t& code)
{
    base::ByteReader reader(body);
    uint16_t read = 0;
    code = reader.ReadU16(read) ? read : 0;
}

bool ReadNotice(std::span<const uint8_t> body, Notice& notice)
{
    base::ByteReader reader(body);
    uint16_t kind = 0;
    if (!reader.ReadU16(kind) || kind != static_cast<uint16_t>(NoticeKind::LoggedInElsewhere) ||
        !reader.IsAtEnd())
    {
        return false;
    }
    notice.kind = static_cast<NoticeKind>(kind);
    return true;
}
}  // namespace SteamKit::Online::Bodies

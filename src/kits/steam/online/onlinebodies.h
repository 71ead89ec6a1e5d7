#pragma once

// The client's readers and writers of frame bodies. Every reader checks each field against
// the bytes present and its limit and answers false, its output untouched, for a body it
// refuses.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kits/steam/online/onlineclient.h"

namespace SteamKit::Online::Bodies
{
bool WriteHello(std::vector<uint8_t>& out, const std::string& userName, AppId_t appID);
bool ReadHelloAnswer(std::span<const uint8_t> body, OnlineIdentity& identity);
// An Error frame's code (0 when the body holds none).
void ReadError(std::span<const uint8_t> body, uint16_t& code);

enum class NoticeKind : uint16_t
{
    LoggedInElsewhere = 1,
};

struct Notice
{
    NoticeKind kind = NoticeKind::LoggedInElsewhere;
};
bool ReadNotice(std::span<const uint8_t> body, Notice& notice);
}  // namespace SteamKit::Online::Bodies

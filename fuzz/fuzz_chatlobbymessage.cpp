// Fuzz target: a lobby chat message as another member sent it, through the chat service's
// reader. Whatever arrives, a message that reads holds no count over 0xFFFF, and what it holds
// written again reads back the same (a text of at most 256 units, lists of any size it took).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzzcheck.h"
#include "shared/network/steam/steamchatmessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Message = Net::ChatLobbyMessage;
    using fuzzsupport::Check;
    Message::Message read;
    if (!Message::Read(std::span<const uint8_t>(data, size), read))
    {
        return 0;
    }
    Check(size >= Message::kMinMessageBytes);
    Check(read.text.size() <= Message::kMaxCount && read.banned.size() <= Message::kMaxCount &&
          read.unbanned.size() <= Message::kMaxCount);
    std::vector<uint8_t> again;
    Message::Message back;
    if (read.type == Message::kTypeText && read.text.size() <= Message::kMaxTextCharacters - 1)
    {
        Message::WriteText(again, read.flag, read.text);
        Check(again.size() <= Message::kMaxMessageBytes);
        Check(Message::Read(again, back) && back.type == read.type && back.flag == read.flag &&
              back.text == read.text);
    }
    else if (read.type == Message::kTypeBanRefresh)
    {
        Check(Message::WriteBanRefresh(again, read.banned, read.unbanned));
        Check(Message::Read(again, back) && back.banned == read.banned &&
              back.unbanned == read.unbanned);
    }
    return 0;
}

// Fuzz target: the chat lobby's saved channel list ("Joined_Chat_Lobby.sav") as the account's
// user storage hands it over. Any input is refused whole or gives at most the channel limit of
// valid channel names; the names written back read as the same list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/joinedchatlobby.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::u16string> names;
    std::string error;
    if (!JoinedChatLobby::Read(std::span<const uint8_t>(data, size), names, error))
    {
        Check(names.empty());
        Check(!error.empty());
        return 0;
    }
    Check(names.size() <= JoinedChatLobby::kMaxNames);
    for (const std::u16string& name : names)
    {
        Check(JoinedChatLobby::IsValidChannelName(name));
    }
    const std::vector<uint8_t> written = JoinedChatLobby::Write(names);
    std::vector<std::u16string> again;
    Check(JoinedChatLobby::Read(written, again, error));
    Check(again == names);
    return 0;
}

// The chat service's channel jobs in their least form: the channel search completes the cache
// entry without data, no join or leave job is made, and built-in channels are not joined.

#include <utility>

#include "shared/network/steam/steamchatservice.h"

namespace Net
{
OwnedJob SteamChatService::CreateChatChannelsAsync(OwnedRequest request)
{
    return ChatService::CreateChatChannelsAsync(std::move(request));
}

OwnedJob SteamChatService::JoinChannelByName(const std::u16string& /*name*/)
{
    return nullptr;
}

OwnedJob SteamChatService::JoinChannelByID(uint64_t /*channelID*/, uint8_t /*flag*/)
{
    return nullptr;
}

OwnedJob SteamChatService::JoinDefaultChannel()
{
    return nullptr;
}

OwnedJob SteamChatService::LeaveChannel(uint64_t /*channelID*/)
{
    return nullptr;
}

int32_t SteamChatService::JoinSpecialChannel(uint64_t /*channelID*/)
{
    return kJoinResultFailed;
}

bool SteamChatService::LeaveSpecialChannel(uint64_t /*channelID*/)
{
    return false;
}

void SteamChatService::HandleChannelRemoved(uint64_t channelID)
{
    if (RemoveChannel(channelID))
    {
        NotifyChannelsChanged();
    }
}

void SteamChatService::ConsolidateDuplicateChannels(CSteamID /*keeperLobby*/) {}

void SteamChatService::RethinkDuplicateChannels(ConsolidationJoins& /*joins*/) {}
}  // namespace Net

#include "kits/steam/steamid.h"

bool CSteamID::IsValid() const
{
    const uint32_t universe = GetUniverse();
    if (universe == kUniverseInvalid || universe > kUniverseLast)
    {
        return false;
    }
    const uint32_t type = GetAccountType();
    if (type == kAccountTypeInvalid || type == kAccountTypeUnnamed || type > kAccountTypeAnonUser)
    {
        return false;
    }
    if (GetAccountID() == 0)
    {
        return false;
    }
    const uint32_t instance = GetAccountInstance();
    if (type == kAccountTypeClan)
    {
        return instance == 0;
    }
    if (type == kAccountTypeChat)
    {
        // The matchmaking flag only ever comes with the lobby flag.
        return (instance & kChatInstanceFlags) != kChatInstanceFlagMMSLobby;
    }
    return (instance & kChatInstanceFlags) == 0;
}

#pragma once

// A Steam id: one 64-bit value naming a user, a group, a chat room or lobby, a server...
//
//   bits  0-31  account id
//   bits 32-51  account instance (20 bits; for chat ids the top bits carry the chat flags)
//   bits 52-55  account type
//   bits 56-63  universe
//
// Validity (IsValid) is our rule, checked part by part:
//   - the universe is a named one, 1 (public) to 5 (rc); 0 and anything above 5 are invalid;
//   - the account type is a named one: 1 to 8 or 10; 0 (invalid), 9 (no name) and anything
//     above 10 are invalid;
//   - the account id is not 0;
//   - the instance: a clan's is 0; a chat id may carry the lobby flag (0x40000), and with it
//     the matchmaking-lobby flag (0x20000), besides its number; no other type carries either.
// The nil id (all bits 0) is therefore invalid.

#include <cstdint>

class CSteamID
{
public:
    // Universes.
    static constexpr uint32_t kUniverseInvalid = 0;
    static constexpr uint32_t kUniversePublic = 1;
    static constexpr uint32_t kUniverseLast = 5;  // the highest named universe ("rc")

    // Account types.
    static constexpr uint32_t kAccountTypeInvalid = 0;
    static constexpr uint32_t kAccountTypeIndividual = 1;
    static constexpr uint32_t kAccountTypeClan = 7;
    static constexpr uint32_t kAccountTypeChat = 8;
    static constexpr uint32_t kAccountTypeUnnamed = 9;
    static constexpr uint32_t kAccountTypeAnonUser = 10;

    // Instances. A user's default instance is 1, every other type's 0.
    static constexpr uint32_t kInstanceMask = 0xFFFFF;
    static constexpr uint32_t kDefaultUserInstance = 1;
    // Chat-id flags in the instance: a lobby, and with the lobby flag a matchmaking lobby.
    static constexpr uint32_t kChatInstanceFlagLobby = 0x40000;
    static constexpr uint32_t kChatInstanceFlagMMSLobby = 0x20000;
    static constexpr uint32_t kChatInstanceFlags =
        kChatInstanceFlagLobby | kChatInstanceFlagMMSLobby;

    // The nil id.
    constexpr CSteamID() = default;
    constexpr explicit CSteamID(uint64_t value) : m_value(value) {}
    // From the parts; each is cut to its width (the instance to 20 bits, type to 4, universe
    // to 8).
    constexpr CSteamID(uint32_t accountID, uint32_t instance, uint32_t accountType,
                       uint32_t universe)
        : m_value(uint64_t{accountID} | (uint64_t{instance & kInstanceMask} << 32) |
                  (uint64_t{accountType & 0xF} << 52) | (uint64_t{universe & 0xFF} << 56))
    {
    }

    constexpr uint64_t ToUint64() const { return m_value; }
    constexpr uint32_t GetAccountID() const { return static_cast<uint32_t>(m_value); }
    constexpr uint32_t GetAccountInstance() const
    {
        return static_cast<uint32_t>(m_value >> 32) & kInstanceMask;
    }
    constexpr uint32_t GetAccountType() const { return static_cast<uint32_t>(m_value >> 52) & 0xF; }
    constexpr uint32_t GetUniverse() const { return static_cast<uint32_t>(m_value >> 56); }

    // The rule in the header comment.
    bool IsValid() const;

    constexpr bool operator==(const CSteamID&) const = default;

private:
    uint64_t m_value = 0;
};

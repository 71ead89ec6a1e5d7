#pragma once

// ISteamUser of the online client: logged on while the service has let the user in; the id the
// service gave (kept while the connection is gone, nil before the first login). Voice is the
// client's own (steamvoice.h): it travels in the program's sessions, not through the service.

#include "kits/steam/steamuser.h"
#include "kits/steam/steamvoice.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineUser : public ISteamUser
{
public:
    explicit OnlineUser(OnlineClient& client) : m_client(client) {}

    bool BLoggedOn() override;
    CSteamID GetSteamID() override;
    void StartVoiceRecording() override;
    void StopVoiceRecording() override;
    EVoiceResult GetAvailableVoice(uint32_t* compressedBytes) override;
    EVoiceResult GetVoice(bool wantCompressed, void* dest, uint32_t destSize,
                          uint32_t* bytesWritten) override;
    EVoiceResult DecompressVoice(const void* compressed, uint32_t compressedSize, void* dest,
                                 uint32_t destSize, uint32_t* bytesWritten,
                                 uint32_t desiredSampleRate) override;
    uint32_t GetVoiceOptimalSampleRate() override;

private:
    OnlineClient& m_client;
    VoiceRecorder m_voice;
};
}  // namespace SteamKit::Online

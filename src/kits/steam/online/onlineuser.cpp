#include "kits/steam/online/onlineuser.h"

#include "kits/steam/online/onlineclient.h"

namespace SteamKit::Online
{
bool OnlineUser::BLoggedOn()
{
    return m_client.IsLoggedOn();
}

CSteamID OnlineUser::GetSteamID()
{
    return m_client.GetIdentity().steamID;
}

void OnlineUser::StartVoiceRecording()
{
    m_voice.Start();
}

void OnlineUser::StopVoiceRecording()
{
    m_voice.Stop();
}

EVoiceResult OnlineUser::GetAvailableVoice(uint32_t* compressedBytes)
{
    return m_voice.GetAvailable(compressedBytes);
}

EVoiceResult OnlineUser::GetVoice(bool wantCompressed, void* dest, uint32_t destSize,
                                  uint32_t* bytesWritten)
{
    return m_voice.Get(wantCompressed, dest, destSize, bytesWritten);
}

EVoiceResult OnlineUser::DecompressVoice(const void* compressed, uint32_t compressedSize,
                                         void* dest, uint32_t destSize, uint32_t* bytesWritten,
                                         uint32_t desiredSampleRate)
{
    return DecodeVoicePacket(compressed, compressedSize, dest, destSize, bytesWritten,
                             desiredSampleRate);
}

uint32_t OnlineUser::GetVoiceOptimalSampleRate()
{
    return kVoiceSampleRate;
}
}  // namespace SteamKit::Online

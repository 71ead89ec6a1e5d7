#pragma once

// The Steam client's user interface: whether the client is logged on to the online service,
// who the local user is, and the user's voice. Null while no Steam client runs (steamclient.h).
// Offline (no service, or the service out of reach) the client is not logged on and the id is
// the nil id; voice records and decodes either way (steamvoice.h: the capture source and the
// compressed form).

#include "kits/steam/steamtypes.h"

class ISteamUser
{
public:
    virtual ~ISteamUser() = default;

    virtual bool BLoggedOn() = 0;
    // The local user; the nil id before the first login.
    virtual CSteamID GetSteamID() = 0;

    // Voice. Recording runs from Start to Stop; the voice captured meanwhile is taken in
    // compressed form: GetAvailableVoice tells its size, GetVoice copies it out (compressed
    // only). DecompressVoice turns compressed voice into 16-bit mono PCM at a sample rate
    // (GetVoiceOptimalSampleRate, or another Opus rate); `bytesWritten` tells what the voice
    // needs when it answers BufferTooSmall.
    virtual void StartVoiceRecording() = 0;
    virtual void StopVoiceRecording() = 0;
    virtual EVoiceResult GetAvailableVoice(uint32_t* compressedBytes) = 0;
    virtual EVoiceResult GetVoice(bool wantCompressed, void* dest, uint32_t destSize,
                                  uint32_t* bytesWritten) = 0;
    virtual EVoiceResult DecompressVoice(const void* compressed, uint32_t compressedSize,
                                         void* dest, uint32_t destSize, uint32_t* bytesWritten,
                                         uint32_t desiredSampleRate) = 0;
    virtual uint32_t GetVoiceOptimalSampleRate() = 0;
};

ISteamUser* SteamUser();

namespace SteamKit
{
// Tests: answer with this interface (not owned); null removes it again.
void SetUserForTesting(ISteamUser* user);
}  // namespace SteamKit

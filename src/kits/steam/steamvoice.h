#pragma once

// The client's voice: what ISteamUser's voice calls run on. There is no microphone: a recorder
// captures from the capture source, a synthetic tone unless the program gave samples to play in
// a loop, at the pace of the client's clock (SteamKit::NowMs), and compresses it with Opus at
// 16 kHz mono in 20 ms frames. The compressed bytes are our own voice packet
// (docs/formats/voicepacket.md): a version byte, then frames, each a 16-bit little-endian
// length and that many bytes of one Opus packet. Decoding checks every length and count and
// refuses anything else.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kits/steam/steamtypes.h"
#include "kits/steam/steamuser.h"

namespace SteamKit
{
inline constexpr uint32_t kVoiceSampleRate = 16000;
inline constexpr uint32_t kVoiceFrameSamples = kVoiceSampleRate / 50;  // 20 ms
inline constexpr uint8_t kVoicePacketVersion = 1;
// The longest Opus packet of one frame, and the most frames one voice packet holds.
inline constexpr uint32_t kMaxVoiceFrameBytes = 1275;
inline constexpr uint32_t kMaxVoicePacketFrames = 250;

// The capture source of the recorders that start from now on: `samples` of mono 16-bit PCM at
// `sampleRate` (8 to 192 kHz), played in a loop; false (the source as it was) for no samples or
// a rate outside that range.
bool SetVoiceCaptureSamples(const std::vector<int16_t>& samples, int32_t sampleRate);
// Back to the synthetic tone (a 440 Hz sine), the default.
void ResetVoiceCaptureSource();
bool IsVoiceCaptureTone();

// Compresses 16 kHz PCM into one voice packet: 20 ms frames, a shorter end in 10, 5 and 2.5 ms
// frames (less than 2.5 ms at the end is left out); false when there is no whole frame, more
// than kMaxVoicePacketFrames would be needed or the encoder fails.
bool EncodeVoicePacket(const int16_t* pcm, size_t samples, std::vector<uint8_t>& packet);
// Decodes a voice packet into 16-bit PCM at `sampleRate` (one of Opus's: 8, 12, 16, 24 or
// 48 kHz). `written` gets the bytes the packet decodes to, also when they do not fit
// (BufferTooSmall); DataCorrupted for anything that is no well-formed packet.
EVoiceResult DecodeVoicePacket(const void* packet, uint32_t size, void* dest, uint32_t destSize,
                               uint32_t* written, uint32_t sampleRate);

// One client's recording. Thread-safe: the program starts and stops it on one thread and takes
// the voice on another.
class VoiceRecorder
{
public:
    VoiceRecorder();
    ~VoiceRecorder();
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    // Starting while recording changes nothing; stopping drops what was not taken.
    void Start();
    void Stop();
    bool IsRecording() const;

    // Compresses what was captured since the last call (at most the last 200 ms) and answers
    // the compressed bytes waiting; NoData when none, NotRecording while stopped.
    EVoiceResult GetAvailable(uint32_t* compressedBytes);
    // Hands out the waiting bytes (compressed only: UnsupportedCodec otherwise);
    // BufferTooSmall, keeping them, when they do not fit.
    EVoiceResult Get(bool wantCompressed, void* dest, uint32_t destSize, uint32_t* written);

private:
    struct Encoder;
    void CaptureFrame(int16_t* out);

    mutable std::mutex m_mutex;
    std::unique_ptr<Encoder> m_encoder;  // while recording
    std::vector<int16_t> m_source;       // at 16 kHz; empty: the tone
    size_t m_position = 0;               // the next sample of the source
    int64_t m_captureMs = 0;             // the clock time captured up to
    std::vector<uint8_t> m_pending;      // a voice packet not taken yet
    uint32_t m_pendingFrames = 0;
};

// ISteamUser's voice calls as every client has them (online or offline): a recorder of its own
// and the voice packet decoder, at kVoiceSampleRate.
class VoiceUser : public ISteamUser
{
public:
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
    VoiceRecorder m_voice;
};
}  // namespace SteamKit

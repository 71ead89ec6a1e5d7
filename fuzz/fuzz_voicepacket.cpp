// Fuzz target: voice a peer sent, through the Steam voice service's decoding as the match hands
// it on. Whatever the bytes, exactly one voice event is raised; decoded voice is never more than
// one second, the decoding buffer never grows past that, and what is delivered is what the
// kit's decoder makes of the packet.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzzcheck.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamvoice.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/voiceevents.h"
#include "shared/network/steam/steamvoiceservice.h"

using fuzzsupport::Check;

namespace
{
class Heard final : public Net::VoiceChatListener
{
public:
    void OnVoiceChatEvent(const Net::VoiceChatEvent& event) override
    {
        ++events;
        if (const auto* received = Net::EventAs<Net::VoiceReceivedEvent>(event))
        {
            succeeded = received->succeeded != 0;
            pcm = received->pcm;
        }
    }
    int events = 0;
    bool succeeded = false;
    std::vector<int16_t> pcm;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SteamKit::OfflineUser user;
    SteamKit::SetUserForTesting(&user);
    const std::vector<uint8_t> packet(data, data + size);
    Net::SteamVoiceService service;
    Heard heard;
    service.SubmitVoiceForPlayer(5, packet);

    const uint32_t rate = SteamKit::kVoiceSampleRate;
    Check(heard.events == 1);
    Check(service.GetBufferBytes() <= Net::SteamVoiceService::MaxDecodedBytes(rate));
    Check(heard.pcm.size() * 2 <= Net::SteamVoiceService::MaxDecodedBytes(rate));
    Check(heard.succeeded || heard.pcm.empty());
    if (heard.succeeded)
    {
        std::vector<int16_t> direct(Net::SteamVoiceService::MaxDecodedBytes(rate) / 2);
        uint32_t written = 0;
        Check(SteamKit::DecodeVoicePacket(packet.data(), static_cast<uint32_t>(packet.size()),
                                          direct.data(), static_cast<uint32_t>(direct.size() * 2),
                                          &written, rate) == k_EVoiceResultOK);
        direct.resize(written / 2);
        Check(direct == heard.pcm);
    }
    SteamKit::SetUserForTesting(nullptr);
    return 0;
}

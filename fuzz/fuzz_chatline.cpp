// Fuzz target: a chat line received from another machine, through the HUD chat's display.
// Byte 0 is the sender (bit 7 set: system text; the low bits its id), byte 1 the channel, byte
// 2 the flag (bit 0) and the name's length in 16-bit units (bits 1 to 7); the name and the text
// follow as 16-bit units. Whatever arrives, the chat writes at most one message of the line's
// kind, and its name and text are the line's own cut to 256 units: a placeholder or markup in
// them is never read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/ingamechatpanelmp.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
using fuzzsupport::Check;

class Session : public InGameChatSession
{
public:
    uint32_t GetGameType() const override { return 16; }
    bool IsNetworkCampaign() const override { return false; }
    std::vector<Member> GetMembers() const override { return {{0, false, false, true}}; }
    bool IsPushToTalkHeld() const override { return false; }
    bool IsHiddenSender(uint32_t, bool) const override { return false; }
    void Send(bool, const std::u16string&) override {}
};

std::u16string Units(const uint8_t* data, size_t count)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < count; i += 2)
    {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
    {
        return 0;
    }
    InGameChatMessage message;
    message.hasSender = (data[0] & 0x80) == 0;
    message.senderId = data[0] & 0x0F;
    message.channel = static_cast<int8_t>(data[1]) % 6;
    message.flag = data[2] & 1;
    const size_t nameBytes = std::min<size_t>(static_cast<size_t>(data[2] >> 1) * 2, size - 3);
    message.senderName = Units(data + 3, nameBytes);
    message.text = Units(data + 3 + nameBytes, size - 3 - nameBytes);

    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("chat.uid", 600, 400)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    auto* panel = new InGameChatPanelMP(view.Get(), false);
    SFMovieManager::Instance()->AddMovie(panel, InGameChatPanelMP::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    {
        BindingHost host(nullptr, nullptr);
        auto* binding = new BindingInGameChatPanelMP(&host);
        binding->SetSession(std::make_unique<Session>());
        host.AddBinding(binding);
        host.Update(BindingUpdateContext(nullptr, nullptr, nullptr, nullptr));
        binding->OnChatMessage(message);

        int written = 0;
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind != GFxJournalKind::Invoke || entry.name != "Receive_AddMessage")
                {
                    return;
                }
                ++written;
                Check(entry.args.size() == 3);
                const int kind = static_cast<int>(entry.args[2].GetNumber());
                Check(kind == BindingInGameChatPanelMP::KindOf(message));
                const std::u16string& name = entry.args[0].GetStringW();
                const std::u16string& text = entry.args[1].GetStringW();
                // No string table is loaded: the formats are missing and leave the texts as
                // they came.
                Check(name == (kind == BindingInGameChatPanelMP::kKindSystem
                                   ? std::u16string()
                                   : BindingInGameChatPanelMP::Cut(message.senderName)));
                Check(text == BindingInGameChatPanelMP::Cut(message.text));
                Check(name.size() <= BindingInGameChatPanelMP::kMaxShownChars &&
                      text.size() <= BindingInGameChatPanelMP::kMaxShownChars);
            });
        Check(written == (BindingInGameChatPanelMP::KindOf(message) >= 0 ? 1 : 0));
    }
    SFMovieManager::Destroy();
    ClearPanelMovieID(InGameChatPanelMP::kPanelSlot);
    return 0;
}

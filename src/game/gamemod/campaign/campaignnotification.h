#pragma once

// A notice the War Room shows the player between missions: a localised text and an icon.
// Profile form: the entry's "loc_id" (a string id) and "icon". Binary form: int32 version 1,
// int32 the text's string id, string icon.

#include <cstdint>
#include <string_view>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigntext.h"

class Velloc;
namespace fs
{
class ByteStreamAdapter;
}

class CampaignNotification
{
public:
    static constexpr int32_t kBinaryVersion = 1;

    CampaignNotification() = default;

    // Persistence. The profile reader reads the current table of `state`; missing keys keep
    // the current values. The binary reader leaves the record unchanged and answers false on
    // another version or a short stream.
    void LoadProfile(Velloc& state);
    void WriteBinary(fs::ByteStreamAdapter& out) const;
    bool ReadBinary(fs::ByteStreamAdapter& in);

    // Content
    const LocString& GetText() const { return m_Text; }
    void SetText(uint32_t stringId);
    std::string_view GetIcon() const { return CampaignTextView(m_Icon); }
    void SetIcon(std::string_view icon) { SetCampaignText(m_Icon, icon); }

private:
    LocString m_Text;
    CampaignText m_Icon{};
};

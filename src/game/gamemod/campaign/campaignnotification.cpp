/*
 * Turns a notice's string id into its localised text and carries the notice through a profile
 * table and a versioned binary record, in which the text travels as its id and is looked up again
 * on reading.
 */
#include "game/gamemod/campaign/campaignnotification.h"

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"

void CampaignNotification::SetText(uint32_t stringId)
{
    m_Text = Localizer::GetString(stringId);
}

void CampaignNotification::LoadProfile(Velloc& state)
{
    int stringId = 0;
    // Without this test a missing key would replace the present text with that of id 0.
    if (VellocGetInt(state, "loc_id", stringId))
    {
        SetText(static_cast<uint32_t>(stringId));
    }
    VellocGetString(state, "icon", m_Icon.data(), m_Icon.size());
}

void CampaignNotification::WriteBinary(fs::ByteStreamAdapter& out) const
{
    out.WriteInt32(kBinaryVersion);
    out.WriteInt32(static_cast<int32_t>(Localizer::GetStringKey(m_Text)));
    out.WriteString(GetIcon());
}

bool CampaignNotification::ReadBinary(fs::ByteStreamAdapter& in)
{
    try
    {
        if (in.ReadInt32() != kBinaryVersion)
        {
            return false;
        }
        const uint32_t stringId = static_cast<uint32_t>(in.ReadInt32());
        // Read into a local, so a stream that ends inside the icon throws before the text or
        // m_Icon has been touched.
        CampaignText icon{};
        in.ReadString(icon.data(), icon.size());
        SetText(stringId);
        m_Icon = icon;
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

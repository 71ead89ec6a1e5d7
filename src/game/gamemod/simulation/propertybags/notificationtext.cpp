/*
 * Reads a notification's text and icon from a Lua table and moves them to and from a saved game.
 * Save and Load must agree on the order: version, string key, icon.
 */
#include "game/gamemod/simulation/propertybags/notificationtext.h"

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"

void NotificationText::LoadFromLua(const Velloc& state)
{
    int id = 0;
    if (VellocGetInt(state, "loc_id", id))
    {
        text = Localizer::GetString(static_cast<uint32_t>(id));
    }
    state.GetString("icon", icon);
}

void NotificationText::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(kVersion);
    // The key is saved, not the words, so Load looks the text up again in the localizer.
    out.WriteUInt32(Localizer::GetStringKey(text));
    out.WriteString(icon);
}

bool NotificationText::Load(fs::ByteStreamAdapter& in, std::string* error)
{
    auto fail = [error](const char* reason)
    {
        if (error != nullptr)
        {
            *error = std::string("NotificationText: ") + reason;
        }
        return false;
    };
    try
    {
        const uint32_t version = in.ReadUInt32();
        if (version != kVersion)
        {
            return fail("unknown version");
        }
        const uint32_t key = in.ReadUInt32();
        std::string readIcon;
        // The cap is 1025, one above the longest icon accepted, so the check below can notice an
        // overlong name.
        in.ReadString(readIcon, kMaxIconLength + 1);
        if (readIcon.size() > kMaxIconLength)
        {
            return fail("icon name too long");
        }
        // Members change only after every read has succeeded, which keeps the old record whole on
        // failure.
        text = Localizer::GetString(key);
        icon = std::move(readIcon);
        return true;
    }
    catch (const fs::ByteStream::Exception& e)
    {
        return fail(e.what());
    }
}

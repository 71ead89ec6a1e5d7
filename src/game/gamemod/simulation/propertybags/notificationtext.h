#pragma once

// A localised text with the name of its icon, as the campaign keeps it in its notification
// list: read from a Lua table, written to and read from a saved game.

#include <string>

#include "engine/localizer/locstring.h"

class Velloc;

namespace fs
{
class ByteStreamAdapter;
}

class NotificationText
{
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kMaxIconLength = 1024;

    // From the current table: "loc_id" (an integer string id) and "icon"; a missing field
    // leaves its part unchanged.
    void LoadFromLua(const Velloc& state);

    // The version, the text's string id and the icon.
    void Save(fs::ByteStreamAdapter& out) const;
    // False (with the reason, the record unchanged) for another version, a record cut short or
    // an icon longer than kMaxIconLength.
    bool Load(fs::ByteStreamAdapter& in, std::string* error = nullptr);

    LocString text;
    std::string icon;
};

/*
 * Turns requests of the front-end screens into calls on their Flash movies and keeps the widgets
 * of inventory rows. The chat and row calls go through one local helper that drops them when the
 * movie is absent or has no view, while lists whose length is known only at run time take
 * SendValues, which reports the outcome. Texts are made first, as localised strings, online ids or
 * escaped names, and then wrapped as movie values. Row lines are made on demand in ascending
 * order, and clearing a row deletes its widgets before removing the duplicated clips they were
 * bound to.
 */
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfx.h"

namespace FEHelpers
{
namespace
{
std::u16string LocText(uint32_t id)
{
    return std::u16string(Localizer::GetString(id).c_str());
}

// The outcome of the call is dropped, so the chat and row functions give their callers no sign of
// whether the movie took it.
void Send(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args = {})
{
    if (movie != nullptr && movie->HasMovieView())
    {
        SFCallInvoke(movie, function, args);
    }
}

// The value is made from the text's raw pointer, so each caller here keeps the string in a named
// local or parameter until Send has returned.
GFxValue Wide(const std::u16string& text)
{
    return GFxValue::MakeStringW(text.c_str());
}
}  // namespace

bool SendValues(SFMovie* movie, const char* function, const std::vector<GFxStoredValue>& values)
{
    if (movie == nullptr || function == nullptr)
    {
        return false;
    }
    GFxPtr<GFxMovieView> view(movie->GetMovieView());
    if (!view)
    {
        return false;
    }
    std::vector<GFxValue> args;
    args.reserve(values.size());
    for (const GFxStoredValue& value : values)
    {
        args.push_back(value.View());
    }
    // An empty list is still a call: the count is then 0 and the function runs without arguments.
    return view->Invoke(function, nullptr, args.data(), static_cast<uint32_t>(args.size()));
}

std::u16string OnlineIdText(uint64_t id)
{
    char16_t buffer[kMaxOnlineIdText + 1] = {};
    // The size passed includes the terminator. A failed conversion gives an empty text, which the
    // channel and user calls below still send as the id.
    if (!Localizer::ConvertNumber2Localized(id, buffer, kMaxOnlineIdText + 1))
    {
        return {};
    }
    return std::u16string(buffer);
}

std::string MakeUITextureUrl(const std::string& pictureName)
{
    return "img://DATA:UI\\Textures\\" + pictureName;
}

// Works in a single pass over the input, so the ampersands of the replacements are not escaped
// again. The result may outgrow the reserved size: one & and three letters, 4 characters in all,
// come out as 8.
std::u16string EscapeHtml(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text)
    {
        switch (c)
        {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace ChatChannels
{
std::u16string BuiltInChannelName(uint64_t id)
{
    constexpr uint32_t kNames[] = {9160012, 9160011, 503308, 2933};
    const uint32_t high = static_cast<uint32_t>(id >> 32);
    const uint32_t low = static_cast<uint32_t>(id & 0xFFFFFFFFu);
    // Zero has to be refused along with values above 4, since low - 1 would wrap around and index
    // far outside the table. The id 4294967299 splits into high 1 and low 3 and takes the third
    // entry, 503308.
    if (high != 1 || low < 1 || low > 4)
    {
        return {};
    }
    return LocText(kNames[low - 1]);
}

void ClearChannelList(SFMovie* movie)
{
    Send(movie, "Receive_ClearChannelList");
}

void AddCategoryHeader(SFMovie* movie, int32_t kind)
{
    constexpr uint32_t kHeaders[] = {9100607, 9160017, 608014, 9160018};
    // The range check comes before the lookup and keeps the index within the four entries: kind 2
    // takes 9160017, kind 0 or 5 the empty text.
    const std::u16string text = kind >= 1 && kind <= 4 ? LocText(kHeaders[kind - 1]) : u"";
    Send(movie, "Receive_AddChannelListCategoryHeader", {Wide(text)});
}

void AddChannel(SFMovie* movie, uint64_t id, const std::u16string& name,
                const std::u16string& detail)
{
    const std::u16string idText = OnlineIdText(id);
    Send(movie, "Receive_AddChannelToList", {Wide(idText), Wide(name), Wide(detail)});
}

void JoinChannel(SFMovie* movie, uint64_t id, const std::u16string& name, bool flag)
{
    const std::u16string idText = OnlineIdText(id);
    const std::u16string builtIn = BuiltInChannelName(id);
    // Both choices are named strings, so the reference is bound without a copy and holds until the
    // call is sent.
    const std::u16string& shown = builtIn.empty() ? name : builtIn;
    Send(movie, "Receive_JoinChannel", {Wide(idText), Wide(shown), GFxValue::MakeBool(flag)});
}

void LeaveChannel(SFMovie* movie, uint64_t id)
{
    const std::u16string idText = OnlineIdText(id);
    Send(movie, "Receive_LeaveChannel", {Wide(idText)});
}

void RefreshTabStates(SFMovie* movie, uint64_t id)
{
    const std::u16string idText = OnlineIdText(id);
    Send(movie, "Receive_RefreshTabStates", {Wide(idText)});
}

void AddUser(SFMovie* movie, const std::u16string& name, uint64_t id, int32_t state)
{
    const std::u16string escaped = EscapeHtml(name);
    const std::u16string idText = OnlineIdText(id);
    // The low word goes as a text of its own: for the id 4294967301 it is the number 5.
    const std::u16string lowText = OnlineIdText(id & 0xFFFFFFFFu);
    Send(movie, "Receive_AddUser",
         {Wide(escaped), Wide(idText), Wide(lowText), GFxValue::MakeBool(state == 1),
          GFxValue::MakeBool(Plat::Options::Exist("show_steam_ids"))});
}

void RemoveUser(SFMovie* movie, uint64_t id)
{
    const std::u16string idText = OnlineIdText(id);
    Send(movie, "Receive_RemoveUser", {Wide(idText)});
}

void ClearUserList(SFMovie* movie)
{
    Send(movie, "Receive_ClearUserList");
}

void UpdateUserListPositions(SFMovie* movie)
{
    Send(movie, "Receive_UpdateUserListPositions");
}

void ClearChatBox(SFMovie* movie)
{
    Send(movie, "Receive_ClearChatBox");
}

void ClearTextInput(SFMovie* movie)
{
    Send(movie, "Receive_ClearTextInput");
}

void DisableTextInput(SFMovie* movie)
{
    Send(movie, "Receive_DisableTextInput");
}

void SetMarkerPosition(SFMovie* movie, int32_t position)
{
    Send(movie, "Receive_SetMarkerPosition", {GFxValue::MakeNumber(position)});
}
}  // namespace ChatChannels

std::string InventoryRow::LinePath(int32_t line) const
{
    char path[SFWidget::kMaxClipPath + 1];
    std::snprintf(path, sizeof(path), "%s/%s%d", kContent, m_name.c_str(), line);
    return path;
}

InventoryRow::Slot* InventoryRow::GetSlot(int32_t index, bool* created)
{
    if (created != nullptr)
    {
        *created = false;
    }
    if (index < 0 || index / kSlotsPerLine >= kMaxLines)
    {
        return nullptr;
    }
    const int32_t line = index / kSlotsPerLine;
    while (static_cast<int32_t>(m_lines.size()) <= line)
    {
        const int32_t next = static_cast<int32_t>(m_lines.size());
        if (next > 0)
        {
            const std::string source = LinePath(0);
            const std::string name = m_name + std::to_string(next);
            Send(m_movie, "Receive_DuplicateMovieClip",
                 {GFxValue::MakeString(source.c_str()), GFxValue::MakeString(name.c_str())});
            if (created != nullptr)
            {
                *created = true;
            }
        }
        CreateLine(next);
    }
    // The pointer stays good while further lines are added, since growing m_lines moves the inner
    // vectors without moving their slots. Clear ends its life.
    return &m_lines[static_cast<size_t>(line)][static_cast<size_t>(index % kSlotsPerLine)];
}

void InventoryRow::Clear(bool recreateFirstLine)
{
    for (size_t line = 0; line < m_lines.size(); ++line)
    {
        for (Slot& slot : m_lines[line])
        {
            SFWidget* widgets[] = {slot.button, slot.newMarker, slot.cannotEquip,
                                   slot.count,  slot.locked,    slot.ping};
            for (SFWidget* widget : widgets)
            {
                m_movie->DeleteWidget(widget);
            }
            slot = Slot();
        }
        if (line > 0)
        {
            const std::string path = LinePath(static_cast<int32_t>(line));
            Send(m_movie, "Receive_RemoveMovieClip", {GFxValue::MakeString(path.c_str())});
        }
    }
    m_lines.clear();
    if (recreateFirstLine)
    {
        CreateLine(0);
    }
}

// The line is appended at the back, so it must be called with the current line count; otherwise
// the position in m_lines would no longer match the number in the clip path.
void InventoryRow::CreateLine(int32_t line)
{
    const std::string linePath = LinePath(line);
    std::vector<Slot> slots(kSlotsPerLine);
    for (int32_t k = 0; k < kSlotsPerLine; ++k)
    {
        char path[SFWidget::kMaxClipPath + 1];
        std::snprintf(path, sizeof(path), "%s/slot%d", linePath.c_str(), k);
        const std::string slotPath = path;
        Slot& slot = slots[static_cast<size_t>(k)];
        // The new widgets are handed to the movie and the slot keeps plain pointers, which is why
        // Clear deletes them through the movie.
        slot.button = static_cast<SFButton*>(m_movie->AddBoundWidget(new SFButton(m_movie, path)));
        slot.button->RegisterDefaultCallbacks();
        // The button starts fully transparent, so an unfilled slot does not show it until its
        // alpha is raised.
        slot.button->SetAlpha(0.0f);
        auto child = [&](const char* suffix)
        { return m_movie->AddBoundWidget(new SFWidget(m_movie, (slotPath + suffix).c_str())); };
        slot.newMarker = child("/new_mc");
        slot.cannotEquip = child("/cannot_equip_mc");
        slot.count = static_cast<SFText*>(
            m_movie->AddBoundWidget(new SFText(m_movie, (slotPath + "/count_txt").c_str())));
        slot.locked = child("/locked");
        slot.ping = child("/ping");
        slot.ping->SetVisible(false);
    }
    m_lines.push_back(std::move(slots));
}

bool ParseDeploymentArgs(const char* args, int32_t& slot, int32_t& entry)
{
    return ParseIntPair(args, slot, entry);
}
}  // namespace FEHelpers

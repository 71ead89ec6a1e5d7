#pragma once

// The screens' own calls into their movies: argument builders, answer parsers and the small
// widget helpers the front-end screens share (chat channel panel, inventory rows of 4-slot
// lines, the deployment answer, picture urls). Each call takes the screen's movie and sends
// nothing when the movie has no view. Main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kits/gfx/gfxvalue.h"

class SFButton;
class SFMovie;
class SFText;
class SFWidget;

namespace FEHelpers
{
constexpr size_t kMaxOnlineIdText = 64;

// Calls the root function with a list of values made at run time (lists whose length comes
// from the data); nothing without a movie or a view. False when nothing was sent or the call
// failed.
bool SendValues(SFMovie* movie, const char* function, const std::vector<GFxStoredValue>& values);

// A 64-bit online id as the wide text the movies take.
std::u16string OnlineIdText(uint64_t id);
// "img://DATA:UI\Textures\" followed by the picture name.
std::string MakeUITextureUrl(const std::string& pictureName);
// Text escaped for the movies' HTML text fields (&, <, >, ").
std::u16string EscapeHtml(const std::u16string& text);

// Chat channel panel
namespace ChatChannels
{
// The text of a built-in channel (high word 1, low word 1 to 4); empty for other ids.
std::u16string BuiltInChannelName(uint64_t id);
void ClearChannelList(SFMovie* movie);
// Kinds 1 to 4 have their header text; any other kind sends an empty text.
void AddCategoryHeader(SFMovie* movie, int32_t kind);
void AddChannel(SFMovie* movie, uint64_t id, const std::u16string& name,
                const std::u16string& detail);
// Built-in channels are sent under their own localised names.
void JoinChannel(SFMovie* movie, uint64_t id, const std::u16string& name, bool flag);
void LeaveChannel(SFMovie* movie, uint64_t id);
void RefreshTabStates(SFMovie* movie, uint64_t id);
// The name escaped, the id, its low 32 bits, state 1 as a flag, whether ids are shown
// ("show_steam_ids").
void AddUser(SFMovie* movie, const std::u16string& name, uint64_t id, int32_t state);
void RemoveUser(SFMovie* movie, uint64_t id);
void ClearUserList(SFMovie* movie);
void UpdateUserListPositions(SFMovie* movie);
void ClearChatBox(SFMovie* movie);
void ClearTextInput(SFMovie* movie);
void DisableTextInput(SFMovie* movie);
void SetMarkerPosition(SFMovie* movie, int32_t position);
}  // namespace ChatChannels

// An inventory row: lines of 4 slot buttons inside "/scrollbox/content", line n at
// "/scrollbox/content/<row><n>". Lines beyond the first are duplicated from line 0.
class InventoryRow
{
public:
    static constexpr int32_t kSlotsPerLine = 4;
    static constexpr const char* kContent = "/scrollbox/content";
    static constexpr int32_t kMaxLines = 64;

    struct Slot
    {
        SFButton* button = nullptr;
        SFWidget* newMarker = nullptr;
        SFWidget* cannotEquip = nullptr;
        SFText* count = nullptr;
        SFWidget* locked = nullptr;
        SFWidget* ping = nullptr;
    };

    InventoryRow(SFMovie* movie, std::string name) : m_movie(movie), m_name(std::move(name)) {}

    // The clip path of line n.
    std::string LinePath(int32_t line) const;
    // The slot of that index, creating the lines up to index / 4 first; null for a negative
    // index or one beyond kMaxLines lines. `created` tells whether lines were duplicated.
    Slot* GetSlot(int32_t index, bool* created = nullptr);
    // Deletes every slot widget, removes each duplicated line from the movie
    // ("Receive_RemoveMovieClip"(line path)) and, with `recreateFirstLine`, makes line 0 anew.
    void Clear(bool recreateFirstLine);
    size_t GetLineCount() const { return m_lines.size(); }
    const std::string& GetName() const { return m_name; }

private:
    void CreateLine(int32_t line);

    SFMovie* m_movie;
    std::string m_name;
    std::vector<std::vector<Slot>> m_lines;
};

// The deployment answer "slot;entry"; false unless both are integers and nothing follows.
bool ParseDeploymentArgs(const char* args, int32_t& slot, int32_t& entry);
}  // namespace FEHelpers

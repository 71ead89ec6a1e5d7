/*
 * Reads a Lua credits file into a flat list of titles, lines and pictures and rolls that list in a
 * movie. Show stores the finish delegate and makes the screen visible; the visibility change then
 * loads the file, stops the music, starts the intro clip and sends the items. The credits music
 * begins when the intro ends, or at once if none plays. The movie's callback reports a finish as 0
 * and Escape as 1, whichever comes first. Hiding brings back the front-end music and a chat panel
 * this screen had hidden.
 */
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/options.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfxvalue.h"

// ---------------------------------------------------------------------------------------------
// The credits file

namespace
{
constexpr size_t kMaxCreditsFileBytes = 1u << 20;
constexpr int32_t kChatLayer = 3;

// UTF-8 text as at most kMaxTextUnits UTF-16 units, never ending inside a surrogate pair.
std::u16string WideCut(std::string_view text)
{
    std::u16string wide = base::Utf8ToUtf16(text);
    if (wide.size() > CreditsFile::kMaxTextUnits)
    {
        wide.resize(CreditsFile::kMaxTextUnits);
        // D800 to DBFF are the first halves of surrogate pairs. If the cut leaves one at the end,
        // its partner is gone, so it is dropped and the text is one unit shorter than the limit.
        if (wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
        {
            wide.pop_back();
        }
    }
    return wide;
}

// The view points into Lua's own memory and holds only while the value is still on the stack, so
// callers copy it before they pop. They also check the type first, because lua_tolstring would
// turn a number into a string in place.
std::string_view StringAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string_view(text, length);
}

// The string field `name` of the table at `table`; false when absent or not a string.
bool StringField(lua_State* L, int table, const char* name, std::string& out)
{
    lua_getfield(L, table, name);
    // lua_type is used because lua_isstring would accept numbers too. When the field is missing or
    // of another type, `out` keeps its old value.
    const bool found = lua_type(L, -1) == LUA_TSTRING;
    if (found)
    {
        out = std::string(StringAt(L, -1));
    }
    lua_pop(L, 1);
    return found;
}

// A legal text given as a string id: an integer, or the id written as text.
bool ReadLegalText(lua_State* L, int table, std::u16string& out)
{
    lua_getfield(L, table, "legal_text");
    bool read = false;
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const double number = lua_tonumber(L, -1);
        // Tested before the cast: the number must be whole and fit 32 bits, 4294967295 being the
        // largest uint32_t. 12.5, -1 and NaN all fail, and the legal text then counts as absent.
        if (number >= 0.0 && number <= 4294967295.0 && std::floor(number) == number)
        {
            out = Localizer::GetString(static_cast<uint32_t>(number)).GetText();
            read = true;
        }
    }
    else if (lua_type(L, -1) == LUA_TSTRING)
    {
        // Digits alone are the id; "$<digits>" is the id as texts write it.
        const std::string_view text = StringAt(L, -1);
        uint32_t id = 0;
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), id);
        // The digits must fill the whole string. "123" is looked up as id 123, while "$123",
        // "123abc", an empty text and a number too large for 32 bits go to ConvertLocIDToString
        // instead. Either way a string counts as read.
        if (!text.empty() && failure == std::errc() && end == text.data() + text.size())
        {
            out = Localizer::GetString(id).GetText();
        }
        else
        {
            out = Localizer::ConvertLocIDToString(WideCut(text)).GetText();
        }
        read = true;
    }
    lua_pop(L, 1);
    return read;
}

void ReadPresentation(lua_State* L, CreditsFile& out)
{
    // A missing global still pushes a nil, so the single pop at the end balances in both cases.
    // Without the table, or without one of its fields, the matching members of `out` stay as they
    // were.
    lua_getglobal(L, "Presentation");
    const int table = lua_gettop(L);
    if (lua_istable(L, table))
    {
        std::string path;
        if (StringField(L, table, "movie_filepath", path))
        {
            out.moviePath = path.substr(0, CreditsFile::kMaxPathBytes);
        }
        if (StringField(L, table, "music_filepath", path))
        {
            out.musicPath = path.substr(0, CreditsFile::kMaxPathBytes);
        }
        out.hasLegalText = ReadLegalText(L, table, out.legalText);
    }
    lua_pop(L, 1);
}

// One entry of "Credits" at `entry`: its title and lines, then its picture.
void ReadEntry(lua_State* L, int entry, std::vector<CreditItem>& items)
{
    lua_getfield(L, entry, "Title");
    // Lines are read only under a title that is a string. The picture below does not depend on the
    // title, so an entry may consist of an image alone.
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        items.push_back({CreditItem::Kind_Title, WideCut(StringAt(L, -1)), {}});
        lua_getfield(L, entry, "Data");
        const int data = lua_gettop(L);
        if (lua_istable(L, data))
        {
            // Lua arrays count from 1, hence the loop bounds. Entries that are not strings are
            // skipped but still use up part of the limit.
            const size_t count = std::min(lua_objlen(L, data), CreditsFile::kMaxLinesPerEntry);
            for (size_t i = 1; i <= count; ++i)
            {
                lua_rawgeti(L, data, static_cast<int>(i));
                if (lua_type(L, -1) == LUA_TSTRING)
                {
                    items.push_back({CreditItem::Kind_Text, WideCut(StringAt(L, -1)), {}});
                }
                // Popping in each round keeps the stack at one height; otherwise a long list would
                // pile its values up on it.
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    std::string image;
    if (StringField(L, entry, "Image", image))
    {
        if (IsCreditsImagePathAllowed(image))
        {
            items.push_back({CreditItem::Kind_Image, {}, std::move(image)});
        }
        else
        {
            dbTracef("FE -- CreditsScreen - image '%.64s' is outside the UI folders",
                     image.c_str());
        }
    }
}
}  // namespace

// Accepts a relative path, or one under the "data" alias whose first folder is "ui".
// "data:ui/art/a.tga" passes; "data:maps/a.tga", "/ui/a.tga" and "ui/../a.tga" do not. A path
// without an alias need not begin with "ui".
bool IsCreditsImagePathAllowed(std::string_view path)
{
    if (path.empty() || path.size() > CreditsFile::kMaxImageBytes ||
        std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    {
        return false;
    }
    std::string_view rest = path;
    if (fs::HasAlias(path))
    {
        if (!base::EqualsNoCase(fs::RetrieveAlias(path), "data"))
        {
            return false;
        }
        rest = path.substr(path.find(':') + 1);
        // The first part must be the UI folder itself.
        size_t start = 0;
        while (start < rest.size() && fs::IsSeparator(rest[start]))
        {
            ++start;
        }
        size_t end = start;
        while (end < rest.size() && !fs::IsSeparator(rest[end]))
        {
            ++end;
        }
        // The whole first part is compared, so "data:uix/a" fails. Reaching the end of the text
        // means nothing follows the folder, so "data:ui" fails as well.
        if (!base::EqualsNoCase(rest.substr(start, end - start), "ui") || end >= rest.size())
        {
            return false;
        }
    }
    else if (fs::IsSeparator(path.front()))
    {
        return false;  // absolute
    }
    // The alias's own colon has been cut off by now, so a colon found here is a second one, or one
    // in a path that has no alias.
    if (rest.find(':') != std::string_view::npos)
    {
        return false;
    }
    return fs::ForEachPathPart(rest, [](std::string_view part) { return part != ".."; });
}

bool ReadCreditsText(std::string_view text, const char* chunkName, CreditsFile& out)
{
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    lua_State* L = state.GetState();
    const int top = lua_gettop(L);
    // Everything is read into a local and moved to `out` at the end, so a text that does not load
    // leaves the caller's data untouched. A text that loads but has no "Credits" table still
    // succeeds, with no items.
    CreditsFile read;
    ReadPresentation(L, read);
    lua_getglobal(L, "Credits");
    const int list = lua_gettop(L);
    if (lua_istable(L, list))
    {
        const size_t count = std::min(lua_objlen(L, list), CreditsFile::kMaxEntries);
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(L, list, static_cast<int>(i));
            if (lua_istable(L, -1))
            {
                ReadEntry(L, lua_gettop(L), read.items);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    out = std::move(read);
    return true;
}

bool LoadCreditsFile(const char* path, CreditsFile& out)
{
    std::string text;
    std::string error;
    // The order of the tests matters: a null path stops before the read, and a failed read stops
    // before the parse.
    if (path == nullptr || !velloc::ReadSourceFile(path, kMaxCreditsFileBytes, text, error) ||
        !ReadCreditsText(text, path, out))
    {
        dbTracef("FE -- CreditsScreen - Can't load file '%s'", path != nullptr ? path : "");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The screen

namespace
{
SFMovie* FindChatPanel()
{
    return FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLayer);
}

FullScreenDisplayPanel* FindFullScreenDisplay()
{
    // dynamic_cast of null is null, so one null check at the caller covers both a missing panel
    // and a panel of another type.
    return dynamic_cast<FullScreenDisplayPanel*>(FindPanelMovie(PanelMovieIDs::kFullScreenDisplay));
}

bool ChatLobbyDisabled()
{
    return Plat::Options::Exist(CreditsScreen::kNoChatLobbySwitch);
}
}  // namespace

CreditsScreen::CreditsScreen() : SFMovie(kMovieName)
{
    BindCallbacks();
}

CreditsScreen::CreditsScreen(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    BindCallbacks();
}

CreditsScreen::~CreditsScreen()
{
    // A later credits screen may have written its own id to the slot, which must then survive this
    // one's end.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void CreditsScreen::BindCallbacks()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    // The screen waits hidden until the main menu shows it.
    SetVisibleQuiet(false);
    AddCallback(Dictionary::Instance().GetKey("Send_OnCreditsDone"),
                fastdelegate::MakeDelegate(this, &CreditsScreen::OnCreditsDone));
}

void CreditsScreen::Show(FinishedDelegate finished)
{
    // Stored before the screen is shown, so that whatever SetVisible sets off already finds the
    // delegate in place.
    m_finished = finished;
    SetVisible(true);
}

void CreditsScreen::OnCreditsDone(const char*)
{
    if (!m_finished.empty())
    {
        // Copied and cleared before the call, so the finish is reported once. The callback may
        // hide this screen, which clears the member, or call Show with a new delegate, which
        // clearing afterwards would wipe out.
        const FinishedDelegate finished = m_finished;
        m_finished.clear();
        finished(0);
    }
}

void CreditsScreen::OnUpdate(float dt)
{
    if (HasMovieView())
    {
        // The roll is driven from here: the movie is told the time step on each update, visible or
        // not.
        SFCallInvoke(this, "Receive_ScrollCredits",
                     {GFxValue::MakeNumber(static_cast<double>(dt))});
    }
}

bool CreditsScreen::OnInputEvent(const Plat::InputEvent& event, bool, bool)
{
    // Presses only: the release of a key that opened the screen must not end it.
    if (event.type != Plat::InputEvent_KeyPress || event.key != Plat::Key_Escape ||
        m_finished.empty())
    {
        return false;
    }
    const FinishedDelegate finished = m_finished;
    m_finished.clear();
    finished(1);
    return true;
}

void CreditsScreen::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                   int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // The factor is height * scale / 1200, held between 0.5 and 1, so the movie is never enlarged.
    // At 800 x 600 and scale 1 it is 0.5: a 1024 x 768 movie becomes 512 x 384, placed at left 144
    // and top 108.
    const float u = std::clamp(static_cast<float>(height) * 0.00083333335f * scale, 0.5f, 1.0f);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * u);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * u);
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
}

void CreditsScreen::OnVisibilityChanged()
{
    if (IsVisible())
    {
        BecameVisible();
    }
    else
    {
        BecameHidden();
    }
}

void CreditsScreen::LoadCredits()
{
    // The list is emptied and the default clips are set first, so a file that fails to load still
    // leaves an intro and music to play, with no items and none from an earlier showing.
    m_items.clear();
    m_moviePath = CreditsFile::kDefaultMovie;
    m_musicPath = CreditsFile::kDefaultMusic;
    CreditsFile file;
    if (!LoadCreditsFile(m_creditsFile.c_str(), file))
    {
        return;
    }
    m_moviePath = file.moviePath;
    m_musicPath = file.musicPath;
    if (file.hasLegalText)
    {
        SFCallInvoke(this, "Receive_SetLegalText", {GFxValue::MakeStringW(file.legalText.c_str())});
    }
    m_items = std::move(file.items);
}

void CreditsScreen::SendItems()
{
    // The movie is emptied first, or a second showing would add the items to those of the first.
    // Each item sends all three arguments; the text or image path it lacks goes as an empty
    // string.
    SFCallInvoke(this, "Receive_Reset", {});
    for (const CreditItem& item : m_items)
    {
        SFCallInvoke(this, "Receive_AddItem",
                     {GFxValue::MakeNumber(item.kind), GFxValue::MakeStringW(item.text.c_str()),
                      GFxValue::MakeString(item.imagePath.c_str())});
    }
    // The items exist once the movie has advanced.
    AdvanceZero();
    SFCallInvoke(this, "Receive_PositionItems", {});
    dbTracef("FE -- CreditsScreen - rolling %zu items", m_items.size());
}

// The finish code is ignored: however the intro ended, the music starts. Without an initialized
// sound system nothing happens.
void CreditsScreen::OnIntroFinished(int32_t)
{
    if (murmel::initialized())
    {
        murmel::precache(m_musicPath.c_str());
        murmel::playMusic(m_musicPath.c_str(), 0.0f, 0.0f);
    }
}

void CreditsScreen::BecameVisible()
{
    SFMovie* chat = FindChatPanel();
    if (chat != nullptr && chat->IsVisible() && !m_chatHidden && !ChatLobbyDisabled())
    {
        chat->SetVisible(false);
        // Remembers that this screen hid the chat. One that was already hidden is not recorded, so
        // BecameHidden will not bring it up.
        m_chatHidden = true;
    }
    // This has to come before the intro is looked for, because it sets the clip and music paths
    // used below.
    LoadCredits();
    if (murmel::initialized())
    {
        murmel::stopMusic(0.0f, 0.0f);
    }
    FullScreenDisplayPanel* intro = FindFullScreenDisplay();
    if (intro != nullptr && intro->LoadMovie(m_moviePath.c_str()))
    {
        // The callback is in place before Play, so the end of even a very short clip is not
        // missed.
        intro->SetFinishedCallback(
            FullScreenDisplayPanel::FinishedDelegate(this, &CreditsScreen::OnIntroFinished));
        FEHelper::MarkVideoSeen(m_moviePath.c_str());
        intro->SetSkippable(false);
        intro->SetModal(true);
        intro->SetVisible(true);
        intro->Play(false);
    }
    else
    {
        // Without an intro that plays, its end never comes: the music starts at once.
        dbTracef("FE -- CreditsScreen - no intro clip '%s'", m_moviePath.c_str());
        OnIntroFinished(FullScreenDisplayPanel::Finish_Ended);
    }
    // Sent whether or not an intro plays, so the list is already in the movie when the clip ends.
    SendItems();
}

void CreditsScreen::BecameHidden()
{
    PlayFrontEndMusic();
    if (FullScreenDisplayPanel* intro = FindFullScreenDisplay())
    {
        intro->Stop();
        intro->SetVisible(false);
    }
    SFMovie* chat = FindChatPanel();
    // The chat returns only if this screen hid it and it is still hidden. The flag is reset below
    // in any case, so the next showing starts afresh.
    if (m_chatHidden && !ChatLobbyDisabled() && chat != nullptr && !chat->IsVisible())
    {
        chat->SetVisible(true);
    }
    m_chatHidden = false;
    // Hiding the screen by other means than a finish drops the delegate without calling it.
    m_finished.clear();
}

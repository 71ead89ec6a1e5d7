/*
 * Gathers news from the network's records and from files on disk and feeds it to a Scaleform
 * movie. Refresh is the hub: it cuts the update notes into NUL-ended pages, which OnUpdate then
 * hands over one per frame, and it merges the announcements and sends them at once. Initialize
 * runs it after setting the feed address, and a news event runs it again, which restarts the notes
 * from the first page. Online notes, local notes and the news version sit in process-wide statics
 * that outlast a panel and, once filled, change only through their Reset calls; the announcements
 * are gathered anew on each refresh.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/newspanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filepathhdraw.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/eventindex.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/newsevents.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

#include <lua.hpp>

namespace
{
// The bytes the announcements file's run may allocate.
constexpr size_t kAnnouncementsMemoryBytes = 1u << 20;

// Carries its own CR LF, so BuildNewsText adds no line break after it.
constexpr std::u16string_view kNewsRule = u"===============================\r\n";

// Null without a network manager, and possibly with one, so callers test the result before using
// it.
Net::NewsInterface* NewsInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetNewsInterface() : nullptr;
}

// Calls a root function of the screen movie; false without a movie or view.
bool InvokeScreen(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args)
{
    return SFCallInvoke(movie, function, args);
}

// Removes every global of the state, the base library's included, so that text run in it
// finds nothing to call.
void ClearGlobals(lua_State* L)
{
    // The names are collected first and the globals cleared afterwards, so the table is not
    // written to while lua_next walks it.
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        // Drops the value but keeps the key, which the next lua_next call needs on top of the
        // stack.
        lua_pop(L, 1);
        // The type is tested first because lua_tostring turns a number key into a string in place,
        // which would confuse lua_next.
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            names.emplace_back(lua_tostring(L, -1));
        }
    }
    for (const std::string& name : names)
    {
        lua_pushnil(L);
        lua_setglobal(L, name.c_str());
    }
}

// A string id: a whole number within 32 bits, else 0.
uint32_t ReadLocID(lua_State* L, int table, const char* key)
{
    lua_getfield(L, table, key);
    uint32_t id = 0;
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const double number = lua_tonumber(L, -1);
        // The range is tested before the cast, since casting a double that does not fit uint32_t
        // is undefined. 12.0 gives 12, while 3.5, -1 and 4294967296 leave the id at 0. The text
        // "12" also gives 0, as its type is not number.
        if (std::isfinite(number) && number >= 0.0 && number <= 4294967295.0 &&
            std::floor(number) == number)
        {
            id = static_cast<uint32_t>(number);
        }
    }
    lua_pop(L, 1);
    return id;
}

std::u16string LocalisedText(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

NewsPanel::NewsPanel(SFMovie* movie) : BaseForm(movie) {}

NewsPanel::~NewsPanel() = default;

void NewsPanel::Initialize(const ChildRequest& /*request*/)
{
    // The handlers are bound before the movie is shown.
    m_screen.Bind("OnClickTab", fastdelegate::MakeDelegate(this, &NewsPanel::OnClickTab));
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &NewsPanel::OnClickBack));
    m_screen.Show();
    InvokeScreen(m_screen.GetMovie(), "Receive_Init", {});
    SetUpdatingNewsState(true);
    // The address is handed over before Refresh asks the interface for records. The clip's
    // visibility is decided after Refresh, because it depends on the lines and announcements that
    // Refresh has just filled in.
    GetAnnouncements();
    Refresh();
    SetClipVisible(!m_lines.empty() || !m_announcements.empty());
    CheckLastViewedNews();
}

// Compares two marks with the profile, the local file's version number and the online feed's
// stamp, and stores each one that differs. With 3 stored and 4 in the file, 4 is stored and the
// button flashes. One flash is sent even when both marks differ.
void NewsPanel::CheckLastViewedNews()
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile == nullptr)
    {
        return;
    }
    bool changed = false;
    int32_t lastVersion = 0;
    if (!profile->ReadSettingInt(kProfileTable, kLastViewedNewsID, lastVersion))
    {
        // A profile without the setting counts as having seen version 0, so a file whose
        // NewsVersion is 0 does not flash for it.
        lastVersion = 0;
    }
    // An unreadable file gives -1, which is compared and stored like any other version.
    const int32_t version = GetNewsVersion(m_announcementsFile);
    if (lastVersion != version)
    {
        profile->SetSettingInt(kProfileTable, kLastViewedNewsID, version);
        changed = true;
    }
    std::string lastStamp;
    if (!profile->ReadSettingString(kProfileTable, kLastViewedNews, lastStamp))
    {
        lastStamp.clear();
    }
    const std::u16string stamp = GetNewsStamp();
    // An empty stamp means the feed gave none; the stored stamp then stays, so a session without
    // online news does not make the same news look new later.
    if (!stamp.empty())
    {
        const std::string stampText = base::Utf16ToUtf8(stamp);
        if (stampText != lastStamp)
        {
            profile->SetSettingString(kProfileTable, kLastViewedNews, stampText);
            changed = true;
        }
    }
    if (changed)
    {
        InvokeScreen(m_screen.GetMovie(), "Receive_FlashNewsButton", {});
    }
}

void NewsPanel::OnUnload()
{
    m_screen.Release();
}

void NewsPanel::OnUpdate(float /*seconds*/)
{
    // The announcements tab counts as updating while its list is empty, the updates tab while
    // pages are still unsent. This is evaluated before the page below goes out, so the frame that
    // sends the last page still reports updating and the next one ends it.
    SetUpdatingNewsState(m_currentTab == kTabAnnouncements ? m_announcements.empty()
                                                           : !m_lines.empty());
    if (m_lines.empty())
    {
        return;
    }
    // One page a frame: the lines from the send cursor to the page's NUL.
    InvokeScreen(m_screen.GetMovie(), "Receive_AddAllLines",
                 {GFxValue::MakeStringW(&m_lines[m_sendCursor])});
    // Moves the cursor to the NUL of the page just sent, and the increment after the loop steps
    // past it to the next page. With a NUL at index 40 the cursor becomes 41; if the array holds
    // 41 characters, everything is sent and both members are reset.
    while (m_sendCursor < m_lines.size() && m_lines[m_sendCursor] != 0)
    {
        ++m_sendCursor;
    }
    ++m_sendCursor;
    if (m_sendCursor >= m_lines.size())
    {
        m_lines.clear();
        m_sendCursor = 0;
    }
}

void NewsPanel::SetUpdatingNewsState(bool updating)
{
    // OnUpdate calls this every frame, so the comparison keeps the movie from receiving the same
    // state again and again.
    if (updating == m_updating)
    {
        return;
    }
    m_updating = updating;
    InvokeScreen(m_screen.GetMovie(), "Receive_SetUpdatingNewsState",
                 {GFxValue::MakeBool(updating)});
}

// ---------------------------------------------------------------------------------------------
// Events

void NewsPanel::OnClickTab(const char* args)
{
    if (FEHelper::IgnoredForMessageBox("NewsPanel", "OnClickTab"))
    {
        return;
    }
    int32_t tab = 0;
    if (!FEHelper::ReadEventIndex(args, tab) || (tab != kTabUpdates && tab != kTabAnnouncements))
    {
        // A null argument is replaced because %s needs a valid string, and the precision limits
        // how much of the movie's text reaches the trace.
        dbTracef("NewsPanel::OnClickTab - no such tab [%.32s]", args != nullptr ? args : "");
        return;
    }
    // Nothing is resent on a tab change; the next OnUpdate works out the updating indicator for
    // the new tab.
    m_currentTab = tab;
}

void NewsPanel::OnClickBack(const char* /*args*/)
{
    if (FEHelper::IgnoredForMessageBox("NewsPanel", "OnClickBack"))
    {
        return;
    }
    TransitionToScreen(kBackScreen);
}

void NewsPanel::OnNewsEvent(const Net::NewsEvent& /*event*/)
{
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Content

void NewsPanel::Refresh()
{
    m_announcements.clear();
    FormScreenMovie* movie = m_screen.GetMovie();
    InvokeScreen(movie, "Receive_ClearUpdates", {});
    RebuildLines();
    // Loaded into a list of its own because CollectOnlineNewsItems empties the vector it is given;
    // appending the local entries first would lose them. Each source is capped at 64, so the
    // merged list holds at most 128.
    std::vector<Announcement> local = LoadLocalAnnouncements(m_announcementsFile);
    CollectOnlineNewsItems(m_announcements);
    InvokeScreen(movie, "Receive_ClearAnnouncements", {});
    // The online announcements come first.
    for (Announcement& announcement : local)
    {
        m_announcements.push_back(std::move(announcement));
    }

    // Per announcement its date, title, body and the url of its picture.
    std::vector<GFxStoredValue> values;
    // The movie gets one flat list with four values per announcement, so three announcements make
    // 12 values. The order and number of the pushes below are what lets the receiver split the
    // list again.
    values.reserve(4 * m_announcements.size());
    for (const Announcement& announcement : m_announcements)
    {
        values.push_back(GFxStoredValue::StringW(announcement.date));
        values.push_back(GFxStoredValue::StringW(announcement.title));
        values.push_back(GFxStoredValue::StringW(announcement.body));
        values.push_back(GFxStoredValue::String(FEHelpers::MakeUITextureUrl(announcement.picture)));
    }
    FEHelpers::SendValues(movie, "Receive_PopulateAnnouncements", values);
}

// Both texts share one page counter, so a page can span them: 7 online lines leave room for the
// first 3 local lines before the page closes.
void NewsPanel::RebuildLines()
{
    m_lines.clear();
    m_sendCursor = 0;
    int32_t pageLines = 0;
    AppendTextAsLines(GetNewsText(), pageLines, m_lines);
    AppendTextAsLines(LoadUpdateNotesFile(LanguageName()), pageLines, m_lines);
    // Closes a partly filled last page. OnUpdate passes a bare pointer into the array, so each
    // page must end in a NUL or the reader would run past the end. A counter of 0 means the last
    // page is already closed or nothing was added.
    if (pageLines != 0)
    {
        m_lines.push_back(0);
    }
}

void NewsPanel::AppendTextAsLines(std::u16string_view text, int32_t& pageLines,
                                  std::vector<char16_t>& lines)
{
    if (text.empty())
    {
        return;
    }
    // The loop closes a page only when the counter equals 10 exactly, so a starting value such as
    // 12 would never get there; anything outside 0 to 9 starts at 0.
    if (pageLines < 0 || pageLines >= kLinesPerPage)
    {
        pageLines = 0;
    }
    constexpr std::u16string_view kLineEnd = u"\r\n";
    size_t start = 0;
    bool last = false;
    // Each pass takes one line, and the pass that finds no further CR LF takes the rest of the
    // text. "a\r\nb" becomes "a\nb\n" and counts 2 lines. A text ending in CR LF yields one more,
    // empty line: "a\r\n" also counts 2.
    while (!last)
    {
        size_t end = text.find(kLineEnd, start);
        if (end == std::u16string_view::npos)
        {
            end = text.size();
            last = true;
        }
        size_t length = 0;
        for (size_t i = start; i < end && length < kMaxLineLength; ++i)
        {
            if (text[i] != 0)  // a NUL would end the page early
            {
                lines.push_back(text[i]);
                ++length;
            }
        }
        lines.push_back(u'\n');
        if (++pageLines == kLinesPerPage)
        {
            lines.push_back(0);  // the page is full
            pageLines = 0;
        }
        // Continues from the line's real end, not from where copying stopped, so the tail of an
        // overlong line is skipped instead of becoming a line of its own.
        start = end + kLineEnd.size();
    }
}

void NewsPanel::CollectOnlineNewsItems(std::vector<Announcement>& out)
{
    out.clear();
    Net::NewsInterface* news = NewsInterface();
    std::vector<Net::NewsItem> records;
    std::u16string stamp;  // scratch
    if (news == nullptr || !news->GetNews(records, stamp))
    {
        return;
    }
    for (const Net::NewsItem& record : records)
    {
        // Once the list is full the remaining records are passed over, so the first 64 matching
        // ones in feed order are kept.
        if (record.kind != Net::NewsItem::kOther || out.size() >= kMaxAnnouncements)
        {
            continue;
        }
        out.push_back({record.date, record.title, record.description,
                       record.icon.empty() ? std::string(kPlaceholderPicture) : record.icon});
    }
}

void NewsPanel::GetAnnouncements()
{
    Net::NewsInterface* news = NewsInterface();
    const ContentManager* catalog = Catalog();
    if (news == nullptr || catalog == nullptr)
    {
        return;
    }
    const std::string language = LanguageName();
    std::u16string url;
    // The fallback language is looked up only when the player's own language has no URL.
    if (!catalog->GetNewsFeedURL(language, url) && !catalog->GetNewsFeedURL(kFallbackLanguage, url))
    {
        dbTracef("NewsPanel::GetAnnouncements - no news feed URL found [language:%s] or english.",
                 language.c_str());
        return;
    }
    news->SetNewsFeedAddress(url);
}

std::u16string NewsPanel::GetNewsStamp() const
{
    Net::NewsInterface* news = NewsInterface();
    std::u16string date;
    if (news != nullptr)
    {
        std::vector<Net::NewsItem> items;
        // The records are fetched only because the stamp comes with them, and they are discarded
        // here.
        news->GetNews(items, date);
    }
    return date;
}

namespace
{
// One text for all panels, created on first use. GetNewsText returns a reference to it, so
// ResetNewsText empties it for anyone still holding that reference.
std::u16string& StoredNewsText()
{
    static std::u16string text;
    return text;
}
}  // namespace

const std::u16string& NewsPanel::GetNewsText()
{
    std::u16string& text = StoredNewsText();
    // Emptiness doubles as the "not built yet" mark: while the feed has no update records each
    // call asks again, and records that arrive after a text was built do not alter it.
    if (text.empty())
    {
        if (Net::NewsInterface* news = NewsInterface())
        {
            std::vector<Net::NewsItem> items;
            std::u16string date;
            news->GetNews(items, date);
            text = BuildNewsText(items);
        }
    }
    return text;
}

void NewsPanel::ResetNewsText()
{
    StoredNewsText().clear();
}

// A title "Patch", date "May" and description "Fixes" give a rule, "Patch - May", a rule, a blank
// line, "Fixes" and a blank line. AppendTextAsLines counts 7 lines for this, as the final CR LF
// leaves an empty one. The heading is left out when title and date are both empty.
std::u16string NewsPanel::BuildNewsText(const std::vector<Net::NewsItem>& items)
{
    std::u16string text;
    for (const Net::NewsItem& item : items)
    {
        if (item.kind != Net::NewsItem::kUpdate)
        {
            continue;
        }
        const std::u16string& title = item.title;
        const std::u16string& subtitle = item.date;  // the item's third text
        if (!title.empty() || !subtitle.empty())
        {
            text += kNewsRule;
            text += title;
            if (!title.empty() && !subtitle.empty())
            {
                text += u" - ";
            }
            text += subtitle;
            text += u"\r\n";
            text += kNewsRule;
            text += u"\r\n";
        }
        if (!item.description.empty())
        {
            text += item.description;
            text += u"\r\n\r\n";
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// The local files

bool NewsPanel::ReadLocalAnnouncements(std::string_view text, const char* chunkName,
                                       std::vector<LocalAnnouncement>& out, int32_t* version)
{
    if (text.size() > kMaxAnnouncementsFileBytes)
    {
        dbTracef("NewsPanel - '%s' is larger than %zu bytes", chunkName != nullptr ? chunkName : "",
                 kMaxAnnouncementsFileBytes);
        return false;
    }
    Velloc state("");
    lua_State* L = state.GetState();
    // Must come before the text is loaded, so the file's code starts with the named globals gone
    // and the only ones found afterwards are those it set itself.
    ClearGlobals(L);
    // The limit is set on top of what the state already uses, so the file gets the whole allowance
    // whatever the state's own setup took.
    state.SetMemoryLimit(state.GetMemoryUsed() + kAnnouncementsMemoryBytes);
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    const int top = lua_gettop(L);
    // Results are gathered here and moved to the caller only at the end, so a failed load leaves
    // the caller's list untouched.
    std::vector<LocalAnnouncement> read;
    lua_getglobal(L, "Announcements");
    if (lua_type(L, -1) == LUA_TTABLE)
    {
        const int table = lua_gettop(L);
        const size_t count = lua_objlen(L, table);
        // Lua arrays start at 1. The cap counts entries kept, so an element that is not a table
        // does not use up a place.
        for (size_t index = 1; index <= count && read.size() < kMaxAnnouncements; ++index)
        {
            lua_rawgeti(L, table, static_cast<int>(index));
            if (lua_type(L, -1) == LUA_TTABLE)
            {
                const int entry = lua_gettop(L);
                LocalAnnouncement announcement;
                announcement.dateLocID = ReadLocID(L, entry, "dateLocID");
                announcement.titleLocID = ReadLocID(L, entry, "titleLocID");
                announcement.bodyLocID = ReadLocID(L, entry, "bodyLocID");
                lua_getfield(L, entry, "imageFilename");
                size_t length = 0;
                const char* image =
                    lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
                if (image != nullptr && length <= kMaxImageNameBytes)
                {
                    // Copied while the string is still on the Lua stack; the lua_settop below
                    // removes it, after which the pointer may no longer be valid.
                    announcement.imageFilename.assign(image, length);
                }
                read.push_back(std::move(announcement));
            }
            // Drops the entry and its picture value together, so the stack does not grow with the
            // number of entries.
            lua_settop(L, table);
        }
    }
    lua_settop(L, top);
    if (version != nullptr)
    {
        *version = kNoNewsVersion;
        lua_getglobal(L, "NewsVersion");
        if (lua_type(L, -1) == LUA_TNUMBER)
        {
            const double number = lua_tonumber(L, -1);
            // As with the string ids, the range is checked before the cast; 7.5 or 3000000000
            // leaves kNoNewsVersion in place.
            if (std::isfinite(number) && std::floor(number) == number && number >= -2147483648.0 &&
                number <= 2147483647.0)
            {
                *version = static_cast<int32_t>(number);
            }
        }
        lua_settop(L, top);
    }
    out = std::move(read);
    return true;
}

std::vector<NewsPanel::Announcement> NewsPanel::LoadLocalAnnouncements(const std::string& path)
{
    std::vector<Announcement> announcements;
    std::string text;
    std::string error;
    if (!velloc::ReadSourceFile(path, kMaxAnnouncementsFileBytes, text, error))
    {
        return announcements;  // no file: no local announcements
    }
    std::vector<LocalAnnouncement> entries;
    // A leading "@" tells Lua that the chunk name is a file name, which it then shows in its error
    // messages.
    const std::string chunkName = "@" + path;
    if (!ReadLocalAnnouncements(text, chunkName.c_str(), entries))
    {
        dbTracef("NewsPanel - the announcements of '%s' do not read", path.c_str());
        return announcements;
    }
    for (const LocalAnnouncement& entry : entries)
    {
        // The picture name is taken as it is: an entry without one keeps an empty name, and the
        // placeholder is used for online records only.
        announcements.push_back({LocalisedText(entry.dateLocID), LocalisedText(entry.titleLocID),
                                 LocalisedText(entry.bodyLocID), entry.imageFilename});
    }
    return announcements;
}

namespace
{
// Starts at kNoNewsVersion, which GetNewsVersion takes as "not read yet".
int32_t& StoredNewsVersion()
{
    static int32_t version = NewsPanel::kNoNewsVersion;
    return version;
}

std::u16string& StoredUpdateNotes()
{
    static std::u16string notes;
    return notes;
}

// At most `maxBytes` bytes from the start of the file; false when it does not open.
bool ReadFileStart(const std::string& path, size_t maxBytes, std::string& out)
{
    fs::ByteStreamProxy stream =
        fs::FilePath::ContainsAlias(path)
            ? fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead)
            : fs::FilePathHDRaw::UnaliasedFileOpen(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen() || !stream.CanRead())
    {
        return false;
    }
    // The smaller size is chosen in 64 bits before the cast, so a huge file cannot wrap around
    // size_t. The buffer is then cut to the bytes really read, so a short read leaves no zero
    // padding.
    out.assign(static_cast<size_t>(std::min<uint64_t>(stream.Remaining(), maxBytes)), '\0');
    out.resize(stream.Read(out.data(), out.size()));
    return true;
}
}  // namespace

int32_t NewsPanel::GetNewsVersion(const std::string& path)
{
    int32_t& version = StoredNewsVersion();
    // After a successful read the stored number is returned whatever path is passed. A file
    // without a usable NewsVersion stores the "not read" value again, so the next call reads the
    // file once more.
    if (version != kNoNewsVersion)
    {
        return version;
    }
    std::string text;
    std::string error;
    std::vector<LocalAnnouncement> unused;
    int32_t read = kNoNewsVersion;
    const std::string chunkName = "@" + path;
    if (!velloc::ReadSourceFile(path, kMaxAnnouncementsFileBytes, text, error) ||
        !ReadLocalAnnouncements(text, chunkName.c_str(), unused, &read))
    {
        dbTracef("News Config - Can't find file '%s'", path.c_str());
        return -1;
    }
    version = read;
    return version;
}

void NewsPanel::ResetNewsVersion()
{
    StoredNewsVersion() = kNoNewsVersion;
}

// The language counts only until notes have been stored; after that the same text is returned for
// any language until ResetUpdateNotes, so a language change needs that call first.
const std::u16string& NewsPanel::LoadUpdateNotesFile(const std::string& language)
{
    std::u16string& notes = StoredUpdateNotes();
    if (!notes.empty())
    {
        return notes;
    }
    std::string bytes;
    // The English file is tried only when the language's own file does not open. One that opens
    // but lacks the byte-order mark ends in empty notes, without the fallback.
    if (!ReadFileStart(kUpdatesPrefix + language + ".txt", kMaxUpdatesFileBytes, bytes) &&
        !ReadFileStart(kUpdatesFallback, kMaxUpdatesFileBytes, bytes))
    {
        dbTracef("Invalid updates files and unable to fallback to default.");
        return notes;
    }
    DecodeUpdateNotes(bytes, notes);
    return notes;
}

void NewsPanel::ResetUpdateNotes()
{
    StoredUpdateNotes().clear();
}

bool NewsPanel::DecodeUpdateNotes(std::string_view bytes, std::u16string& out)
{
    out.clear();
    bytes = bytes.substr(0, std::min(bytes.size(), kMaxUpdatesFileBytes));
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFF ||
        static_cast<uint8_t>(bytes[1]) != 0xFE)
    {
        return false;
    }
    out.reserve((bytes.size() - 2) / 2);
    // Two bytes make one character, low byte first: FF FE 41 00 42 00 43 gives "AB", and the
    // single 43 is dropped. The casts to uint8_t matter because a signed char of 0x80 or more
    // would be sign-extended and overwrite the high byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        out.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                            (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sources

void NewsPanel::UseCatalog(const ContentManager* catalog, std::string language)
{
    // Only the pointer is kept, so the catalog must outlive its use by this panel. The pair takes
    // effect at the next GetAnnouncements or Refresh.
    m_catalog = catalog;
    m_language = std::move(language);
}

std::string NewsPanel::LanguageName() const
{
    // Tests the catalog pointer, not the language string, so that language and catalog come from
    // the same source; a language given with a null catalog is ignored.
    if (m_catalog != nullptr)
    {
        return m_language;
    }
    const AppConfig* config = AppConfig::Instance();
    return config != nullptr ? config->GetLocaleName() : AppConfig::kDefaultLocale;
}

const ContentManager* NewsPanel::Catalog() const
{
    if (m_catalog != nullptr)
    {
        return m_catalog;
    }
    GameApp* app = GameApp::Instance();
    // The result belongs to the application and may be null, which GetAnnouncements checks for.
    return app != nullptr ? &app->GetContentManager() : nullptr;
}

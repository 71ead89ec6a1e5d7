#include "game/game/src/frontend/scaleformfrontend/forms/panels/newspanel.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameapp.h"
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

constexpr std::u16string_view kNewsRule = u"===============================\r\n";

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
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        lua_pop(L, 1);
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
    m_screen.Bind("OnClickTab", fastdelegate::MakeDelegate(this, &NewsPanel::OnClickTab));
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &NewsPanel::OnClickBack));
    m_screen.Show();
    GetAnnouncements();
    Refresh();
    InvokeScreen(m_screen.GetMovie(), "Receive_Init", {});
}

void NewsPanel::OnUnload()
{
    m_screen.Release();
}

void NewsPanel::OnUpdate(float /*seconds*/)
{
    const bool updating =
        m_state == kStateAnnouncements ? m_announcements.empty() : !m_text.empty();
    FormScreenMovie* movie = m_screen.GetMovie();
    InvokeScreen(movie, "Receive_SetUpdatingNewsState", {GFxValue::MakeBool(updating)});
    if (m_text.empty())
    {
        return;
    }
    // One piece a frame: the text from the read position to its zero.
    InvokeScreen(movie, "Receive_AddAllLines", {GFxValue::MakeStringW(&m_text[m_readPosition])});
    while (m_readPosition < m_text.size() && m_text[m_readPosition] != 0)
    {
        ++m_readPosition;
    }
    ++m_readPosition;
    if (m_readPosition >= m_text.size())
    {
        m_text.clear();
        m_readPosition = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void NewsPanel::OnClickTab(const char* args)
{
    if (FEHelper::IgnoredForMessageBox("NewsPanel", "OnClickTab") || args == nullptr)
    {
        return;
    }
    const std::string_view text(args);
    int32_t tab = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), tab);
    if (error != std::errc() || end != text.data() + text.size() ||
        (tab != kStateText && tab != kStateAnnouncements))
    {
        dbTracef("NewsPanel::OnClickTab - no such tab [%.32s]", args);
        return;
    }
    m_state = tab;
}

void NewsPanel::OnClickBack(const char* /*args*/)
{
    if (FEHelper::IgnoredForMessageBox("NewsPanel", "OnClickBack"))
    {
        return;
    }
    TransitionToScreen(kBackScreen);
}

void NewsPanel::OnNewsEvent(const Net::NewsEvent& event)
{
    if (Net::EventAs<Net::GetNewsEvent>(event) != nullptr && m_screen.GetMovie() != nullptr)
    {
        Refresh();
    }
}

// ---------------------------------------------------------------------------------------------
// Content

void NewsPanel::Refresh()
{
    m_announcements.clear();
    FormScreenMovie* movie = m_screen.GetMovie();
    InvokeScreen(movie, "Receive_ClearUpdates", {});
    RebuildText();
    std::vector<Announcement> local = LoadLocalAnnouncements(m_announcementsFile);

    // The online announcements come first.
    if (Net::NewsInterface* news = NewsInterface())
    {
        std::vector<Net::NewsItem> items;
        std::u16string date;
        news->GetNews(items, date);
        for (const Net::NewsItem& item : items)
        {
            if (item.kind == Net::NewsItem::kOther && !item.title.empty() &&
                m_announcements.size() < kMaxAnnouncements)
            {
                m_announcements.push_back({item.date, item.title, item.description, item.icon});
            }
        }
    }
    InvokeScreen(movie, "Receive_ClearAnnouncements", {});
    for (Announcement& announcement : local)
    {
        m_announcements.push_back(std::move(announcement));
    }

    // Per announcement its date, title, body and the url of its picture.
    std::vector<GFxStoredValue> values;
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

void NewsPanel::RebuildText()
{
    m_text.clear();
    m_readPosition = 0;
    const std::u16string& news = GetNewsText();
    const std::u16string updates = ReadUpdateNotes(LanguageName());
    if (news.empty() && updates.empty())
    {
        return;
    }
    m_text.reserve(news.size() + updates.size() + 1);
    AppendPieces(news, m_text);
    AppendPieces(updates, m_text);
}

void NewsPanel::AppendPieces(std::u16string_view text, std::vector<char16_t>& buffer)
{
    size_t length = 0;  // of the open piece
    for (const char16_t unit : text)
    {
        if (unit == 0)
        {
            continue;  // a zero would end the piece early
        }
        buffer.push_back(unit);
        ++length;
        if (unit == u'\n' || length == kMaxPieceLength)
        {
            buffer.push_back(0);
            length = 0;
        }
    }
    if (length > 0)
    {
        buffer.push_back(0);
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
        news->GetNews(items, date);
    }
    return date;
}

namespace
{
std::u16string& StoredNewsText()
{
    static std::u16string text;
    return text;
}
}  // namespace

const std::u16string& NewsPanel::GetNewsText()
{
    std::u16string& text = StoredNewsText();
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
                                       std::vector<LocalAnnouncement>& out)
{
    if (text.size() > kMaxAnnouncementsFileBytes)
    {
        dbTracef("NewsPanel - '%s' is larger than %zu bytes", chunkName != nullptr ? chunkName : "",
                 kMaxAnnouncementsFileBytes);
        return false;
    }
    Velloc state("");
    lua_State* L = state.GetState();
    ClearGlobals(L);
    state.SetMemoryLimit(state.GetMemoryUsed() + kAnnouncementsMemoryBytes);
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    const int top = lua_gettop(L);
    std::vector<LocalAnnouncement> read;
    lua_getglobal(L, "Announcements");
    if (lua_type(L, -1) == LUA_TTABLE)
    {
        const int table = lua_gettop(L);
        const size_t count = lua_objlen(L, table);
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
                    announcement.imageFilename.assign(image, length);
                }
                read.push_back(std::move(announcement));
            }
            lua_settop(L, table);
        }
    }
    lua_settop(L, top);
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
    const std::string chunkName = "@" + path;
    if (!ReadLocalAnnouncements(text, chunkName.c_str(), entries))
    {
        dbTracef("NewsPanel - the announcements of '%s' do not read", path.c_str());
        return announcements;
    }
    for (const LocalAnnouncement& entry : entries)
    {
        announcements.push_back({LocalisedText(entry.dateLocID), LocalisedText(entry.titleLocID),
                                 LocalisedText(entry.bodyLocID), entry.imageFilename});
    }
    return announcements;
}

std::u16string NewsPanel::ReadUpdateNotes(const std::string& language)
{
    std::string text;
    std::string error;
    if (!velloc::ReadSourceFile(kUpdatesPrefix + language + ".txt", kMaxUpdatesFileBytes, text,
                                error) &&
        !velloc::ReadSourceFile(kUpdatesFallback, kMaxUpdatesFileBytes, text, error))
    {
        return {};
    }
    return base::Utf8ToUtf16(text);
}

// ---------------------------------------------------------------------------------------------
// Sources

void NewsPanel::UseCatalog(const ContentManager* catalog, std::string language)
{
    m_catalog = catalog;
    m_language = std::move(language);
}

std::string NewsPanel::LanguageName() const
{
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
    return app != nullptr ? &app->GetContentManager() : nullptr;
}

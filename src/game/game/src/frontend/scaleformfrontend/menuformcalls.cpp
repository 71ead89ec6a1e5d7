/*
 * Packs the menu screens' data into argument lists and calls the matching "Receive_" functions of
 * their Scaleform movies. Functions that take a movie go through Send or SendValues, those that
 * take a form through InvokeOnForm, which reports whether the call succeeded. The cinematics path
 * starts at LoadCinematicsList, which reads the Lua file and hands its text to ReadCinematicsList;
 * the resulting titles suit CreateCinematicsList, whose indices are positions in both lists of the
 * CinematicsList.
 */
#include "game/game/src/frontend/scaleformfrontend/menuformcalls.h"

#include <initializer_list>

#include <lua.hpp>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfxvalue.h"

namespace FEHelpers
{
namespace
{
constexpr const char* kMinimapsWithHeroes = "DATA:ui/textures/generic/fe/loading/minimaps_anh/";
constexpr const char* kMinimapsWithPoints = "DATA:ui/textures/generic/fe/loading/minimaps_vpc/";
constexpr int32_t kDefaultWinConditionType = 4;

// Drops the call without a trace when the movie is null or has no view, so callers need no check
// of their own and learn nothing of the outcome.
void Send(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args = {})
{
    if (movie != nullptr && movie->HasMovieView())
    {
        SFCallInvoke(movie, function, args);
    }
}

// The argument array belongs to the caller's call expression, so the pointer given to Invoke must
// not be used after it returns.
bool InvokeOnForm(BaseForm& form, const char* function, std::initializer_list<GFxValue> args)
{
    return form.Invoke(function, nullptr, args.begin(), static_cast<uint32_t>(args.size()));
}

// Only a pointer is handed over, so the text must outlive the movie call; callers pass strings
// they hold until then.
GFxValue Wide(const std::u16string& text)
{
    return GFxValue::MakeStringW(text.c_str());
}

constexpr size_t kMaxCinematicsFileBytes = 1u << 20;

// A video name stays inside the movies folder.
bool IsSafeVideoName(const std::string& name)
{
    // The empty test must come first, because front() on an empty string is undefined. "intro" and
    // "dlc/intro" pass; "/intro", "C:intro" and even "a..b" are refused.
    return !name.empty() && name.front() != '/' && name.front() != '\\' &&
           name.find(':') == std::string::npos && name.find("..") == std::string::npos;
}
}  // namespace

namespace Credits
{
void Reset(SFMovie* movie)
{
    Send(movie, "Receive_Reset");
}

void AddItem(SFMovie* movie, int32_t kind, const std::u16string& text, const std::string& narrow)
{
    Send(movie, "Receive_AddItem",
         {GFxValue::MakeNumber(kind), Wide(text), GFxValue::MakeString(narrow.c_str())});
}

void SetLegalText(SFMovie* movie, const std::u16string& text)
{
    Send(movie, "Receive_SetLegalText", {Wide(text)});
}
}  // namespace Credits

void PopulateDropDownList(SFMovie* movie, double number, const std::string& listName,
                          const std::vector<std::u16string>& items, bool withImages)
{
    // The argument count depends on the items, hence a vector. The number and the list name take
    // the first two places, so item i is argument i + 2.
    std::vector<GFxStoredValue> values;
    values.reserve(items.size() + 2);
    values.push_back(GFxStoredValue::Number(number));
    values.push_back(GFxStoredValue::String(listName));
    for (const std::u16string& item : items)
    {
        values.push_back(GFxStoredValue::StringW(item));
    }
    SendValues(
        movie,
        withImages ? "Receive_PopulateDropDownListWithImage" : "Receive_PopulateDropDownList",
        values);
}

bool PopulateSlot(BaseForm& form, const PlayerSlotRow& row)
{
    // A player id alone is not enough: a known player who is not signed in is sent as offline.
    const bool online = row.playerId != 0 && row.signedIn;
    const std::string url = MakeUITextureUrl(row.racePicture);
    // A list of 4 sends 3, its last zero-based index; an empty list sends -1.
    return InvokeOnForm(
        form, "Receive_PopulateSlot",
        {GFxValue::MakeNumber(row.index), GFxValue::MakeNumber(row.kind), Wide(row.name),
         GFxValue::MakeBool(online), GFxValue::MakeString(url.c_str()),
         GFxValue::MakeNumber(row.listLength - 1)});
}

bool ShowHeroSelect(BaseForm& form, const std::u16string& text, bool flag)
{
    return InvokeOnForm(form, "Receive_ShowHeroSelect", {Wide(text), GFxValue::MakeBool(flag)});
}

bool PopulateLocalInfo(BaseForm& form, bool flag, uint32_t gameType,
                       const std::array<double, 8>& state)
{
    // One shared bit is enough: 0x20 & 0x2A6 gives 0x20, so true, while 0x1 gives 0, so false.
    const bool singlePlayer = (gameType & kSinglePlayerGameTypes) != 0;
    return InvokeOnForm(form, "Receive_PopulateLocalInfo",
                        {GFxValue::MakeBool(flag), GFxValue::MakeBool(singlePlayer),
                         GFxValue::MakeNumber(state[0]), GFxValue::MakeNumber(state[1]),
                         GFxValue::MakeNumber(state[2]), GFxValue::MakeNumber(state[3]),
                         GFxValue::MakeNumber(state[4]), GFxValue::MakeNumber(state[5]),
                         GFxValue::MakeNumber(state[6]), GFxValue::MakeNumber(state[7])});
}

std::string AdvertisedMinimapUrl(int32_t winConditionType, const std::string& scenarioFileName)
{
    // The name comes from another player's advertisement: only its base name is joined.
    const char* folder = winConditionType == 1 ? kMinimapsWithHeroes : kMinimapsWithPoints;
    const std::string path = GameLoadPanel::JoinPicturePath(folder, scenarioFileName);
    // The whole "or" is the condition of the choice. A path equal to the bare folder means the
    // file name added nothing, so it counts as no picture, like an empty path.
    return path.empty() || path == folder ? std::string() : "img://" + path;
}

int32_t WinConditionTypeOrDefault(bool optionsRead, int32_t type, int32_t version,
                                  int32_t maxPlayers, const std::string& options)
{
    if (optionsRead)
    {
        return type;
    }
    dbTracef(
        "GetWinConditionType() has been unable to read options from MatchAdvertisementInfo. "
        "Here are some details... Version: %d, Max Players: %d, Game Options: %s",
        version, maxPlayers, options.c_str());
    // Type 4 is not 1, so AdvertisedMinimapUrl then picks the "minimaps_vpc" folder.
    return kDefaultWinConditionType;
}

void PopulateGameDetails(SFMovie* movie, const AdvertisedGameDetails& game)
{
    // The sound plays even if Send then drops the call for lack of a view.
    PlayFrontEndSound(2);
    const std::string minimap = AdvertisedMinimapUrl(game.winConditionType, game.scenarioFileName);
    Send(movie, "Receive_PopulateGameDetails",
         {Wide(game.name), Wide(game.host), Wide(game.details), Wide(game.winCondition),
          GFxValue::MakeNumber(game.winConditionColour), GFxValue::MakeNumber(game.occupiedSlots),
          GFxValue::MakeNumber(game.otherSlots), GFxValue::MakeString(minimap.c_str())});
}

void CreateCinematicsList(SFMovie* movie, const std::vector<std::u16string>& titles)
{
    std::vector<GFxStoredValue> values;
    values.reserve(titles.size() * 2);
    for (size_t i = 0; i < titles.size(); ++i)
    {
        // Title and index alternate: two titles A and B become A, 0, B, 1.
        values.push_back(GFxStoredValue::StringW(titles[i]));
        values.push_back(GFxStoredValue::Number(static_cast<double>(i)));
    }
    SendValues(movie, "Receive_CreateCinematicsList", values);
}
}  // namespace FEHelpers

namespace FEHelpers
{
// Fills a local list and moves it to the output only at the end, so a failure leaves the caller's
// list untouched. A bad entry is skipped; a bad table fails the whole read.
bool ReadCinematicsList(std::string_view text, const char* chunkName, const FileExistsTest& exists,
                        CinematicsList& out)
{
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    lua_State* L = state.GetState();
    lua_getglobal(L, "cinematics");
    const int root = lua_gettop(L);
    // The type test comes before the length is used. A table of 257 entries is refused outright,
    // not cut to 256.
    if (!lua_istable(L, root) || lua_objlen(L, root) > kMaxCinematics)
    {
        dbTracef("FE -- '%s': no cinematics table (or more than %zu entries)", chunkName,
                 kMaxCinematics);
        return false;
    }
    CinematicsList list;
    const int count = static_cast<int>(lua_objlen(L, root));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, root, i);
        const int entry = lua_gettop(L);
        if (lua_istable(L, entry))
        {
            lua_getfield(L, entry, "video");
            // The strict type test keeps Lua from accepting a number as a string. Anything but a
            // string becomes "", which the name check below refuses.
            const std::string video = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
            lua_getfield(L, entry, "title");
            const lua_Number title = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : -1.0;
            const std::string description = "movies:" + video + ".lua";
            // The name is checked first, so the existence test never sees a refused path.
            if (IsSafeVideoName(video) && exists(description))
            {
                list.descriptions.push_back(description);
                // Converting a double outside the uint32_t range is undefined, hence the bounds. A
                // missing title is -1 and gives an empty text, but the entry stays, keeping both
                // lists equally long.
                list.titles.emplace_back(
                    title >= 0.0 && title <= 4294967295.0
                        ? Localizer::GetString(static_cast<uint32_t>(title)).c_str()
                        : u"");
            }
        }
        // Drops the entry and its two fields. Without this, each table entry would leave three
        // values behind and the Lua stack would grow with the list.
        lua_settop(L, root);
    }
    out = std::move(list);
    return true;
}

bool LoadCinematicsList(CinematicsList& out)
{
    std::string text;
    std::string error;
    if (!velloc::ReadSourceFile(kCinematicsFile, kMaxCinematicsFileBytes, text, error))
    {
        dbTracef("FE -- no cinematics: %s", error.c_str());
        return false;
    }
    // A description counts as existing when it can be opened for reading; the temporary stream is
    // gone once the test returns.
    const FileExistsTest exists = [](const std::string& path)
    { return fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead).IsOpen(); };
    return ReadCinematicsList(text, kCinematicsFile, exists, out);
}
}  // namespace FEHelpers

namespace FEHelpers
{
// True means this call did the hiding, so a caller can tell whether the display had been showing.
bool HideFullScreenDisplayMovie()
{
    SFMovie* movie = FindPanelMovie(PanelMovieIDs::kFullScreenDisplay);
    if (movie == nullptr || !movie->IsVisible())
    {
        return false;
    }
    movie->SetVisible(false);
    return true;
}
}  // namespace FEHelpers

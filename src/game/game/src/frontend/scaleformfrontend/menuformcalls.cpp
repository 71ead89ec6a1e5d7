#include "game/game/src/frontend/scaleformfrontend/menuformcalls.h"

#include <initializer_list>

#include "engine/debug/trace.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfxvalue.h"

namespace FEHelpers
{
namespace
{
constexpr const char* kMinimapsWithHeroes = "DATA:ui/textures/generic/fe/loading/minimaps_anh/";
constexpr const char* kMinimapsWithPoints = "DATA:ui/textures/generic/fe/loading/minimaps_vpc/";
constexpr int32_t kDefaultWinConditionType = 4;

void Send(SFMovie* movie, const char* function, std::initializer_list<GFxValue> args = {})
{
    if (movie != nullptr && movie->HasMovieView())
    {
        SFCallInvoke(movie, function, args);
    }
}

bool InvokeOnForm(BaseForm& form, const char* function, std::initializer_list<GFxValue> args)
{
    return form.Invoke(function, nullptr, args.begin(), static_cast<uint32_t>(args.size()));
}

GFxValue Wide(const std::u16string& text)
{
    return GFxValue::MakeStringW(text.c_str());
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
    const bool online = row.playerId != 0 && row.signedIn;
    const std::string url = MakeUITextureUrl(row.racePicture);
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
    return kDefaultWinConditionType;
}

void PopulateGameDetails(SFMovie* movie, const AdvertisedGameDetails& game)
{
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
        values.push_back(GFxStoredValue::StringW(titles[i]));
        values.push_back(GFxStoredValue::Number(static_cast<double>(i)));
    }
    SendValues(movie, "Receive_CreateCinematicsList", values);
}
}  // namespace FEHelpers

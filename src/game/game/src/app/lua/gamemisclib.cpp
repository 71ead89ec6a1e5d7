/*
 * Binds the methods of one library object to Lua names for profile variables, screen fades,
 * atmosphere, weather, player lookups and stamps. Queries read the session, its match description
 * or the visual side, and give a neutral value or raise a script error when the source is missing.
 * Several changes pass through Queue, which uses the match's task queue or runs them at once
 * without a match. Text results that are built per call go through Fit into string members, so
 * such a pointer lasts until the same function is called again.
 */
#include "game/game/src/app/lua/gamemisclib.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "engine/base/utf.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gameengine/gamestamp.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Used both as a returned name and as an error text when there is no match description, so a
// script may receive it as an ordinary string.
constexpr const char* kNoPlayerName = "Player's name could not be retrieved";
constexpr uint32_t kMaxSplashQuality = 3;
constexpr int32_t kRainOn = 3;

constexpr LuaConstant kDifficulties[] = {
    {"GD_EASY", 0}, {"GD_NORMAL", 1}, {"GD_HARD", 2}, {"GD_EXPERT", 3}};

// Null without a match, and there is no fallback to the application's description here. Callers
// have to test the result.
const GameInfo* MatchDescription()
{
    const GameLuaSession* session = LuaGame::GetSession();
    return session != nullptr ? session->GetGameInfo() : nullptr;
}

// A presentation request: runs on the match's task queue, at once without a match.
class VisualTask : public TaskInterface::Task
{
public:
    VisualTask(int channel, std::function<void()> run) : m_channel(channel), m_run(std::move(run))
    {
    }
    int GetChannel() const override { return m_channel; }
    void Execute() override { m_run(); }

private:
    int m_channel;
    std::function<void()> m_run;
};

// The work may run after the script call has returned, so run must own what it needs, which is why
// the callers capture by value. Without a session it runs before Queue returns, and the channel
// plays no part.
void Queue(int channel, std::function<void()> run)
{
    auto task = std::make_unique<VisualTask>(channel, std::move(run));
    if (GameLuaSession* session = LuaGame::GetSession())
    {
        session->GetTaskQueue().AddTask(std::move(task));
    }
    else
    {
        task->Execute();
    }
}

// The text whole in `buffer`, or the script error when it is longer than `limit` bytes.
const char* Fit(const char* function, std::string text, size_t limit, std::string& buffer)
{
    // Tested before the buffer is touched, so a refused text leaves the earlier result intact. The
    // limit counts bytes, not characters.
    if (text.size() > limit)
    {
        ThrowLuaBindingException("%s: the text of %zu bytes is longer than %zu bytes", function,
                                 text.size(), limit);
    }
    buffer = std::move(text);
    // The pointer belongs to the buffer and lasts only until the buffer changes again.
    return buffer.c_str();
}

// Throws when there is no profile, so callers can use the reference without a test of their own.
PlayerProfile& CurrentProfile(const char* function)
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile == nullptr)
    {
        ThrowLuaBindingException("%s: no current profile!", function);
    }
    return *profile;
}

// Refuses a key that is too long, and a new key when the table is full.
void CheckProfileKey(const char* function, PlayerProfile& profile, const char* key)
{
    const size_t length = std::char_traits<char>::length(key);
    if (length == 0 || length > LuaGameMisc::kMaxProfileKey)
    {
        ThrowLuaBindingException("%s: a key has 1 to %zu bytes", function,
                                 LuaGameMisc::kMaxProfileKey);
    }
    // Only a key that is not yet in the table counts against the limit, so existing variables can
    // still be changed when the table is full. With one place left, a first new key is accepted
    // and a second one refused.
    if (!profile.HasKey(LuaGameMisc::kProfileTable, key) &&
        profile.CountKeys(LuaGameMisc::kProfileTable) >= LuaGameMisc::kMaxProfileKeys)
    {
        ThrowLuaBindingException("%s: the profile holds %zu variables already", function,
                                 LuaGameMisc::kMaxProfileKeys);
    }
}

// Links a world player to its slot by id. Null stands for no match, a null player or an id found
// in no slot, so callers need a single test.
const GameInfo::PlayerInfo* FindSlot(const Player* player)
{
    const GameInfo* info = MatchDescription();
    return info != nullptr && player != nullptr
               ? info->FindPlayerById(static_cast<int32_t>(player->GetID()))
               : nullptr;
}

void StampPlace(const char* name, OptionalMarkerRef marker)
{
    LuaGameMisc::Instance().PlaceStamp(name, marker.marker, nullptr);
}

// The address passed on is that of this function's own parameter. That is enough, as PlaceStamp is
// done with it before it returns.
void StampPlaceGroup(const char* name, OptionalMarkerRef marker, EGroupRef group)
{
    LuaGameMisc::Instance().PlaceStamp(name, marker.marker, &group);
}
}  // namespace

LuaGameMisc::LuaGameMisc()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameMisc::~LuaGameMisc()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaGameMisc& LuaGameMisc::Instance()
{
    static LuaGameMisc library;
    return library;
}

bool LuaGameMisc::Register(Velloc& state)
{
    return RegisterWith(state, LuaGame::IsDeveloper());
}

bool LuaGameMisc::RegisterWith(Velloc& state, bool developer)
{
    SetLuaConstants(state, kDifficulties);
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    // Without the flag these two names are not bound by this library; those after the block are
    // bound either way.
    if (developer)
    {
        bind("Misc_AIControlLocalPlayer", &LuaGameMisc::AIControlLocalPlayer);
        bind("Misc_SetDesignerSplatsVisibility", &LuaGameMisc::SetDesignerSplatsVisibility);
    }
    bind("Misc_SetAmbientFXVisibility", &LuaGameMisc::SetAmbientFXVisibility);
    bind("Game_LoadAtmosphere", &LuaGameMisc::LoadAtmosphere);
    bind("PlayerProfile_GetVar", &LuaGameMisc::ProfileGetVar);
    bind("PlayerProfile_SetVar", &LuaGameMisc::ProfileSetVar);
    bind("Misc_ScreenFadeStart", &LuaGameMisc::ScreenFadeStart);
    bind("Misc_ScreenFadeRemove", &LuaGameMisc::ScreenFadeRemove);
    bind("Misc_ScreenFadeChange", &LuaGameMisc::ScreenFadeChange);
    bind("Misc_IsPosOnScreen", &LuaGameMisc::IsPosOnScreen);
    bind("Misc_EnablePerformanceTest", &LuaGameMisc::EnablePerformanceTest);
    bind("Misc_IsPerformanceTest", &LuaGameMisc::IsPerformanceTest);
    bind("Misc_GetPlayerName", &LuaGameMisc::GetPlayerName);
    bind("Misc_GetPlayerNameLocalized", &LuaGameMisc::GetPlayerNameLocalized);
    bind("Misc_GetPlayerFromName", &LuaGameMisc::GetPlayerFromName);
    bind("Misc_IsHumanPlayer", &LuaGameMisc::IsHumanPlayer);
    bind("Misc_GetLocalPlayerID", &LuaGameMisc::GetLocalPlayerID);
    bind("Misc_ConvertFromAlias", &LuaGameMisc::ConvertFromAlias);
    bind("Misc_GetAbilityEnergyCost", &LuaGameMisc::GetAbilityEnergyCost);
    bind("Weather_GetSplashQuality", &LuaGameMisc::GetSplashQuality);
    bind("Weather_SetSplashQuality", &LuaGameMisc::SetSplashQuality);
    bind("Weather_SetEnabled", &LuaGameMisc::SetWeatherEnabled);
    bind("Weather_GetEnabled", &LuaGameMisc::GetWeatherEnabled);
    // The stamp functions are bound as free functions without an object. They reach the library
    // through Instance and turn the script's arguments into the pointers that PlaceStamp expects.
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Stamp_Place", &StampPlace));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Stamp_PlaceGroup", &StampPlaceGroup));
    return true;
}

bool LuaGameMisc::AIControlLocalPlayer()
{
    GameLuaSession* session = LuaGame::GetSession();
    return session != nullptr && session->GiveLocalPlayerAI();
}

void LuaGameMisc::SetDesignerSplatsVisibility(bool visible)
{
    Queue(TaskInterface::TC_Presentation,
          [visible] { LuaGame::GetVisualSide().SetDesignerSplatsVisibility(visible); });
}

void LuaGameMisc::SetAmbientFXVisibility(bool visible)
{
    LuaGame::GetVisualSide().SetAmbientFXVisibility(visible);
}

void LuaGameMisc::LoadAtmosphere(const char* file)
{
    // Copied because the lambda below may run when the script's string is already gone.
    const std::string path = file;
    // The length is tested first, so an overlong text does not reach the file lookup. A path that
    // the lookup does not report as a file raises the error here, before any visual work is
    // issued.
    if (path.size() > kMaxPathText || fs::FilePath::GetFileType(path) != fs::FileTypeFile)
    {
        ThrowLuaBindingException("Game_LoadAtmosphere: file not found: %s", file);
    }
    // On the presentation hand-off, as Game_AtmosphereChangeOverTime.
    AnimatorDispatch::Instance().IssueCall([path]
                                           { LuaGame::GetVisualSide().LoadAtmosphereFile(path); });
}

uint32_t LuaGameMisc::ScreenFadeStart(const char* name, float a, float b, float c)
{
    // Checked before the fade controller is asked for, so a NaN or an infinity is refused even
    // where no fade could be shown.
    for (const float value : {a, b, c})
    {
        ScriptArgs::RequireFinite("Misc_ScreenFadeStart", "a timing value", value);
    }
    GameVisualSide& visuals = LuaGame::GetVisualSide();
    // Without a fade controller nothing is started and the script gets id 0.
    return visuals.HasFadeController() ? visuals.StartScreenFade(name, a, b, c) : 0;
}

void LuaGameMisc::ScreenFadeRemove(uint32_t id)
{
    GameVisualSide& visuals = LuaGame::GetVisualSide();
    if (visuals.HasFadeController())
    {
        visuals.RemoveScreenFade(id);
    }
}

uint32_t LuaGameMisc::ScreenFadeChange(uint32_t id, float a, float b, float c)
{
    for (const float value : {a, b, c})
    {
        ScriptArgs::RequireFinite("Misc_ScreenFadeChange", "a timing value", value);
    }
    GameVisualSide& visuals = LuaGame::GetVisualSide();
    // The result is 1 when the change was accepted, and 0 when there is no controller or the
    // change was refused. The && keeps ChangeScreenFade from being called without a controller.
    return visuals.HasFadeController() && visuals.ChangeScreenFade(id, a, b, c) ? 1 : 0;
}

bool LuaGameMisc::IsPosOnScreen(Math::Vector3f position)
{
    ScriptArgs::RequireFinite("Misc_IsPosOnScreen", "the position", position);
    Math::Camera camera;
    // Without a game camera nothing counts as on screen, so the script gets false and no error.
    if (!LuaGame::GetVisualSide().GetGameCamera(camera))
    {
        return false;
    }
    // A point is inside when its signed distance to each plane is negative. A distance of -2.5
    // moves on to the next plane, while 0 or 3 ends the loop with false.
    for (const Math::FrustumPlane& plane : camera.GetFrustum().planes)
    {
        // On the plane counts as outside.
        if (!std::signbit(plane.Distance(position)))
        {
            return false;
        }
    }
    return true;
}

const char* LuaGameMisc::ProfileGetVar(const char* key)
{
    PlayerProfile& profile = CurrentProfile("PlayerProfile_GetVar");
    std::string value;
    // Reading a missing variable creates it with an empty value. The key must therefore pass the
    // same checks as in ProfileSetVar, and a read can fail on a full table. An existing key skips
    // those checks, but its value still has to fit kMaxProfileValue. Nothing is saved here.
    if (!profile.GetString(kProfileTable, key, value))
    {
        CheckProfileKey("PlayerProfile_GetVar", profile, key);
        profile.SetString(kProfileTable, key, "");
        value.clear();
    }
    return Fit("PlayerProfile_GetVar", std::move(value), kMaxProfileValue, m_profileValue);
}

void LuaGameMisc::ProfileSetVar(const char* key, const char* value)
{
    PlayerProfile& profile = CurrentProfile("PlayerProfile_SetVar");
    // Key and value are both checked before SetString, so a refused call changes nothing in the
    // profile.
    CheckProfileKey("PlayerProfile_SetVar", profile, key);
    const std::string_view text = value;
    if (text.size() > kMaxProfileValue)
    {
        ThrowLuaBindingException("PlayerProfile_SetVar: a value has at most %zu bytes",
                                 kMaxProfileValue);
    }
    profile.SetString(kProfileTable, key, text);
    profile.Save();  // traces its own failure
}

void LuaGameMisc::EnablePerformanceTest(bool enable)
{
    // The application is looked up when the task runs, not when the script calls; if there is none
    // by then, nothing happens.
    Queue(TaskInterface::TC_SimulationFrame,
          [enable]
          {
              if (GameApp* app = GameApp::Instance())
              {
                  app->GetPerformanceRecorder().SetPerformanceTestMode(enable);
              }
          });
}

bool LuaGameMisc::IsPerformanceTest()
{
    const GameLuaSession* session = LuaGame::GetSession();
    return session != nullptr && session->IsPerformanceTest();
}

const char* LuaGameMisc::GetPlayerName(const Player* player)
{
    // There are three outcomes: without a description the fixed text, a literal that needs no
    // buffer; for a player in no slot an empty string; otherwise the slot's name in UTF-8. As
    // kMaxNameText counts those bytes, a name of 10 two-byte letters takes 20 of them.
    if (MatchDescription() == nullptr)
    {
        return kNoPlayerName;
    }
    const GameInfo::PlayerInfo* slot = FindSlot(player);
    std::string name = slot != nullptr ? base::Utf16ToUtf8(slot->name) : std::string();
    return Fit("Misc_GetPlayerName", std::move(name), kMaxNameText, m_playerName);
}

LocString LuaGameMisc::GetPlayerNameLocalized(const Player* player)
{
    if (MatchDescription() == nullptr)
    {
        return LocString(base::Utf8ToUtf16(kNoPlayerName));
    }
    // The UTF-16 name is used without conversion, so the byte limit of GetPlayerName does not
    // apply. A player in no slot gives an empty text.
    const GameInfo::PlayerInfo* slot = FindSlot(player);
    return LocString(slot != nullptr ? std::u16string_view(slot->name) : std::u16string_view());
}

Player* LuaGameMisc::GetPlayerFromName(const char* name)
{
    const GameInfo* info = MatchDescription();
    if (info == nullptr)
    {
        ThrowLuaBindingException("%s", kNoPlayerName);
    }
    for (size_t i = 0; i < info->GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info->GetPlayer(i);
        // The comparison is byte for byte in UTF-8, so case matters.
        if (base::Utf16ToUtf8(slot.name) != name)
        {
            continue;
        }
        if (Player* player = ScriptWorld().GetPlayerFromID(static_cast<uint32_t>(slot.playerId)))
        {
            return player;
        }
        // Only the first slot with the name is tried. If its player is not in the world the search
        // stops and the error follows, even if a later slot bears the same name.
        break;
    }
    ThrowLuaBindingException("Misc_GetPlayerFromName: Could not find player by name:%s", name);
}

bool LuaGameMisc::IsHumanPlayer(const Player* player)
{
    const GameInfo::PlayerInfo* slot = FindSlot(player);
    // Only the two human kinds count, so computers and observers give false, as does a player
    // without a slot.
    return slot != nullptr &&
           (slot->kind == GameInfo::LocalHuman || slot->kind == GameInfo::RemoteHuman);
}

int LuaGameMisc::GetLocalPlayerID()
{
    const GameLuaSession* session = LuaGame::GetSession();
    // -1 tells the script that no match is running.
    return session != nullptr ? session->GetLocalPlayerID() : -1;
}

const char* LuaGameMisc::ConvertFromAlias(const char* path)
{
    std::string converted = path;
    // The conversion rewrites the string in place, and the disk path can be longer than the alias.
    // The length is therefore tested here on the input and again by Fit on the result.
    if (converted.size() > kMaxPathText || !fs::FilePath::ConvertFromAlias(converted))
    {
        ThrowLuaBindingException("Misc_ConvertFromAlias: '%s' has no disk path", path);
    }
    return Fit("Misc_ConvertFromAlias", std::move(converted), kMaxPathText, m_path);
}

float LuaGameMisc::GetAbilityEnergyCost(uint32_t ability, const Squad* squad)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        blueprints != nullptr ? blueprints->GetGroup(BGT_Ability, ability) : nullptr;
    // The type is compared once more before the group is queried for its AbilityBag. A missing
    // manager, an unknown id and a group of another type all end in the same error below.
    const AbilityBag* bag =
        group != nullptr && group->GetType() == BGT_Ability ? Query<AbilityBag>(*group) : nullptr;
    if (bag == nullptr)
    {
        ThrowLuaBindingException("Invalid PBG Type");
    }
    return bag->GetEnergyCostForSquad(squad);
}

int LuaGameMisc::GetSplashQuality()
{
    return LuaGame::GetVisualSide().GetSplashQuality();
}

void LuaGameMisc::SetSplashQuality(unsigned quality)
{
    // Qualities 0 to 3 are passed on; 4 and above are ignored without a script error.
    if (quality > kMaxSplashQuality)
    {
        return;
    }
    Queue(TaskInterface::TC_Presentation,
          [quality] { LuaGame::GetVisualSide().SetSplashQuality(quality); });
}

void LuaGameMisc::SetWeatherEnabled(bool enabled)
{
    Queue(TaskInterface::TC_Presentation,
          [enabled]
          {
              GameVisualSide& visuals = LuaGame::GetVisualSide();
              visuals.SetRainMode(enabled ? kRainOn : 0);
              // Splashes are cleared when the rain is switched on as well as off, so none from the
              // earlier mode are left over.
              visuals.ClearRainSplashes();
          });
}

bool LuaGameMisc::GetWeatherEnabled()
{
    // Any rain mode other than 0 counts as enabled, not only the one that SetWeatherEnabled sets.
    return LuaGame::GetVisualSide().GetRainMode() != 0;
}

void LuaGameMisc::PlaceStamp(const char* name, const MarkerObj* marker, EGroupRef* group)
{
    // Whether a group was passed also tells which Lua function was called, so the messages below
    // name the right one.
    const char* function = group != nullptr ? "Stamp_PlaceGroup" : "Stamp_Place";
    SimulationGuard::CheckChange(function);
    if (!IsValidGameStampName(name))
    {
        ThrowLuaBindingException("%s: '%s' is no stamp name", function, name);
    }
    // The name has been checked by now, so a bad name is an error even without a marker. A missing
    // marker alone makes the call do nothing.
    if (marker == nullptr)
    {
        return;
    }
    ModWorld& world = ScriptWorld();
    const ModGameInterface* game = ModGameInterface::Instance();
    WallSplineManager* walls = game != nullptr ? game->GetWallSplineManager() : nullptr;
    if (walls == nullptr)
    {
        ThrowLuaBindingException("%s: the world has no walls to stamp into", function);
    }
    EntityGroupTemp created;
    // Stays false when the load throws, so a damaged stamp writes both the trace in the handler
    // and the one at the end.
    bool loaded = false;
    try
    {
        loaded = LoadNamedGameStamp(name, world, *walls, nullptr, marker->GetTransform(), created);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("GAME -- Game stamp '%s' is damaged: %s", name, error.what());
    }
    // Reached after a failed load too: entities that were listed in created before the failure
    // still join the group, so the script can get at them.
    if (group != nullptr)
    {
        for (const Entity* entity : created)
        {
            group->group->Add(entity->GetID());
        }
    }
    if (!loaded)
    {
        dbTracef("GAME -- Game stamp '%s' could not be opened", name);
    }
}

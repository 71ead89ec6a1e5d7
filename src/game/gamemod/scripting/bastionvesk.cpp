/*
 * Binds the wave scripts' Lua functions to native ones. The two queries read the set-up record
 * through SurvivalRecord, and the others report outwards: game events go out at once through
 * SendEvent, while HUD and progress changes are wrapped in tasks and handed to QueueTask.
 * Arguments are limited or checked here where the event or task depends on it, so both receive the
 * same value. Nothing is returned to the script from a queued task.
 */
#include "game/gamemod/scripting/bastionvesk.h"

#include <cstdint>
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/scripting/bastionvesktasks.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
using LuaBinding::StackVarTable;

// The set-up record while a survival match is set up; null otherwise.
const ModSetupRecord* SurvivalRecord()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && IsBastionMatch(setup->GetRecord()) ? &setup->GetRecord() : nullptr;
}

// Takes ownership of the task. Without a game or a task interface the task is destroyed on return,
// and the trace names the Lua function whose effect was lost.
void QueueTask(std::unique_ptr<BastionVeskTask> task)
{
    ModGameInterface* game = ModGameInterface::Instance();
    TaskInterface* tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
    if (tasks == nullptr)
    {
        dbTracef("bastion_vesk - no task queue outside a match; %s dropped", task->GetName());
        return;
    }
    tasks->AddTask(std::move(task));
}

void SendEvent(const GameEventSys::Event& event)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(event);
    }
}

// An empty string rather than null, because lua_pushstring turns null into nil, and a field set to
// nil would be absent from the script's table.
const char* FileName(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "";
}

// The table index must be absolute: pushing the value moves the top, so a relative index such as
// -1 would then mean the value itself. lua_setfield pops the value, leaving the stack as it was.
void SetString(lua_State* state, int table, const char* key, const char* value)
{
    lua_pushstring(state, value);
    lua_setfield(state, table, key);
}

// The first characters of a text, at most kMaxAnnouncementPart of them.
std::u16string_view AnnouncementPart(const LocString& text)
{
    // The view refers to the text's own characters, so it must be used while that text still
    // exists.
    return std::u16string_view(text.GetText()).substr(0, BastionVesk::kMaxAnnouncementPart);
}

// ---- The match's heroes ------------------------------------------------------------------

StackVarTable GetPlayerData(ModPlayer* player)
{
    lua_State* state = LuaBinding::GetContext();
    lua_newtable(state);
    const StackVarTable table{state, lua_gettop(state)};
    const ModSetupRecord* record = SurvivalRecord();
    if (record == nullptr || player == nullptr)
    {
        return table;
    }
    // SurvivalRecord has returned a record, so the set-up instance exists here.
    const ModSlot* slot = ModSetup::Instance()->GetPlayerSlot(player->GetID());
    // A missing slot and a slot beyond the survival heroes both become -1, so the single test
    // below also guards the use of the slot pointer.
    const int32_t slotIndex = slot != nullptr && slot->SlotIndex < kBastionPlayerHeroCount
                                  ? static_cast<int32_t>(slot->SlotIndex)
                                  : -1;
    dbTracef("----> Player 0x%X %d %d", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(player)),
             static_cast<int32_t>(player->GetID()), slotIndex);
    if (slotIndex < 0)
    {
        return table;
    }
    BastionHeroRecord hero;
    FillBastionHeroRecord(slot->HeroLoadout, BastionTuning::FromBlueprints(), hero);
    const char* sbp = FileName(hero.GetBlueprint());
    SetString(state, table.index, "sbp", sbp);
    dbTracef("sbp: %s", sbp);
    lua_newtable(state);
    // SetString left the stack balanced, so this table sits directly above the outer one: with the
    // outer at 2 it is at 3.
    const int wargear = lua_gettop(state);
    for (int32_t j = 0; j < BastionHeroRecord::kSlotCount; ++j)
    {
        const BastionWargearItem* item = hero.GetSlot(j);
        const char* key = BastionHeroRecord::kSlotNames[static_cast<size_t>(j)];
        const char* name = FileName(item != nullptr ? item->m_PBG : nullptr);
        SetString(state, wargear, key, name);
        dbTracef("wargear: \"%s\" \"%s\"", key, name);
    }
    // Pops the wargear table into the outer one, which is then on top again as the return value.
    lua_setfield(state, table.index, "wargear");
    dbTracef("<-------------");
    return table;
}

int GetStartingWave()
{
    const ModSetupRecord* record = SurvivalRecord();
    return record != nullptr ? record->startingWave : 1;
}

// ---- Experience, score and waves ---------------------------------------------------------

void GrantExperience(float amount)
{
    QueueTask(std::make_unique<BastionGrantExperienceTask>(amount));
}

// The double parameter holds whole scores exactly up to 2^53, where a float would start to lose
// units above 16777216. The event and the HUD task carry the same converted score.
void SetScore(double value)
{
    // Truncated; a score beyond 64 bits stops at the limit, NaN is 0.
    const int64_t score = base::SaturateToInt64(value);
    SendEvent(SurvivalScoreGameEvent(score));
    QueueTask(std::make_unique<BastionSetScoreTask>(score));
}

// The kind is passed on unchecked; the task drops one that names no display.
void SetMultiplier(int kind, LocString text, float value)
{
    QueueTask(std::make_unique<BastionSetMultiplierTask>(kind, std::move(text), value));
}

// Joins title, localised wave text and subtitle with single spaces. Each part is cut separately,
// so a long title cannot push out the subtitle, and the result has at most 3 * 256 + 2 = 770
// characters.
void AnnounceWave(int wave, LocString title, LocString subtitle, const char* sound)
{
    std::u16string text(AnnouncementPart(title));
    text += u' ';
    text += AnnouncementPart(Localizer::GetString(BastionVesk::kWaveTextId));
    text += u' ';
    text += AnnouncementPart(subtitle);
    SendEvent(SurvivalWaveGameEvent(wave));
    // A null sound becomes an empty string, since a std::string must not be built from a null
    // pointer.
    QueueTask(std::make_unique<BastionAnnounceWaveTask>(wave, LocString(std::u16string_view(text)),
                                                        sound != nullptr ? sound : ""));
}

void SetWaveProgressValue(float value)
{
    QueueTask(std::make_unique<BastionSetWaveProgressValueTask>(value));
}

void UpdateWaveTimer(float value)
{
    // Written as a negation so that NaN is rejected too; a test for value < 0 would let it
    // through. After this only the upper limit is left to apply: 1.4 becomes 1 and 0.25 stays.
    if (!(value >= 0.0f))
    {
        return;  // negative (or not a number): ignored
    }
    QueueTask(std::make_unique<BastionUpdateWaveTimerTask>(value > 1.0f ? 1.0f : value));
}

void AddKillKicker(LocString text)
{
    QueueTask(std::make_unique<BastionAddKillKickerTask>(std::move(text)));
}

// Only sends the event; no HUD task is queued.
void FinalWaveCompleted()
{
    SendEvent(GameEventSys::Event(GameEventSys::GE_SurvivalFinalWave, nullptr));
}

// The index is checked at the time of the call, so a task is queued only for an index that names a
// wargear blueprint. A missing blueprint manager counts as an unknown index.
void AddWargearDrop(unsigned entity, unsigned blueprintIndex)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (groups == nullptr || groups->GetGroup(BGT_Wargear, blueprintIndex) == nullptr)
    {
        dbTracef(
            "bastion_vesk - Bastion_AddWargearDrop: no wargear has index %u; entity %u "
            "not recorded",
            blueprintIndex, entity);
        return;
    }
    QueueTask(std::make_unique<BastionAddWargearDropTask>(entity, blueprintIndex));
}
}  // namespace

bool BastionVesk::Register(Velloc& state)
{
    // The function parameter is generic because the bound functions have different signatures, and
    // Bind needs each one's exact type. The names are what the scripts call, so renaming one here
    // breaks them.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Bastion_GetPlayerData", &GetPlayerData);
    bind("Bastion_GrantExperience", &GrantExperience);
    bind("Bastion_SetScore", &SetScore);
    bind("Bastion_SetMultiplier", &SetMultiplier);
    bind("Bastion_AnnounceWave", &AnnounceWave);
    bind("Bastion_GetStartingWave", &GetStartingWave);
    bind("Bastion_SetWaveProgressValue", &SetWaveProgressValue);
    bind("Bastion_UpdateWaveTimer", &UpdateWaveTimer);
    bind("Bastion_AddKillKicker", &AddKillKicker);
    bind("Bastion_FinalWaveCompleted", &FinalWaveCompleted);
    bind("Bastion_AddWargearDrop", &AddWargearDrop);
    return true;
}

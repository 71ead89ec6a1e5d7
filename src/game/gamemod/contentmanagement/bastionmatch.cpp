/*
 * Turns the hero loadouts of a match's set-up record into hero records, and hero records back into
 * loadouts. A loadout holds a race and wargear indices instead of pointers, so the conversion back
 * looks up the hero by race and the items by index in the tuning it is given. The same builder
 * feeds both the sync token and the active survival state, which therefore see the same heroes and
 * starting wave. The results depend on the tuning, so the order of its heroes and the numbering of
 * its wargear must agree wherever a match is compared.
 */
#include "game/gamemod/contentmanagement/bastionmatch.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/slotheroloadout.h"

bool IsBastionMatch(const ModSetupRecord& record)
{
    // The game type is tested as a set of bits: one bit in common with the survival types is
    // enough.
    return (static_cast<uint32_t>(record.gameType) & ModSetup::kSurvivalTypes) != 0;
}

const PropertyBagGroup* FindBastionHeroForRace(const BastionTuning& tuning, uint8_t raceId)
{
    const ModSetup* setup = ModSetup::Instance();
    const RaceBlueprint* race = setup != nullptr ? setup->GetRaceBlueprint(raceId) : nullptr;
    // An empty name has to be refused here, because find with an empty string succeeds at position
    // 0 and would pick the first hero for any such race.
    if (race == nullptr || race->name.empty())
    {
        return nullptr;
    }
    const std::string raceName = base::ToLowerAscii(race->name);
    for (size_t i = 0; i < tuning.GetHeroCount(); ++i)
    {
        const PropertyBagGroup* hero = tuning.GetHero(i)->blueprint;
        // The race name may stand anywhere in the file name: "Abc" matches "units/abc_hero". When
        // several heroes match, the tuning's order decides, so reordering the heroes can change
        // the result.
        if (base::ToLowerAscii(hero->GetFilename()).find(raceName) != std::string::npos)
        {
            return hero;
        }
    }
    return nullptr;
}

SlotHeroLoadout MakeSlotHeroLoadout(const BastionHeroRecord& record, const BastionTuning& tuning)
{
    SlotHeroLoadout loadout;
    if (record.GetBlueprint() == nullptr)
    {
        return loadout;
    }
    for (size_t j = 0; j < loadout.wargear.size(); ++j)
    {
        const BastionWargearItem* item = record.GetSlot(static_cast<int32_t>(j));
        loadout.wargear[j] =
            item != nullptr ? tuning.GetWargearIndex(item->m_PBG) : SlotHeroLoadout::kNoWargear;
    }
    // A plain cast of a float outside the range of the 32-bit type would be undefined, hence the
    // saturating conversion.
    loadout.experience = base::SaturateToUInt32(static_cast<double>(record.GetExperience()));
    loadout.raceId = record.GetRaceId();
    loadout.prestigeLevel = record.GetPrestigeLevel();
    return loadout;
}

SlotHeroLoadout MakeDefaultHeroLoadout(uint8_t raceId, const BastionTuning& tuning)
{
    const PropertyBagGroup* hero = FindBastionHeroForRace(tuning, raceId);
    return hero != nullptr ? MakeSlotHeroLoadout(BastionHeroRecord(hero), tuning)
                           : SlotHeroLoadout();
}

void FillBastionHeroRecord(const SlotHeroLoadout& loadout, const BastionTuning& tuning,
                           BastionHeroRecord& record)
{
    // Reset first, so that the early return leaves an empty record and nothing of a previous hero
    // survives.
    record.Reset();
    const PropertyBagGroup* hero =
        loadout.HasHero() ? FindBastionHeroForRace(tuning, loadout.raceId) : nullptr;
    if (hero == nullptr)
    {
        return;
    }
    record.SetBlueprint(hero);
    record.SetExperience(static_cast<float>(loadout.experience));
    record.SetPrestigeLevel(loadout.prestigeLevel);
    for (size_t j = 0; j < loadout.wargear.size(); ++j)
    {
        BastionWargearItem item;
        item.m_PBG = tuning.GetWargearByIndex(loadout.wargear[j]);
        // An index that the tuning cannot resolve, kNoWargear included, leaves the slot untouched
        // while the other slots are still filled.
        if (item.m_PBG != nullptr)
        {
            record.SetSlot(static_cast<int32_t>(j), item);
        }
    }
}

void BuildBastionPlayerHeroes(const ModSetupRecord& record, const BastionTuning& tuning,
                              BastionPlayerHeroes& heroes)
{
    // All records are cleared before the loop, because the set-up record need not have a slot for
    // each index.
    for (BastionHeroRecord& hero : heroes)
    {
        hero.Reset();
    }
    for (const ModSlot& slot : record.slots)
    {
        // A hero is placed by the slot's own index, not by its position in the list. If two slots
        // share an index, the later one replaces the earlier, as FillBastionHeroRecord resets the
        // record first.
        if (slot.SlotIndex < heroes.size())
        {
            FillBastionHeroRecord(slot.HeroLoadout, tuning, heroes[slot.SlotIndex]);
        }
    }
}

void BastionMatchSyncToken(CRCBlock& block)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || !IsBastionMatch(setup->GetRecord()))
    {
        return;
    }
    // The tuning comes from the blueprints and not from an active state, since a station or a
    // playback may have no survival progress of its own.
    const BastionTuning tuning = BastionTuning::FromBlueprints();
    BastionPlayerHeroes heroes;
    BuildBastionPlayerHeroes(setup->GetRecord(), tuning, heroes);
    BastionState::AppendChecksum(block, heroes, setup->GetRecord().startingWave);
}

void CopyBastionPlayerHeroesToState(const ModSetupRecord& record, const BastionTuning& tuning,
                                    BastionState& state)
{
    // The heroes are built in a local array, and the state's own records are cleared just before
    // the copies go in.
    BastionPlayerHeroes heroes;
    BuildBastionPlayerHeroes(record, tuning, heroes);
    state.ClearPlayerHeroes();
    for (size_t i = 0; i < heroes.size(); ++i)
    {
        *state.GetPlayerHeroRecord(static_cast<int32_t>(i)) = heroes[i];
    }
    state.SetStartingWave(record.startingWave);
}

void OnBastionMatchStart()
{
    const ModSetup* setup = ModSetup::Instance();
    BastionState* state = BastionState::GetActive();
    if (setup == nullptr || state == nullptr || !IsBastionMatch(setup->GetRecord()))
    {
        return;
    }
    CopyBastionPlayerHeroesToState(setup->GetRecord(), state->GetTuning(), *state);
}

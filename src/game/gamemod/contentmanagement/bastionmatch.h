#pragma once

// The survival match as every station and every playback sees it. The heroes the players
// brought and the starting wave travel in the match description, which the session copies
// into the mod's set-up record; the player-hero records the wave scripts read and the
// survival section of the sync token are built from that record alone, never from the local
// progress of the signed-in player (which another station, or a playback, does not have).

#include <cstddef>
#include <cstdint>

#include "game/gamemod/contentmanagement/bastionstate.h"

class CRCBlock;
class PropertyBagGroup;
struct ModSetupRecord;
struct SlotHeroLoadout;

// Player heroes of a match, by the match description's slot index.
constexpr size_t kBastionPlayerHeroCount = BastionState::kPlayerHeroCount;
using BastionPlayerHeroes = BastionState::PlayerHeroes;

// Whether the set-up record's game type is a survival type.
bool IsBastionMatch(const ModSetupRecord& record);

// The tuning's first hero whose file name contains the name of the race's blueprint (ignoring
// ASCII case); null for none, or without a mod set-up that knows the race.
const PropertyBagGroup* FindBastionHeroForRace(const BastionTuning& tuning, uint8_t raceId);

// The loadout a hero record brings into a match: its wargear's ids in the tuning's numbering,
// its experience truncated toward zero, its race and prestige level; no hero for a record
// without a blueprint.
SlotHeroLoadout MakeSlotHeroLoadout(const BastionHeroRecord& record, const BastionTuning& tuning);

// A computer player's loadout: the race's hero at experience 0 and prestige 0 with the
// default wargear of its loadout; no hero for a race without one.
SlotHeroLoadout MakeDefaultHeroLoadout(uint8_t raceId, const BastionTuning& tuning);

// The hero record of one loadout: the tuning's hero for the loadout's race (none for a slot
// without a hero or a race without one), its experience and prestige level, and in each
// wargear slot the wargear of that id (empty for 0xFFFF or an id the tuning does not know).
void FillBastionHeroRecord(const SlotHeroLoadout& loadout, const BastionTuning& tuning,
                           BastionHeroRecord& record);

// One record per slot of the description (empty records for slots without a participant or
// a hero); slots of the record at or beyond kBastionPlayerHeroCount are ignored.
void BuildBastionPlayerHeroes(const ModSetupRecord& record, const BastionTuning& tuning,
                              BastionPlayerHeroes& heroes);

// The survival section of the sync token over the installed mod set-up record: the survival
// state's checksum entries (BastionState::AppendChecksum) over the record's player heroes
// (with the tuning of the loaded blueprints) and starting wave while the game type is a
// survival type, nothing otherwise. Installed by the survival manager with
// ModWorld::SetSurvivalSyncToken.
void BastionMatchSyncToken(CRCBlock& block);

// At the start of a survival match: the local state's player heroes and starting wave from
// the set-up record, so the survival screens and results see the heroes of this match.
void CopyBastionPlayerHeroesToState(const ModSetupRecord& record, const BastionTuning& tuning,
                                    BastionState& state);
// The same for the active survival progress (BastionState::GetActive), when there is one and
// the installed set-up record is a survival match.
void OnBastionMatchStart();

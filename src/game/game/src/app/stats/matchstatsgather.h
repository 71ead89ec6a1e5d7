#pragma once

// What the match's end gathers for its statistics reports: each player's final state in the
// statistics writer, the blueprints' names as the reports give them, and the simulation
// report's rows from the match description, the world, the campaign's army and the writer's
// records.

#include <map>
#include <optional>

#include "game/game/src/app/stats/matchstatsreport.h"
#include "game/game/src/app/stats/simstatsreport.h"

class BastionState;
class CampaignState;
class GameInfo;
class ModSetup;
class PropertyBagGroup;
class StatLoggingInternal;
class World;

namespace MatchStatsGather
{
// The name key and race of a blueprint by its kind: a squad's (its race that of its first
// unit), an entity's, and for a production also an upgrade's or an ability's; none without a
// localised name. A blueprint without a race gives -1.
std::optional<SimStatsReport::NamedBlueprint> NameOf(const PropertyBagGroup* blueprint,
                                                     bool production);

// Sets each world player's final state in the writer's tallies, unless set already: won,
// disconnected (a dropped player), kicked, out of sync, killed, or still playing.
void SetFinalStates(StatLoggingInternal& log, const World& world);

// The "Campaign" row of a campaign game (either campaign game type) whose campaign has an
// army; none otherwise. The army's squads that count are those alive (with a blueprint) that
// deployment does not skip; the build counters are those of the first two player ids.
std::optional<SimStatsReport::CampaignRow> GatherCampaignRow(uint32_t gameType,
                                                             const CampaignState* campaign,
                                                             const StatLoggingInternal& log);

// The "Bastion" row of a survival match, over the heroes the players of the description's
// slots brought (the state's player heroes of those slots that have a hero): the first hero's
// name key, the mean level and the spread of the levels; the final wave completed and the
// score are the match's (any human's completed final wave, the best human score). Without a
// hero the row has no values.
SimStatsReport::BastionRow GatherBastionRow(const GameInfo& info, const StatLoggingInternal& log,
                                            const BastionState* state);

// The hero the local player of a slot brought to a survival match, after it: with the survival
// mode active the state's player hero of the slot (the selected hero, with what it gained in the
// match, when that is the same hero), else the selected hero as the manager kept it.
MatchStatsReport::BastionHero FindBastionHero(bool survivalActive, const BastionState* state,
                                              const MatchStatsReport::BastionHero& lastHero,
                                              size_t slotIndex);

struct Sources
{
    const World* world = nullptr;
    const ModSetup* setup = nullptr;
    const CampaignState* campaign = nullptr;  // the loaded campaign's state, if any
    bool developerMode = false;
    bool survivalActive = false;
    const BastionState* bastionState = nullptr;  // the survival state, if any
    // The players' standings after the result report (ratings before and after).
    const std::map<uint64_t, MatchStatsReport::Standing>* standings = nullptr;
};
SimStatsReport::Input GatherSimStats(const GameInfo& info, const StatLoggingInternal& log,
                                     const Sources& sources);
}  // namespace MatchStatsGather

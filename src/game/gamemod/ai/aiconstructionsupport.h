#pragma once

// What the computer player asks before it builds: where near a point a structure of a
// blueprint fits (a spiral of spots, each put to the world's placement check), whether its
// player can construct a blueprint at all or right now, which of its unfinished structures
// nobody works on and which of them stand in danger, how long it needs to afford a cost, and
// at which capture point or military point it should build.
//
// Every operation only reads: the host, its task list, threat map, sector path and
// registries, and the world's entities. The one that acts (the scuttle) acts through the
// host's command proxy. Simulation thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AICapturePoint;
class AIPlayer;
class AISquad;
class Entity;
class ModPlayer;
class PropertyBagGroup;

// Spiral placement
// The spiral around a start point: steps of 2 units turning +z, +x, -z, -x, with runs of 1, 1,
// 2, 2, 3, 3 ... up to the pair of runs of kSpiralLongestRun; the start itself is never
// tested. `test` is asked for each spot in turn; true at the first spot it accepts (in `out`),
// else false with the last spot tested in `out`.
inline constexpr float kSpiralStep = 2.0f;
inline constexpr int32_t kSpiralLongestRun = 39;
inline constexpr uint32_t kSpiralSpots = 1560;
using SpiralSpotTest = std::function<bool(const Math::Vector3f&)>;
bool SearchSpiral(const Math::Vector2f& start, const SpiralSpotTest& test, Math::Vector3f& out);
// The spiral with the world's placement check of the blueprint for the player (an identity
// orientation; a margin of 1.5 on x and z unless the blueprint's "extra_build_test_footprint"
// is above 0). False for a null blueprint or one without construction_ext or structure_ext.
bool FindPlaceableSpotInSpiral(const ModPlayer* player, const PropertyBagGroup* blueprint,
                               const Math::Vector2f& start, Math::Vector3f& out);

// What the placement searches cost, for the benchmark: searches made, spots tested and the
// wall time spent in them. Read-only for the AI (nothing decides by it).
struct PlacementSearchStats
{
    uint64_t searches = 0;
    uint64_t spotsTested = 0;
    double seconds = 0.0;
};
const PlacementSearchStats& GetPlacementSearchStats();
void ResetPlacementSearchStats();

// Construction checks
// The refusal codes of the player's construction validation that still let the AI plan a
// structure (it may build it later), and the only one that lets it build now.
using ConstructionRefusals = ast::smallvector<int32_t, 8>;
bool AcceptEventualConstruction(const ConstructionRefusals& refusals);
bool AcceptImmediateConstruction(const ConstructionRefusals& refusals);
// The validation of the host's player for the blueprint, with the resources and population
// its command proxy predicts; false for a null host.
bool Construction_CanConstruct(const AIPlayer* ai, const PropertyBagGroup* blueprint);
bool Construction_CanConstructNow(const AIPlayer* ai, const PropertyBagGroup* blueprint);
// The builder's validation (13 when the entity cannot build the blueprint), eventual rule.
bool CanBuilderConstruct(const AIPlayer& ai, const Entity& builder,
                         const PropertyBagGroup* blueprint);
// A squad that can build the blueprint: one of its members builds its menu, and, strictly,
// one of them is permitted the structure.
bool CanSquadBuild(const AISquad& squad, const PropertyBagGroup* blueprint, bool strict);
// The blueprints the player's builder entities may construct (in the order of the player's
// entities and their lists, each once) that Construction_CanConstruct allows and one of those
// builders can construct.
std::vector<const PropertyBagGroup*> CollectConstructibleBlueprints(const AIPlayer& ai);

// Unfinished structures: entities of the host's player with construction left; unclaimed
// when nobody builds them and no construction task claims them.
// A running or finished construction task on the entity, or on its blueprint with its build
// position within kClaimDistance of the entity.
inline constexpr float kClaimDistance = 5.0f;
bool IsStructureClaimed(const AIPlayer& ai, const Entity& entity);
uint32_t Construction_IncompleteStructuresCount(const AIPlayer& ai);
bool HasUnclaimedIncompleteStructure(const AIPlayer& ai);
// Appends them in the order of the player's entities.
void CollectUnclaimedIncompleteStructures(const AIPlayer& ai, std::vector<const Entity*>& out);
// Each living unfinished unclaimed structure whose threat-map cell's combined threat exceeds
// the threshold gets its own destroy order through the host's command proxy.
void Construction_ScuttleIncompleteThreatenedBuildings(AIPlayer& ai, float threshold);
// The construction tasks of the list without an effective blueprint, whatever their status.
uint32_t Task_CountIncompleteStructure(const AIPlayer& ai);

// Costs
// The larger of the times the first two resources need to cover the cost at the income
// rates (per tick, ten ticks a second); the largest float where a rate is 0.
float GetTimeToAfford(const ResourceAmount& available, const ResourceAmount& cost,
                      const ResourceAmount& income);
// The player's income per tick; zero without a player.
ResourceAmount GetIncomeRates(const ModPlayer* player);

// Where to build
// The home position: the base of the host's own record in the shared statistics; false when
// the statistics hold none.
bool GetHomePosition(const AIPlayer& ai, Math::Vector3f& out);
// An owned, unsecured point with listening points that is safe and reachable; the best power
// point wins (AD_Easy: the first candidate, requisition points included).
AICapturePoint* ChooseCapturePointToSecure(const AIPlayer& ai);
// A secured point with room for an add-on, clear of enemies and safe.
AICapturePoint* ChooseCapturePointForAddOn(const AIPlayer& ai);
// The first entry of the registry's defend list that is valid, safe, reachable, of a kind
// the style may use (BS_Mines: not kinds 4 to 8) and without a defence near it; its position
// in `out`.
bool FindDefenceMilitaryPoint(const AIPlayer& ai, Math::Vector3f& out, int32_t buildStyle,
                              const PropertyBagGroup* blueprint, int32_t typeIndex);
// An entity of a player allied to the team within kDefenceRadius of the position, of the
// blueprint or typed `typeIndex`.
inline constexpr float kDefenceRadius = 30.0f;
bool IsDefenceNear(const Math::Vector3f& position, uint32_t team, const PropertyBagGroup* blueprint,
                   int32_t typeIndex);
// Valid, with listening points, owned by the team (or by nobody) and no listening post yet.
bool IsCapturePointUsable(const AIPlayer& ai, const AICapturePoint* point);

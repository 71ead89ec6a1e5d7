#pragma once

// The computer player's match-wide tuning ("ai_tuning_bag", group type 27, not required). The
// AI always reads the first blueprint of the group (id 0).
//
//   ai_tuning_bag = {
//       squad_class_ratings = {
//           { squad = "sbps\...", class_rating = { <armour type> = 0..100000, ... },
//             anti_class_rating = {...}, anti_class_rating_melee = {...},
//             combat_attributes = { regen_rate = 0..100000, disruption = false, ... } },
//       },
//       ability_tactic_infos = { { ability = "abilities\...", tactic_info = {...},
//                                  tactic_info_toggle_off = {...} } },
//       squad_tactics_infos = { { squad = "sbps\...", tactic_info_hold = {...}, ...,
//                                 capture_priority = -1..100000, ... } },
//       combat = { battle_radius = 0.1..200, max_defend_targets = 0..1000, ... },
//       importance = { power_point_importance = 0..1000, ... },
//       cover = { hold_preferred_cover_type = "tp_heavy", hold_rating_bonus = 0.7..10,
//                 cover_rating_bonus = { <cover type> = -10..20, ... } },
//       player = { resource_bonus = { easy = 0..20, standard = 1, hard = 1, hardest = 1 } },
//   }
//
// Entries that name no loaded blueprint, or one named before, are reported on the content log
// and skipped; the first entry for a blueprint wins.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AttributesInterface;
class PropertyBagGroup;

class AITuningInfo final : public PropertyBagTemplate<AITuningInfo, BGT_AITuning, false>
{
public:
    static const PropertyBagKey kKey;

    // Military point kinds, the indices of `importance`.
    enum MilitaryPointType : int32_t
    {
        MPT_None = 0,
        MPT_PowerPoint,
        MPT_RequisitionPoint,
        MPT_VictoryPoint,
        MPT_HQ,
        MPT_Spawner,
        MPT_Defence,
        MPT_ImmobileDefence,
        MPT_SupportStructure,
        MPT_Count,
    };
    // AI difficulties, the indices of `resourceBonus`.
    enum AIDifficulty : int32_t
    {
        AD_Easy = 0,
        AD_Standard,
        AD_Hard,
        AD_Hardest,
        AD_Count,
    };
    enum TacticClass : int32_t
    {
        tactic_Combat = 0,
        tactic_OnTask,
        tactic_Moving,
        tactic_CombatAtTarget,
        tactic_SniperFast,
        tactic_SniperStealthy,
        tactic_Count,
    };
    // One per armour type; at most ten are read, so the last stays 0.
    static constexpr size_t kRatingSize = 11;
    static constexpr size_t kMaxArmourTypes = 10;
    static constexpr size_t kFilterLength = 63;

    using Rating = std::array<float, kRatingSize>;

    struct SquadRating
    {
        Rating classRating{};
        float regenRate = 0.0f;
        Rating antiClassRating{};
        Rating antiClassRatingMelee{};
        bool suppresses = false;
        bool suppressionImmune = false;
        bool melee = false;
        bool disruption = false;
        bool inspiration = false;
        bool valid = false;  // true for a record read from the blueprint
    };

    struct TacticInfo
    {
        float priority = -1.0f;
        std::string tacticFilter;
        std::string tacticDemand;
        std::string squadTargetFilter;
        std::string entityTargetFilter;
        std::string positionTargetFilter;
        std::vector<int32_t> tacticClasses;  // TacticClass values, in class order
    };

    struct AbilityTacticInfo
    {
        TacticInfo tacticInfo;
        TacticInfo tacticInfoToggleOff;
    };

    struct SquadTacticsInfo
    {
        TacticInfo hold;
        TacticInfo cover;
        TacticInfo avoid;
        TacticInfo forceAttack;
        TacticInfo retaliate;
        TacticInfo help;
        TacticInfo vehicle;
        float capturePriority = 1.0f;
        float attackPriority = 1.0f;
        float defendPriority = 1.0f;
        float mobilityPriority = 1.0f;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // Lookups by blueprint; a blueprint not in its table gives the shared default record.
    const SquadRating& GetSquadClassRatings(const PropertyBagGroup& squad) const;
    const AbilityTacticInfo& GetAbilityTacticInfo(const PropertyBagGroup& ability) const;
    const SquadTacticsInfo& GetSquadTacticsInfo(const PropertyBagGroup& squad) const;
    // The income multipliers of a difficulty (AD_Easy..AD_Hardest); all zero for another.
    ResourceAmount GetResourceBonus(int32_t difficulty) const;

    // Match-wide numbers
    float battleRadius = 50.0f;
    std::array<float, MPT_Count> importance{};
    int32_t maxDefendTargets = 3;
    int32_t maxAttackTargets = 3;
    int32_t holdPreferredCoverType = -1;  // index among the cover type names
    float holdRatingBonus = 1.2f;
    // Per blueprint, keyed by the blueprint's id
    std::map<uint32_t, SquadRating> squadClassRatings;
    std::map<uint32_t, AbilityTacticInfo> abilityTacticInfos;
    std::map<uint32_t, SquadTacticsInfo> squadTacticsInfos;
    std::vector<float> coverRatingBonus;  // one per cover type
    // Per difficulty; the popcap component is never read and stays 0.
    std::array<ResourceAmount, AD_Count> resourceBonus{};
};

// The combat attributes of a rating entry ("combat_attributes").
struct AICombatAttributes
{
    float regeneration = 0.0f;  // "regen_rate"
    bool disruption = false;
    bool inspiration = false;
    bool melee = false;
    bool suppresses = false;
    bool suppressionImmune = false;
};

// Readers of the tuning's small records, each called on the enclosing table; each opens its
// own sub-table by name and closes it again.
// One float per armour type name (0..100000, default 0); with 11 or more armour types only the
// first 10 are read, after a content message.
void ReadArmourTypeVector(AITuningInfo::Rating& vector, const char* table,
                          AttributesInterface& attributes);
// "combat_attributes": "regen_rate" and the five flags.
AICombatAttributes ReadCombatAttributes(AttributesInterface& attributes);
// "priority" (default -1), the five filters (a name longer than kFilterLength is cut there,
// with a content message) and "tactic_class_types".
void ReadTacticInfo(AITuningInfo::TacticInfo& info, const char* table,
                    AttributesInterface& attributes);

// The tuning of the first AI tuning blueprint (group type 27, id 0); null when the mod has none.
const AITuningInfo* GetAITuningInfo();

/*
 * Reads the AI tuning blueprint into lookup tables and plain values, and answers queries on them.
 * Loading walks three blueprint tables with one shared template, which keys each record by the
 * blueprint's group id, and then reads the combat, importance, cover and player settings. The
 * queries look up by that same id and fall back to a default record, so callers get a usable
 * reference for a blueprint that was not tuned. Armour and cover values depend on the type names
 * of the family manager, which must be there before the load.
 */
#include "game/gamemod/simulation/propertybags/aituninginfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey AITuningInfo::kKey{"ai_tuning_bag"};

namespace
{
constexpr const char* kSource = "modtuningAI";
constexpr size_t kMaxBlueprintName = 512;
constexpr size_t kMaxCoverTypeName = 256;

// Null without a manager or for a family out of range. A negative index is covered too, as the
// cast to size_t turns it into a huge number that fails the comparison.
const FamilyTable* Family(int32_t family)
{
    const FamilyManager* manager = FamilyManager::Instance();
    return manager != nullptr && static_cast<size_t>(family) < manager->GetFamilyCount()
               ? &manager->GetFamily(static_cast<size_t>(family))
               : nullptr;
}

}  // namespace

void ReadArmourTypeVector(AITuningInfo::Rating& vector, const char* table,
                          AttributesInterface& attributes)
{
    // Zeroing first means that a missing table, or armour types the loop does not reach, leave a
    // rating of 0 and not an old value.
    vector.fill(0.0f);
    if (!attributes.EnterTable(table))
    {
        // A failed EnterTable is still paired with a LeaveTable here, as in the other readers of
        // this code, so each early exit has to keep the pair.
        attributes.LeaveTable();
        return;
    }
    const FamilyTable* armour = Family(FamilyManager::kTypeArmour);
    size_t count = armour != nullptr ? armour->typeNames.size() : 0;
    // A count equal to kRatingSize is already too many, as the message says. Loading goes on after
    // the error, but types from index kMaxArmourTypes on are not read.
    if (count >= AITuningInfo::kRatingSize)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Data, attributes.GetRelativeName().c_str(),
            "Expected less than (%d) armour types, found (%d) from family "
            "manager.",
            static_cast<int32_t>(AITuningInfo::kRatingSize), static_cast<int32_t>(count));
        count = AITuningInfo::kMaxArmourTypes;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // The slot is the armour type's index in its family and the key is the type's name, so
        // reordering the family moves the values along with their names.
        prop::GetFloatWithDefault(attributes, armour->typeNames[i], 0.0f, 100000.0f, 0.0f,
                                  vector[i]);
    }
    attributes.LeaveTable();
}

// Returns the flags by value under their own names; the squad table's reader copies them into its
// rating one by one.
AICombatAttributes ReadCombatAttributes(AttributesInterface& attributes)
{
    AICombatAttributes out;
    attributes.EnterTable("combat_attributes");
    prop::GetFloatWithDefault(attributes, "regen_rate", 0.0f, 100000.0f, 0.0f, out.regeneration);
    prop::GetBoolWithDefault(attributes, "disruption", false, out.disruption);
    prop::GetBoolWithDefault(attributes, "inspiration", false, out.inspiration);
    prop::GetBoolWithDefault(attributes, "melee", false, out.melee);
    prop::GetBoolWithDefault(attributes, "suppresses", false, out.suppresses);
    prop::GetBoolWithDefault(attributes, "suppression_immune", false, out.suppressionImmune);
    attributes.LeaveTable();
    return out;
}

void ReadTacticInfo(AITuningInfo::TacticInfo& out, const char* table,
                    AttributesInterface& attributes)
{
    // The position in this array is the class value stored in tacticClasses, so the names must
    // stay in the order of the enum. A new enum value without a name here would leave a null
    // pointer at the end.
    static constexpr const char* kClassNames[AITuningInfo::tactic_Count] = {
        "tactic_Combat",         "tactic_OnTask",     "tactic_Moving",
        "tactic_CombatAtTarget", "tactic_SniperFast", "tactic_SniperStealthy",
    };
    // Resetting the record first lets a missing table return the defaults, and keeps tacticClasses
    // from growing when the same record is read again.
    out = AITuningInfo::TacticInfo{};
    if (!attributes.EnterTable(table))
    {
        attributes.LeaveTable();
        return;
    }
    prop::GetFloatWithDefault(attributes, "priority", -1.0f, 100000.0f, -1.0f, out.priority);
    // A function name longer than the field is cut there, and said so.
    const auto readName = [&attributes](const char* key, std::string& name)
    {
        // Read without a length limit on purpose: a limit here would shorten the name before the
        // check below could notice and report it.
        prop::GetStringWithDefault(attributes, key, "", std::string::npos, name);
        // The size counts bytes, so a name with multibyte characters reaches the limit sooner than
        // its character count suggests. The message is written before the cut and so shows the
        // full name.
        if (name.size() > AITuningInfo::kFilterLength)
        {
            dbContent::LogMessage(
                dbContent::MT_Warning, dbContent::CT_Data, attributes.GetRelativeName().c_str(),
                "Tactic function name in %s is longer than %d characters and "
                "was cut: %s",
                key, static_cast<int32_t>(AITuningInfo::kFilterLength), name.c_str());
            CutUtf8(name, AITuningInfo::kFilterLength);
        }
    };
    readName("tactic_filter", out.tacticFilter);
    readName("tactic_demand", out.tacticDemand);
    readName("squad_target_filter", out.squadTargetFilter);
    readName("entity_target_filter", out.entityTargetFilter);
    readName("position_target_filter", out.positionTargetFilter);
    if (attributes.EnterTable("tactic_class_types"))
    {
        // Classes are collected in enum order, whatever their order in the data. With only
        // tactic_Moving and tactic_Combat set to true, the list becomes 0, 2.
        for (int32_t kind = 0; kind < AITuningInfo::tactic_Count; ++kind)
        {
            bool listed = false;
            prop::GetBoolWithDefault(attributes, kClassNames[kind], false, listed);
            if (listed)
            {
                out.tacticClasses.push_back(kind);
            }
        }
    }
    attributes.LeaveTable();
    attributes.LeaveTable();
}

namespace
{
// Walks the list table `table`: for each entry, `read` fills a record and the entry's
// blueprint (named under `nameKey`) keys it. Entries naming no blueprint, or one seen before,
// are reported ("<what> table ...") and skipped; the first entry for a blueprint wins.
template <class Record, class ReadEntry>
void ReadBlueprintTable(AttributesInterface& attributes, const char* table, const char* nameKey,
                        const char* what, const char* emptySource, std::map<uint32_t, Record>& out,
                        ReadEntry read)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    attributes.EnterTable(table);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        if (!attributes.EnterChild(i))
        {
            attributes.LeaveTable();
            continue;
        }
        Record record;
        // The record is read before the blueprint is known, so messages from the reader can also
        // appear for an entry that is then dropped.
        read(attributes, record);
        std::string name;
        prop::GetStringWithDefault(attributes, nameKey, "", kMaxBlueprintName, name);
        // The entry is left before the checks below, so their continue does not leave a table open
        // and the next EnterChild starts from the list again.
        attributes.LeaveTable();
        const PropertyBagGroup* blueprint =
            manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
        if (blueprint == nullptr)
        {
            dbContent::LogMessageUnchecked(
                dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                "%s table (%s) has invalid PropertyBagGroup at slot: <%d>!", what, name.c_str(),
                static_cast<int32_t>(i));
            continue;
        }
        // emplace does not replace an existing key, which is what makes the first entry win. The
        // keys already in the map count as well, so the caller has to pass an empty map.
        if (!out.emplace(blueprint->GetID(), std::move(record)).second)
        {
            dbContent::LogMessageUnchecked(
                dbContent::MT_Error, dbContent::CT_Blueprint, kSource,
                "%s table has duplicate or invalid PropertyBagGroup: (%s)!", what,
                blueprint->GetFilename().c_str());
        }
    }
    attributes.LeaveTable();
    // Also reached when the table had entries but each was skipped, so this note can follow errors
    // about single slots.
    if (out.empty())
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, emptySource,
                              "Tuning table is empty.");
    }
}

void ReadCoverBonus(AttributesInterface& attributes, std::vector<float>& out)
{
    const FamilyTable* cover = Family(FamilyManager::kTypeCover);
    const size_t count = cover != nullptr ? cover->typeNames.size() : 0;
    // resize gives 1 only to the elements it adds, so the neutral start value relies on Load
    // having cleared the vector. Without a cover family the list ends up empty, and an index into
    // it must be checked against its size.
    out.resize(count, 1.0f);
    attributes.EnterTable("cover_rating_bonus");
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& name = cover->typeNames[i];
        // Unnamed cover types all read the same key, and so share one value. The range allows
        // negative numbers, so a bonus can also count against a cover type.
        prop::GetFloatWithDefault(attributes, name.empty() ? "undefined_family_id" : name, -10.0f,
                                  20.0f, 1.0f, out[i]);
    }
    attributes.LeaveTable();
}
}  // namespace

void AITuningInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Cleared before reading because the table reader treats ids already present as duplicates: a
    // second Load would otherwise report each blueprint again and keep the old records.
    squadClassRatings.clear();
    abilityTacticInfos.clear();
    squadTacticsInfos.clear();
    coverRatingBonus.clear();

    ReadBlueprintTable(attributes, "squad_class_ratings", "squad", "Squad in squad_class_rating",
                       "tuning/ai/squad_class_rating", squadClassRatings,
                       [](AttributesInterface& entry, SquadRating& rating)
                       {
                           ReadArmourTypeVector(rating.classRating, "class_rating", entry);
                           ReadArmourTypeVector(rating.antiClassRating, "anti_class_rating", entry);
                           ReadArmourTypeVector(rating.antiClassRatingMelee,
                                                "anti_class_rating_melee", entry);
                           // This local holds the combat flags; the reader inside the lambda is
                           // entry, which stands at the squad's own entry.
                           const AICombatAttributes attributes = ReadCombatAttributes(entry);
                           rating.regenRate = attributes.regeneration;
                           rating.suppresses = attributes.suppresses;
                           rating.suppressionImmune = attributes.suppressionImmune;
                           rating.melee = attributes.melee;
                           rating.disruption = attributes.disruption;
                           rating.inspiration = attributes.inspiration;
                           rating.valid = true;
                       });
    ReadBlueprintTable(
        attributes, "ability_tactic_infos", "ability", "Ability in ability_tactic_infos",
        "tuning/ai/ability_tactic_infos", abilityTacticInfos,
        [](AttributesInterface& entry, AbilityTacticInfo& info)
        {
            ReadTacticInfo(info.tacticInfo, "tactic_info", entry);
            ReadTacticInfo(info.tacticInfoToggleOff, "tactic_info_toggle_off", entry);
        });
    ReadBlueprintTable(attributes, "squad_tactics_infos", "squad", "Squad in squad_tactics_infos",
                       "tuning/ai/squad_tactics_infos", squadTacticsInfos,
                       [](AttributesInterface& entry, SquadTacticsInfo& info)
                       {
                           ReadTacticInfo(info.hold, "tactic_info_hold", entry);
                           ReadTacticInfo(info.cover, "tactic_info_cover", entry);
                           ReadTacticInfo(info.avoid, "tactic_info_avoid", entry);
                           ReadTacticInfo(info.forceAttack, "tactic_info_force_attack", entry);
                           ReadTacticInfo(info.retaliate, "tactic_info_retaliate", entry);
                           ReadTacticInfo(info.help, "tactic_info_help", entry);
                           ReadTacticInfo(info.vehicle, "tactic_info_vehicle", entry);
                           prop::GetFloatWithDefault(entry, "capture_priority", -1.0f, 100000.0f,
                                                     1.0f, info.capturePriority);
                           prop::GetFloatWithDefault(entry, "attack_priority", -1.0f, 100000.0f,
                                                     1.0f, info.attackPriority);
                           prop::GetFloatWithDefault(entry, "defend_priority", -1.0f, 100000.0f,
                                                     1.0f, info.defendPriority);
                           prop::GetFloatWithDefault(entry, "mobility_priority", -1.0f, 100000.0f,
                                                     1.0f, info.mobilityPriority);
                       });

    attributes.EnterTable("combat");
    prop::GetFloatWithDefault(attributes, "battle_radius", 0.1f, 200.0f, 50.0f, battleRadius);
    prop::GetIntWithDefault(attributes, "max_defend_targets", 0, 1000, 3, maxDefendTargets);
    prop::GetIntWithDefault(attributes, "max_attack_targets", 0, 1000, 3, maxAttackTargets);
    attributes.LeaveTable();

    // Names for the values after MPT_None, in enum order. Name i fills slot i + 1:
    // "power_point_importance" goes to slot 1 and "support_structure_importance", at index 7, to
    // slot 8. A new enum value needs its name at the matching place.
    static constexpr const char* kImportance[MPT_Count - 1] = {
        "power_point_importance",      "requisition_point_importance",
        "victory_point_importance",    "hq_importance",
        "spawner_importance",          "defence_importance",
        "immobile_defence_importance", "support_structure_importance",
    };
    attributes.EnterTable("importance");
    // MPT_None has no key in the data, so its slot is set by hand.
    importance[MPT_None] = 0.0f;
    for (size_t i = 0; i < std::size(kImportance); ++i)
    {
        prop::GetFloatWithDefault(attributes, kImportance[i], 0.0f, 1000.0f, 1.0f,
                                  importance[i + 1]);
    }
    attributes.LeaveTable();

    attributes.EnterTable("cover");
    std::string coverType;
    prop::GetStringWithDefault(attributes, "hold_preferred_cover_type", "", kMaxCoverTypeName,
                               coverType);
    // The name is resolved to an index once, at load, so the stored value is valid only for the
    // cover family as it stood then.
    holdPreferredCoverType = FindFamilyTypeIndex(FamilyManager::kTypeCover, coverType);
    prop::GetFloatWithDefault(attributes, "hold_rating_bonus", 0.7f, 10.0f, 1.2f, holdRatingBonus);
    // Called while the "cover" table is still open, because "cover_rating_bonus" is nested inside
    // it.
    ReadCoverBonus(attributes, coverRatingBonus);
    attributes.LeaveTable();

    static constexpr const char* kDifficulties[AD_Count] = {"easy", "standard", "hard", "hardest"};
    attributes.EnterTable("player");
    attributes.EnterTable("resource_bonus");
    // The data holds one number per difficulty, which goes to three resources alike: hard = 1.5
    // sets requisition, power and grakka of level 2 to 1.5. Other amounts in the record are not
    // written here.
    for (size_t level = 0; level < AD_Count; ++level)
    {
        float bonus = 1.0f;
        prop::GetFloatWithDefault(attributes, kDifficulties[level], 0.0f, 20.0f, 1.0f, bonus);
        resourceBonus[level].requisition = bonus;
        resourceBonus[level].power = bonus;
        resourceBonus[level].grakka = bonus;
    }
    attributes.LeaveTable();
    attributes.LeaveTable();
}

const AITuningInfo::SquadRating& AITuningInfo::GetSquadClassRatings(
    const PropertyBagGroup& squad) const
{
    // The shared default lives for the whole program, while a found record lives in the map. Such
    // a reference ends with the next Load, which clears the map, so callers must not keep it
    // across one.
    static const SquadRating s_default{};
    const auto found = squadClassRatings.find(squad.GetID());
    return found != squadClassRatings.end() ? found->second : s_default;
}

const AITuningInfo::AbilityTacticInfo& AITuningInfo::GetAbilityTacticInfo(
    const PropertyBagGroup& ability) const
{
    static const AbilityTacticInfo s_default{};
    const auto found = abilityTacticInfos.find(ability.GetID());
    return found != abilityTacticInfos.end() ? found->second : s_default;
}

const AITuningInfo::SquadTacticsInfo& AITuningInfo::GetSquadTacticsInfo(
    const PropertyBagGroup& squad) const
{
    static const SquadTacticsInfo s_default{};
    const auto found = squadTacticsInfos.find(squad.GetID());
    return found != squadTacticsInfos.end() ? found->second : s_default;
}

ResourceAmount AITuningInfo::GetResourceBonus(int32_t difficulty) const
{
    // The sign is tested before the cast to size_t. A difficulty outside the range, such as -1,
    // gives a default ResourceAmount and not the neutral bonus of 1 that Load uses for a missing
    // key.
    return difficulty >= 0 && difficulty < AD_Count ? resourceBonus[static_cast<size_t>(difficulty)]
                                                    : ResourceAmount{};
}

const AITuningInfo* GetAITuningInfo()
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // Takes the group at index 0 of the AI tuning type, so further blueprints of that type have no
    // effect through this function. The lookup runs again on each call, and callers must handle
    // null when there is no manager or no such group.
    const PropertyBagGroup* group =
        manager != nullptr ? manager->GetGroup(BGT_AITuning, 0) : nullptr;
    if (group == nullptr)
    {
        return nullptr;
    }
    return QueryAITuningInfo(*group);
}

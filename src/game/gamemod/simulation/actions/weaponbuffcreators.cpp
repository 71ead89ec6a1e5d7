/*
 * Reads the on-hit buffs of weapons from their attributes, compiles each into a chain of actions
 * and writes the tooltip lines that describe it. A constructor copies the settings into fields,
 * InstallOnHit turns them into actions on the lists it is given, and the help text methods choose
 * a localised line from the same fields. These later steps are const, so a buff does not change
 * once loaded. The helpers at the top create the damage, target and timed modifier actions and
 * report whatever cannot be made; a buff that gets null back installs nothing further.
 * RegisterWeaponBuffCreators ties the classes to their template paths.
 */
#include "game/gamemod/simulation/actions/weaponbuffcreators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/buffactions.h"
#include "game/gamemod/simulation/actions/compositetargetvalidation.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"
#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/healaction.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"
#include "game/gamemod/simulation/actions/modifyenergyaction.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/actions/typetargetvalidation.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/wargearbuff.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemod/simulation/propertybags/worldinfo.h"

namespace
{
using namespace BuffActions;

// The length limit handed to each string read below, for the race, armour type and damage type
// names.
constexpr size_t kMaxNameLength = 127;
constexpr float kTicksPerSecond = 10.0f;

// Turns seconds from the attributes into the whole ticks that actions count in: 2.5 seconds become
// 25 ticks, while anything under a tenth of a second, such as 0.05, becomes 0.
int32_t Ticks(float seconds)
{
    return static_cast<int32_t>(seconds * kTicksPerSecond);  // cut toward zero
}

// The index of an armour type name; -1 for an empty or unknown name (reported when unknown).
int32_t ReadArmourType(AttributesInterface& attributes, const char* buff)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "only_on_armour_type", "", kMaxNameLength, name);
    if (name.empty())
    {
        return -1;
    }
    // The stored index refers to the armour family as loaded at this moment. Without a family
    // manager the lookup counts as failed and is reported like an unknown name.
    const FamilyManager* families = FamilyManager::Instance();
    const int32_t index =
        families != nullptr
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeArmour), name)
            : -1;
    if (index < 0)
    {
        Report(attributes.GetRelativeName(),
               std::string(buff) + ": Invalid armour type type " + name);
    }
    // A reported name still returns -1, the same value as no name at all, so MakeFilter adds no
    // armour condition for it.
    return index;
}

// Returns the name as written, empty when there is no race condition. It is not checked against
// the loaded groups here; RaceName does that when a tooltip needs the name.
std::string ReadRace(AttributesInterface& attributes)
{
    std::string race;
    prop::GetStringWithDefault(attributes, "only_on_race", "", kMaxNameLength, race);
    return race;
}

// The target filters in the order armour, race, moving: none, the one, or their "and".
std::unique_ptr<TargetValidation> MakeFilter(int32_t armourType, const std::string& race,
                                             bool moving)
{
    // Conditions that are switched off are left out rather than added as filters that pass
    // everything, so the size of this list decides the form of the result.
    std::vector<std::unique_ptr<TargetValidation>> filters;
    if (armourType >= 0)
    {
        filters.push_back(std::make_unique<HasArmourTypeTargetValidation>(armourType));
    }
    if (!race.empty())
    {
        filters.push_back(std::make_unique<HasRaceTypeTargetValidation>(race));
    }
    if (moving)
    {
        filters.push_back(CreateTargetValidation(TV_IsMoving));
    }
    // Null means that no condition was set. The callers take it as a sign to skip the target
    // action and put their chance action straight on the on-hit list.
    if (filters.empty())
    {
        return nullptr;
    }
    // A single condition is handed out as it is, since there is nothing to combine it with.
    if (filters.size() == 1)
    {
        return std::move(filters.front());
    }
    return std::make_unique<BinaryTargetValidation>(std::move(filters));
}

// The settings of one target action, gathered so that callers name only what differs from the
// defaults. It owns the filter, so it can be moved but not copied, and MakeTargetAction takes it
// by value.
struct TargetSetup
{
    std::unique_ptr<TargetValidation> filter;
    // Copied to recalculateTargets; only OwnUnitsAround switches it on.
    bool recalculate = false;
    // In ticks, not seconds, so callers convert with Ticks first.
    int32_t durationTicks = 0;
    // True unless a caller says otherwise, so a buff meant to reach its own wielder has to clear
    // it, as OwnUnitsAround does from the exclude_self setting.
    bool excludeSelf = true;
    bool preferSquads = false;
    float range = 0.0f;  // a circle of the range when above 0
};

// A target action running `action` on what passes the filter; null, reported, when the factory
// gives none.
ActionInfo* MakeTargetAction(ActionInfo* action, TargetSetup setup, const std::string& source,
                             const char* missing = "Missing target_action.")
{
    // The cast gives null both when the factory returns nothing and when the template yields
    // another type, so one check covers both cases.
    auto* target = dynamic_cast<TargetAction*>(CreateAction(TargetAction::kTemplatePath));
    if (target == nullptr)
    {
        Report(source, missing);
        return nullptr;
    }
    // The filter moves out of the setup into the action, which holds it from here on.
    target->validation = std::move(setup.filter);
    target->recalculateTargets = setup.recalculate;
    target->subactions = {action};
    target->duration = setup.durationTicks;
    target->excludeSelf = setup.excludeSelf;
    target->preferSquads = setup.preferSquads;
    // A range of 0 or less leaves the area null instead of making a circle without size.
    target->area = setup.range > 0.0f ? NewCircleAreaInfo(setup.range) : nullptr;
    return target;
}

// Makes a plain damage action for ExtraDamageBuff and for the negative case of HealBuff. The
// amount is expected as a positive number of damage, and the damage type may be null. The caller
// passes the message to report, so the report names the right buff.
DamageAction* MakeDamage(float damage, bool percentage, const PropertyBagGroup* damageType,
                         const std::string& source, const char* missing)
{
    auto* action = dynamic_cast<DamageAction*>(CreateAction(DamageAction::kTemplatePath));
    if (action == nullptr)
    {
        Report(source, missing);
        return nullptr;
    }
    action->damage = damage;
    // Courage damage, ragdoll chance and gib threshold are set explicitly, so values that come
    // with the template cannot leak into a buff.
    action->courageDamage = 0.0f;
    action->percentage = percentage;
    action->applicationType = DamageAction::AT_ApplyDamage;
    action->damageType = damageType;
    action->ragdollChance = 0.0f;
    action->gibThreshold = 0.0f;
    return action;
}

// The race's display name; empty (reported) for a race that is not loaded.
std::u16string RaceName(const std::string& race)
{
    // Three lookups can fail here: no manager, no group of that name, or a group without a race
    // bag. They all end in a null bag and the one report below.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(race) : nullptr;
    const RaceBag* bag = group != nullptr ? RequireRaceBag(*group) : nullptr;
    if (bag == nullptr)
    {
        Report("GenerateBuffHelpText", "ArmourDefenceBuff: Invalid race name instance " + race);
        return {};
    }
    return bag->raceNameText.GetText();
}

// Unlike RaceName this gives an empty text without a report. The index comes from the armour
// family but is used on the world's list of names, so it is checked against the size of that list,
// and -1 is turned away before the cast to an unsigned type.
std::u16string ArmourName(int32_t index)
{
    const ModTuning::WorldInfo* world = GetWorldTuningInfo();
    if (world == nullptr || index < 0 ||
        static_cast<size_t>(index) >= world->armourTypeNames.size())
    {
        return {};
    }
    return world->armourTypeNames[static_cast<size_t>(index)].GetText();
}

// Deals extra damage with a given chance, at once or spread over a duration, and optionally only
// to an armour type or race. The finished chain runs from the outside in: target action if there
// is a filter, chance, repeat if there is a duration, damage.
class ExtraDamageBuff final : public WeaponBuffInstance
{
public:
    explicit ExtraDamageBuff(AttributesInterface& attributes)
    {
        const std::string& source = attributes.GetRelativeName();
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetFloatWithDefault(attributes, "duration", 0.0f, m_duration);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
        std::string type;
        prop::GetStringWithDefault(attributes, "damage_type", "", kMaxNameLength, type);
        if (!type.empty())
        {
            // The name is looked up once, at load. An unknown one is reported and leaves the type
            // null, the same as when no type is named.
            const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
            m_damageType = groups != nullptr ? groups->GetGroup(type) : nullptr;
            if (m_damageType == nullptr)
            {
                Report(source, "ExtraDamageBuff: Invalid weapon damage type " + type);
            }
        }
        m_armourType = ReadArmourType(attributes, "ExtraDamageBuff");
        m_race = ReadRace(attributes);
        // The zero checks only report. The buff is still created, and InstallOnHit and GetHelpText
        // then do nothing for it.
        if (m_chance == 0.0f)
        {
            Report(source, "ExtraDamageBuff: Chance is zero.");
        }
        if (m_amount == 0.0f)
        {
            Report(source, "ExtraDamageBuff: Amount is zero.");
        }
    }

    void InstallOnHit(ActionList& onHit, ActionList&, const std::string& source) const override
    {
        if (m_chance == 0.0f || m_amount == 0.0f)
        {
            return;
        }
        // With a duration the amount is split into tenths to match ten ticks per second: an amount
        // of 5 over 3 seconds becomes 0.5 damage per application and a repeat count of 30. Without
        // a duration the full 5 is dealt in one go.
        const float perApplication = m_duration > 0.0f ? 0.1f * m_amount : m_amount;
        ActionInfo* chain = MakeDamage(perApplication, false, m_damageType, source,
                                       "Missing damage action in ExtraDamageBuff.");
        if (chain == nullptr)
        {
            return;
        }
        if (m_duration > 0.0f)
        {
            auto* repeat =
                dynamic_cast<RepeatActionInfo*>(CreateAction(RepeatActionInfo::kTemplatePath));
            if (repeat == nullptr)
            {
                Report(source, "Missing repeat_action in ExtraDamageBuff.");
                return;
            }
            // The repeat takes the damage action in and becomes the new head of the chain, so the
            // chance below wraps the whole series and not its single steps.
            repeat->Configure(Ticks(m_duration), {chain});
            chain = repeat;
        }
        ActionInfo* probability =
            MakeChance(m_chance, {chain}, source, "Missing probability_action in ExtraDamageBuff.");
        if (probability == nullptr)
        {
            return;
        }
        std::unique_ptr<TargetValidation> filter = MakeFilter(m_armourType, m_race, false);
        if (filter == nullptr)
        {
            onHit.push_back(probability);
            return;
        }
        // The target action goes around the chance action, so the armour and race conditions are
        // tested outside the roll. The duration stays at its default of 0 ticks because the repeat
        // inside already carries the time.
        TargetSetup setup;
        setup.filter = std::move(filter);
        setup.range = m_range;
        if (ActionInfo* target = MakeTargetAction(probability, std::move(setup), source,
                                                  "Missing target_action in ExtraDamageBuff."))
        {
            onHit.push_back(target);
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        // The same test as in InstallOnHit, so a buff that installs nothing has no tooltip line
        // either.
        if (m_chance == 0.0f || m_amount == 0.0f)
        {
            return;
        }
        const bool ranged = m_range > 0.0f;
        const bool timed = m_duration > 0.0f;
        // Picks one of four wordings: 0 for a range only, 1 for range and duration, 2 for neither,
        // 3 for a duration only. It is added to the first id of a block of four texts, so the
        // order must match those blocks.
        const uint32_t p = ranged ? (timed ? 1u : 0u) : (timed ? 3u : 2u);
        const bool armour = m_armourType >= 0;
        const bool race = !m_race.empty();
        uint32_t id = 0;
        if (m_chance != 1.0f)
        {
            // The texts without race or armour have no consecutive ids, hence the table in the
            // order of p. The other cases add p to a base: with a chance of 0.25, an armour type,
            // a duration and no range, p is 3 and the id is 9109212.
            static constexpr uint32_t kPlain[4] = {9091099u, 9091100u, 9074399u, 9075350u};
            id = race && armour ? 9109213u + p
                 : armour       ? 9109209u + p
                 : race         ? 9101922u + p
                                : kPlain[p];
        }
        else
        {
            // Texts for a certain hit, which do not mention the chance. A race without armour
            // type, with a range and no duration, gives p 0 and id 9101942.
            id = race && armour ? 9109221u + p
                 : armour       ? 9109217u + p
                 : race         ? 9101942u + p
                                : 9101938u + p;
        }
        // The arguments that apply, in the order chance, amount, race, armour, duration, range.
        const std::u16string raceName = race ? RaceName(m_race) : std::u16string();
        // Both names are kept in locals that live past the format call, so the arguments stay
        // valid whether they copy the text or refer to it.
        const std::u16string armourName = armour ? ArmourName(m_armourType) : std::u16string();
        std::vector<LocArgument> arguments;
        // The number of arguments varies with the chosen text, so the conditions here must stay in
        // step with the choice of id above. An argument too many or too few would shift those
        // after it.
        if (m_chance != 1.0f)
        {
            arguments.emplace_back(Whole(m_chance * 100.0f));
        }
        arguments.emplace_back(Whole(m_amount));
        if (race)
        {
            arguments.emplace_back(raceName);
        }
        if (armour)
        {
            arguments.emplace_back(armourName);
        }
        // The duration is left out only when there is a range and no duration. With neither of
        // them it is passed as 0, for the wording with p 2.
        if (timed || !ranged)
        {
            arguments.emplace_back(OneDecimal(m_duration));
        }
        if (ranged)
        {
            arguments.emplace_back(Whole(m_range));
        }
        LocString line;
        Localizer::FormatTextArgs(line, id, arguments);
        AppendCappedText(out, line.GetText(), kWargearMaxTextLength);
    }

private:
    float m_chance = 0.0f;
    float m_amount = 0.0f;
    float m_duration = 0.0f;
    float m_range = 0.0f;
    // Not owned. The pointer is kept from load until the actions are built, and they take it over
    // as it is, so the group has to stay loaded that long.
    const PropertyBagGroup* m_damageType = nullptr;
    // An index into the armour family; -1 stands for no armour condition.
    int32_t m_armourType = -1;
    std::string m_race;
};

// Throws the target back with a given chance, optionally only for an armour type, a race or
// targets on the move. The strength of the throw is fixed in InstallOnHit; the attributes set only
// the chance and the conditions.
class KnockbackBuff final : public WeaponBuffInstance
{
public:
    explicit KnockbackBuff(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        m_armourType = ReadArmourType(attributes, "KnockbackBuff");
        m_race = ReadRace(attributes);
        prop::GetBoolWithDefault(attributes, "only_on_moving", false, m_onlyOnMoving);
    }

    void InstallOnHit(ActionList& onHit, ActionList&, const std::string& source) const override
    {
        if (m_chance == 0.0f)
        {
            return;
        }
        auto* knockback =
            dynamic_cast<KnockbackAction*>(CreateAction(KnockbackAction::kTemplatePath));
        if (knockback == nullptr)
        {
            Report(source, "Missing knockback_action.");
            return;
        }
        // Starts from default settings so that nothing from the template remains besides the four
        // values set below.
        knockback->settings = KnockbackSettings{};
        knockback->settings.flightDistance = 4.0f;
        knockback->settings.flightLoft = 0.35f;
        knockback->settings.type = KnockbackSettings::KT_Weapon;
        knockback->settings.dominoStrength = 40.0f;
        ActionInfo* probability = MakeChance(m_chance, {knockback}, source);
        if (probability == nullptr)
        {
            return;
        }
        std::unique_ptr<TargetValidation> filter = MakeFilter(m_armourType, m_race, m_onlyOnMoving);
        if (filter == nullptr)
        {
            onHit.push_back(probability);
            return;
        }
        // Reached only with at least one condition. The range is left at 0, so the target action
        // gets no area.
        TargetSetup setup;
        setup.filter = std::move(filter);
        setup.durationTicks = 1;
        if (ActionInfo* target = MakeTargetAction(probability, std::move(setup), source))
        {
            onHit.push_back(target);
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        if (m_chance != 0.0f)
        {
            // The percentage is passed in both cases, although a chance of 1 picks its own text. A
            // chance of 0.25 is shown as 25.
            AppendLine(out, m_chance == 1.0f ? 9104850u : 9073923u, Whole(m_chance * 100.0f));
        }
    }

private:
    float m_chance = 0.0f;
    int32_t m_armourType = -1;
    std::string m_race;
    bool m_onlyOnMoving = false;
};

// The factor is shared by all slow buffs and comes from the wargear tuning, not from the
// attributes of the buff. Both the modifier and the tooltip ask here, so they show and use the
// same value.
float SlowFactor()
{
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    return tuning != nullptr ? tuning->slowBuffSpeed : 0.0f;
}

// An apply-modifiers action holding one shared modifier for the ticks; null when either cannot
// be made (reported).
ActionInfo* MakeTimedModifier(const char* path, float value, int32_t application, int32_t usage,
                              bool exclusive, int32_t ticks, const std::string& source)
{
    const Modifier* modifier = MakeBuffModifier(path, value, application, usage, exclusive);
    if (modifier == nullptr)
    {
        return nullptr;
    }
    auto* apply =
        dynamic_cast<ApplyModifiersAction*>(CreateAction(ApplyModifiersAction::kTemplatePath));
    if (apply == nullptr)
    {
        Report(source, "Missing apply_modifiers_action.");
        return nullptr;
    }
    // The action gets exactly this one modifier, and permanent is cleared so that the tick count
    // sets how long it holds.
    apply->modifiers = {modifier};
    apply->duration = ticks;
    apply->permanent = false;
    return apply;
}

// Lowers the maximum speed of the squad that was hit for a time. Chance and duration come from the
// attributes, while the strength comes from SlowFactor.
class SlowBuff final : public WeaponBuffInstance
{
public:
    explicit SlowBuff(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        prop::GetFloatWithDefault(attributes, "duration", 0.0f, m_duration);
        prop::GetBoolWithDefault(attributes, "exclusive", false, m_exclusive);
    }

    void InstallOnHit(ActionList& onHit, ActionList&, const std::string& source) const override
    {
        if (m_chance == 0.0f || m_duration == 0.0f)
        {
            return;
        }
        // The value multiplies the speed: a tuning of 0.5 halves the maximum, and the tooltip
        // below shows it as 50. It is applied at squad level, unlike the defence modifier, which
        // works on single entities.
        ActionInfo* apply = MakeTimedModifier(
            "modifiers\\entity_modifiers\\speed_maximum_modifier", SlowFactor(), Modifier::AT_Squad,
            Modifier::UT_Multiplication, m_exclusive, Ticks(m_duration), source);
        if (apply == nullptr)
        {
            return;
        }
        if (ActionInfo* probability = MakeChance(m_chance, {apply}, source))
        {
            onHit.push_back(probability);
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        if (m_chance != 0.0f && m_duration != 0.0f)
        {
            AppendLine(out, m_chance == 1.0f ? 9104851u : 9075359u, Whole(m_chance * 100.0f),
                       Whole(SlowFactor() * 100.0f), OneDecimal(m_duration));
        }
    }

private:
    float m_chance = 0.0f;
    float m_duration = 0.0f;
    bool m_exclusive = false;
};

// Adds to the defence value for a time, either on the hit target directly or on units in a range,
// which can be narrowed to one race. There is no chance setting, so it is installed without a
// roll.
class ArmourDefenceBuff final : public WeaponBuffInstance
{
public:
    explicit ArmourDefenceBuff(AttributesInterface& attributes)
    {
        const std::string& source = attributes.GetRelativeName();
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
        prop::GetFloatWithDefault(attributes, "duration", 0.0f, m_duration);
        // The race is read only with a duration set. A buff without one thus gets the duration
        // report alone and not a second one about its range.
        if (m_duration != 0.0f)
        {
            m_race = ReadRace(attributes);
        }
        if (m_duration == 0.0f)
        {
            Report(source, "ArmourDefenceBuff: Duration is zero.");
        }
        if (!m_race.empty() && m_range <= 0.0f)
        {
            Report(source, "ArmourDefenceBuff: Invalid range when filtering by race.");
        }
    }

    void InstallOnHit(ActionList& onHit, ActionList&, const std::string& source) const override
    {
        // A race condition needs a range to search in, so that combination is dropped here just as
        // it was reported at load. GetHelpText makes the same test.
        if (m_duration == 0.0f || (!m_race.empty() && m_range <= 0.0f))
        {
            return;
        }
        ActionInfo* apply = MakeTimedModifier("modifiers\\entity_modifiers\\defence_modifier",
                                              m_amount, Modifier::AT_Entity, Modifier::UT_Addition,
                                              false, Ticks(m_duration), source);
        if (apply == nullptr)
        {
            return;
        }
        // With neither race nor range there is nothing to select, so the modifier action is
        // installed as it is.
        if (m_race.empty() && m_range <= 0.0f)
        {
            onHit.push_back(apply);
            return;
        }
        // Here the range is above 0. Without a race the filter passes everything and the range
        // alone limits the choice. The target action gets the same number of ticks as the modifier
        // it applies.
        TargetSetup setup;
        setup.filter = !m_race.empty() ? std::make_unique<HasRaceTypeTargetValidation>(m_race)
                                       : CreateTargetValidation(TV_All);
        setup.durationTicks = Ticks(m_duration);
        setup.range = m_range;
        if (ActionInfo* target = MakeTargetAction(apply, std::move(setup), source))
        {
            onHit.push_back(target);
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        if (m_duration == 0.0f || (!m_race.empty() && m_range <= 0.0f))
        {
            return;
        }
        // A whole number of seconds is passed on unchanged, anything else goes through OneDecimal.
        // 3 counts as whole; 2.5 does not, because it differs from its whole value, and 0.5 fails
        // the lower bound of 1.
        const bool whole =
            m_duration >= 1.0f && m_duration == static_cast<float>(Whole(m_duration));
        const float duration = whole ? m_duration : OneDecimal(m_duration);
        if (!m_race.empty())
        {
            AppendLine(out, 9091075u, Whole(m_amount), RaceName(m_race), Whole(m_range), duration);
        }
        else if (m_range > 0.0f)
        {
            AppendLine(out, 9091076u, Whole(m_amount), Whole(m_range), duration);
        }
        else
        {
            AppendLine(out, 9091086u, Whole(m_amount), duration);
        }
    }

private:
    float m_amount = 0.0f;
    float m_range = 0.0f;
    float m_duration = 0.0f;
    std::string m_race;
};

// The wielder's own units around the target (or the wielder alone with "only_self").
TargetSetup OwnUnitsAround(float range, bool onlySelf, bool excludeSelf, int32_t ticks,
                           bool preferSquads)
{
    // With only_self the filter alone narrows the choice to the wielder; the range is still set.
    // HealBuff and EnergyBuff both build their target action from this setup.
    TargetSetup setup;
    setup.filter = CreateTargetValidation(onlySelf ? TV_IsSelf : TV_Own);
    setup.recalculate = true;
    setup.durationTicks = ticks;
    setup.excludeSelf = excludeSelf;
    setup.preferSquads = preferSquads;
    setup.range = range;
    return setup;
}

// Heals the wielder's own units around the target for a positive amount and damages them for a
// negative one. The sign therefore picks both the kind of action and whether the text is a help
// line or a drawback line.
class HealBuff final : public WeaponBuffInstance
{
public:
    explicit HealBuff(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetBoolWithDefault(attributes, "amount_is_percent", false, m_percent);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
        prop::GetBoolWithDefault(attributes, "exclude_self", false, m_excludeSelf);
        prop::GetBoolWithDefault(attributes, "only_self", false, m_onlySelf);
        prop::GetFloatWithDefault(attributes, "chance", 1.0f, m_chance);
    }

    void InstallOnHit(ActionList& onHit, ActionList& onHitSelf,
                      const std::string& source) const override
    {
        // The chance defaults to 1 here, unlike in the other buffs, so an attribute set without it
        // heals on each hit. A range is required even with only_self.
        if (m_chance <= 0.0f || m_range <= 0.0f || m_amount == 0.0f)
        {
            Report(source, "HealBuff: m_chance and m_range must be positive. m_amount cannot be 0");
            return;
        }
        if (m_percent && (m_amount > 1.0f || m_amount < -1.0f))
        {
            Report(source,
                   "HealBuff: m_amountIsPercent == true therefore m_amount shouldn't be "
                   "more than 1 or less than -1.");
        }
        if (m_onlySelf && m_excludeSelf)
        {
            Report(source,
                   "HealBuff: targetOnlySelf is true therefore excludeSelf should not be "
                   "true");
        }
        ActionInfo* effect = nullptr;
        if (m_amount > 0.0f)
        {
            auto* heal = dynamic_cast<HealAction*>(CreateAction(HealAction::kTemplatePath));
            if (heal == nullptr)
            {
                Report(source, "Missing heal_action in HealBuff.");
                return;
            }
            // The amount is a share when percent is set, so 0.2 stands for 20 percent, and
            // otherwise a fixed number of points.
            heal->settings.type =
                m_percent ? HealSettings::HT_BoostPercentage : HealSettings::HT_BoostFixed;
            heal->settings.amount = m_amount;
            heal->settings.onlyUnconscious = false;
            heal->validation = CreateTargetValidation(TV_All);
            effect = heal;
        }
        else
        {
            // The sign is turned because a damage action takes a positive amount: -0.2 with
            // percent set becomes 0.2 percentage damage. No damage type is given.
            effect =
                MakeDamage(-m_amount, m_percent, nullptr, source, "Missing damage in HealBuff.");
            if (effect == nullptr)
            {
                return;
            }
        }
        // The target action is given one tick for healing and none for damage.
        ActionInfo* target = MakeTargetAction(
            effect,
            OwnUnitsAround(m_range, m_onlySelf, m_excludeSelf, m_amount > 0.0f ? 1 : 0, false),
            source);
        if (target == nullptr)
        {
            return;
        }
        // The chance goes around the target action, the reverse of ExtraDamageBuff, so one roll
        // covers the group as a whole. With only_self the result goes to the list of actions for
        // the wielder instead of the one for the target.
        if (ActionInfo* probability = MakeChance(m_chance, {target}, source))
        {
            (m_onlySelf ? onHitSelf : onHit).push_back(probability);
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        if (m_amount > 0.0f)
        {
            AppendText(out, false);
        }
    }
    // The counterpart of GetHelpText for negative amounts. An amount has one sign, so at most one
    // of the two writes a line.
    void GetDrawbackHelpText(std::u16string& out) const override
    {
        if (m_amount < 0.0f)
        {
            AppendText(out, true);
        }
    }

private:
    void AppendText(std::u16string& out, bool drawback) const
    {
        if (m_chance <= 0.0f || m_range < 0.0f ||
            (m_percent && (m_amount > 1.0f || m_amount < -1.0f)) || (m_onlySelf && m_excludeSelf))
        {
            return;
        }
        // Shares are shown as percentages, 0.2 as 20. A drawback turns the sign, so the player
        // reads a positive number in a text that is worded as a loss.
        float amount = m_percent ? m_amount * 100.0f : m_amount;
        if (drawback)
        {
            amount = -amount;
        }
        // The three texts of a block follow each other as wielder only, all but the wielder, and
        // everyone including the wielder.
        const uint32_t offset = m_onlySelf ? 0u : (m_excludeSelf ? 1u : 2u);
        static constexpr uint32_t kHelp[4] = {9102330u, 9102333u, 9102339u, 9102342u};
        static constexpr uint32_t kDrawback[4] = {9102396u, 9102399u, 9102402u, 9102405u};
        // The tables hold certain percent, certain fixed, chance percent and chance fixed, in that
        // order. A certain fixed heal that excludes the wielder has base 1 and offset 1, so its id
        // is 9102334. A percent drawback with a chance of 0.5 and neither flag gets base 2 and
        // offset 2, so 9102404.
        const size_t base = (m_chance == 1.0f ? 0u : 2u) + (m_percent ? 0u : 1u);
        const uint32_t id = (drawback ? kDrawback : kHelp)[base] + offset;
        if (m_chance == 1.0f)
        {
            AppendLine(out, id, Whole(amount), Whole(m_range));
        }
        else
        {
            AppendLine(out, id, Whole(m_chance * 100.0f), Whole(amount), Whole(m_range));
        }
    }

    float m_chance = 1.0f;
    float m_amount = 0.0f;
    bool m_percent = false;
    float m_range = 0.0f;
    bool m_excludeSelf = false;
    bool m_onlySelf = false;
};

// Gives or takes energy around the target, with the same choice of units as HealBuff but without a
// chance. One action serves both signs, since the amount goes into it as it is.
class EnergyBuff final : public WeaponBuffInstance
{
public:
    explicit EnergyBuff(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
        prop::GetBoolWithDefault(attributes, "exclude_self", false, m_excludeSelf);
        prop::GetBoolWithDefault(attributes, "only_self", false, m_onlySelf);
    }

    void InstallOnHit(ActionList& onHit, ActionList& onHitSelf,
                      const std::string& source) const override
    {
        if (m_range <= 0.0f || m_amount == 0.0f)
        {
            Report(source, "EnergyBuff: m_range must be positive. m_amount cannot be 0");
            return;
        }
        // Asking for the wielder alone and excluding the wielder would leave nobody, so the buff
        // is reported and not installed.
        if (m_onlySelf && m_excludeSelf)
        {
            Report(source,
                   "EnergyBuff: targetOnlySelf is true therefore excludeSelf should not be "
                   "true");
            return;
        }
        auto* energy =
            dynamic_cast<ModifyEnergyAction*>(CreateAction(ModifyEnergyAction::kTemplatePath));
        if (energy == nullptr)
        {
            Report(source, "Missing modify_energy_action in EnergyBuff.");
            return;
        }
        energy->energyAdjust = m_amount;
        energy->giveDifferenceToCaster = false;
        // Squads are preferred here, while HealBuff passes false. There is no roll, so the target
        // action itself goes on the list for the wielder or for the target.
        if (ActionInfo* target = MakeTargetAction(
                energy, OwnUnitsAround(m_range, m_onlySelf, m_excludeSelf, 1, true), source))
        {
            (m_onlySelf ? onHitSelf : onHit).push_back(target);
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        if (m_amount > 0.0f)
        {
            AppendText(out, 9103931u, m_amount);
        }
    }
    void GetDrawbackHelpText(std::u16string& out) const override
    {
        if (m_amount < 0.0f)
        {
            AppendText(out, 9103934u, -m_amount);
        }
    }

private:
    // The caller picks the block of texts and passes a positive amount. Gains use the ids 9103931
    // to 9103933 and losses 9103934 to 9103936, so an amount of -5 that excludes the wielder shows
    // 5 in text 9103935.
    void AppendText(std::u16string& out, uint32_t base, float amount) const
    {
        if (m_range < 0.0f || (m_onlySelf && m_excludeSelf))
        {
            return;
        }
        const uint32_t offset = m_onlySelf ? 0u : (m_excludeSelf ? 1u : 2u);
        AppendLine(out, base + offset, Whole(amount), Whole(m_range));
    }

    float m_amount = 0.0f;
    float m_range = 0.0f;
    bool m_excludeSelf = false;
    bool m_onlySelf = false;
};

// Puts a chance on a whole list of other weapon buffs. It installs them into lists of its own
// first and then wraps those, which keeps the nested buffs unaware of the outer roll.
class ChanceBuffs final : public WeaponBuffInstance
{
public:
    explicit ChanceBuffs(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        // With a chance of 0 the nested buffs are not even loaded, and the other methods leave
        // early.
        if (m_chance != 0.0f)
        {
            LoadWeaponBuffList(m_buffs, attributes);
        }
    }

    void InstallOnHit(ActionList& onHit, ActionList& onHitSelf,
                      const std::string& source) const override
    {
        if (m_chance == 0.0f)
        {
            return;
        }
        // Target and wielder actions must stay apart, because the caller's two lists are separate.
        // Each list that is not empty gets its own chance action, so there is no single roll
        // shared between them.
        ActionList target;
        ActionList self;
        InstallWeaponBuffList(m_buffs, target, self, source);
        if (!target.empty())
        {
            // The list is moved into the chance action and must not be used after this.
            ActionInfo* probability = MakeChance(m_chance, std::move(target), source);
            if (probability == nullptr)
            {
                return;
            }
            onHit.push_back(probability);
        }
        if (!self.empty())
        {
            if (ActionInfo* probability = MakeChance(m_chance, std::move(self), source,
                                                     "Missing probability_action for self "
                                                     "actions."))
            {
                onHitSelf.push_back(probability);
            }
        }
    }

    void GetHelpText(std::u16string& out) const override
    {
        if (m_chance == 0.0f)
        {
            return;
        }
        std::u16string help;
        std::u16string drawbacks;
        Collect(help, drawbacks);
        // Without any help text the line is left to GetDrawbackHelpText, which handles contents
        // made of drawbacks alone.
        if (help.empty())
        {
            return;
        }
        if (m_chance == 1.0f)
        {
            AppendCappedText(out, help, kWargearMaxTextLength);
            return;
        }
        // Below certainty the drawbacks join the help text in colour, so that one line with the
        // percentage covers both. They are added before the line is formatted because the finished
        // text is an argument of it.
        if (!drawbacks.empty())
        {
            help += u"\n<font color='#BA4030'>";
            help += drawbacks;
            help += u" </font>";
        }
        AppendLine(out, 9090981u, Whole(m_chance * 100.0f), help);
    }
    void GetDrawbackHelpText(std::u16string& out) const override
    {
        if (m_chance == 0.0f)
        {
            return;
        }
        std::u16string help;
        std::u16string drawbacks;
        Collect(help, drawbacks);
        // Writes only when drawbacks are all there is. Otherwise GetHelpText has the word, and a
        // mixed list is not described twice.
        if (!help.empty() || drawbacks.empty())
        {
            return;
        }
        if (m_chance == 1.0f)
        {
            AppendCappedText(out, drawbacks, kWargearMaxTextLength);
            return;
        }
        AppendLine(out, 9090981u, Whole(m_chance * 100.0f), drawbacks);
    }

private:
    // Gathers the texts of the nested buffs anew at each call, both kinds with the same localised
    // prefix, so the two public methods judge by the same contents.
    void Collect(std::u16string& help, std::u16string& drawbacks) const
    {
        const std::u16string prefix = Localizer::GetString(9110128).GetText();
        CollectBuffHelpTexts(help, m_buffs, prefix);
        CollectBuffDrawbackHelpTexts(drawbacks, m_buffs, prefix);
    }

    float m_chance = 0.0f;
    WargearBuffList m_buffs;
};

// Sets an animator action on enemies that are hit, leaving buildings out. It changes only what is
// shown by the animator and has no tooltip line.
class AnimatorSetBuff final : public WeaponBuffInstance
{
public:
    explicit AnimatorSetBuff(AttributesInterface& attributes)
    {
        prop::LoadDCAKey(attributes, "action_name", m_action);
        prop::GetBoolWithDefault(attributes, "fire_and_forget", false, m_fireAndForget);
        float seconds = 0.0f;
        prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 0.0f, seconds);
        m_durationTicks = Ticks(seconds);
        // The test uses ticks and not seconds, so a duration too short for one tick is reported as
        // well. Fire and forget needs no duration and is exempt.
        if (m_durationTicks == 0 && !m_fireAndForget)
        {
            Report(attributes.GetRelativeName(), "Warning - this effect may stay around forever!");
        }
    }

    void InstallOnHit(ActionList& onHit, ActionList&, const std::string& source) const override
    {
        auto* animator = dynamic_cast<AnimatorSetActionActionInfo*>(
            CreateAction(AnimatorSetActionActionInfo::kTemplatePath));
        if (animator == nullptr)
        {
            Report(source, "Missing animator_set_action.");
            return;
        }
        // The same key is set for allies and enemies, so the action does not depend on which side
        // the target is seen from.
        animator->allyAction = m_action;
        animator->enemyAction = m_action;
        animator->fireAndForget = m_fireAndForget;
        // Enemies that are no buildings.
        std::vector<std::unique_ptr<TargetValidation>> filters;
        filters.push_back(CreateTargetValidation(TV_Enemy));
        // The negation owns the building test, and the pair is then moved into one combined
        // filter.
        filters.push_back(std::make_unique<UnaryTargetValidation>(
            UnaryTargetValidation::UO_Not, CreateTargetValidation(TV_IsBuilding)));
        TargetSetup setup;
        setup.filter = std::make_unique<BinaryTargetValidation>(std::move(filters));
        setup.durationTicks = m_durationTicks;
        if (ActionInfo* target = MakeTargetAction(animator, std::move(setup), source))
        {
            onHit.push_back(target);
        }
    }
    void GetHelpText(std::u16string&) const override {}

private:
    // Holds the invalid key until the attributes supply one.
    dca::Key m_action = dca::Key::INVALID;
    bool m_fireAndForget = false;
    int32_t m_durationTicks = 0;
};

// Gives the buff classes one creation function of the same shape, returning the base type, so that
// their addresses fit in a single table below.
template <class Buff>
std::unique_ptr<WargearBuffInstance> MakeBuff(AttributesInterface& attributes)
{
    return std::make_unique<Buff>(attributes);
}
}  // namespace

void RegisterWeaponBuffCreators()
{
    // A new buff class needs a row here with the path of its template. The path is the key by
    // which a buff in the attributes finds its class, so it has to match the template exactly.
    static const std::pair<const char*, WargearBuffCreator> kCreators[] = {
        {"buffs\\on_hit\\knockback", &MakeBuff<KnockbackBuff>},
        {"buffs\\on_hit\\extra_damage", &MakeBuff<ExtraDamageBuff>},
        {"buffs\\on_hit\\slow", &MakeBuff<SlowBuff>},
        {"buffs\\on_hit\\armor_defence", &MakeBuff<ArmourDefenceBuff>},
        {"buffs\\on_hit\\chance_buffs", &MakeBuff<ChanceBuffs>},
        {"buffs\\on_hit\\heal", &MakeBuff<HealBuff>},
        {"buffs\\on_hit\\wielder_energy", &MakeBuff<EnergyBuff>},
        {"buffs\\on_hit\\animator_set", &MakeBuff<AnimatorSetBuff>},
    };
    for (const auto& [path, creator] : kCreators)
    {
        RegisterWeaponBuffCreator(path, creator);
    }
}

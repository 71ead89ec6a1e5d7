/*
 * Turns the buffs written on wargear into actions and into the text shown for them.
 * RegisterWargearBuffCreators ties template paths to creator functions, and a creator builds a
 * buff object from its attributes. Install then appends ready-made actions to a list, wrapped in a
 * target action for area, squad or race buffs and in a probability action for chance buffs. The
 * help text methods describe the same numbers as benefits or drawbacks and work without Install
 * having run. Bad values are reported at Install, not while loading.
 */
#include "game/gamemod/simulation/actions/wargearbuffcreators.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/propertybags/wargearbuff.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/buffactions.h"
#include "game/gamemod/simulation/actions/compositetargetvalidation.h"
#include "game/gamemod/simulation/actions/damageresistanceaction.h"
#include "game/gamemod/simulation/actions/healaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/actions/typetargetvalidation.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
using namespace BuffActions;

// Splits per-second regeneration amounts into one tick's share: 5 per second becomes 0.5.
constexpr float kTicksPerSecond = 10.0f;

// Wraps `action` in a target action over the wearer's allies (of `race` only when one is named),
// within a circle of `range` when it is above 0, looked for again at every update; null when the
// target action cannot be made (reported).
ActionInfo* WrapInTargetAction(ActionInfo* action, float range, bool excludeSelf, bool preferSquads,
                               const std::string& race = {})
{
    // The cast gives null both when no action was created and when the template made another type,
    // so one test covers both.
    auto* target = dynamic_cast<TargetAction*>(CreateAction(TargetAction::kTemplatePath));
    if (target == nullptr)
    {
        Report("actions", "Missing target_action.");
        return nullptr;
    }
    if (race.empty())
    {
        target->validation = CreateTargetValidation(TV_Allied);
    }
    else
    {
        // The race filter is added to the allied filter rather than replacing it, so the combined
        // validation holds both.
        std::vector<std::unique_ptr<TargetValidation>> filters;
        filters.push_back(std::make_unique<HasRaceTypeTargetValidation>(race));
        filters.push_back(CreateTargetValidation(TV_Allied));
        target->validation = std::make_unique<BinaryTargetValidation>(std::move(filters));
    }
    // The area stays null without a positive range; buffs reach this point with range 0 when they
    // need squads or a race filter.
    target->area = range > 0.0f ? NewCircleAreaInfo(range) : nullptr;
    target->recalculateTargets = true;
    target->duration = 0;
    target->excludeSelf = excludeSelf;
    target->preferSquads = preferSquads;
    // Replaces the whole sub-action list, so the given action is the only one the target action
    // runs.
    target->subactions = {action};
    return target;
}

// One modifier to build, without its value: the value comes separately so that several specs can
// share it. A spec left at its defaults multiplies on an entity.
struct ModifierSpec
{
    int32_t usage = Modifier::UT_Multiplication;
    int32_t application = Modifier::AT_Entity;
    const char* path = "";
};

// The shared installer of the modifier buffs: one apply-modifiers action with the modifiers,
// alone for an entity modifier without range or race, else inside a target action.
void AddModifierBuff(ActionList& list, const std::vector<ModifierSpec>& specs, float value,
                     float range, bool preferSquads, bool excludeSelf, const std::string& race)
{
    std::vector<const Modifier*> modifiers;
    for (const ModifierSpec& spec : specs)
    {
        // A modifier that cannot be made is left out, and the others are still applied.
        if (const Modifier* modifier =
                MakeBuffModifier(spec.path, value, spec.application, spec.usage))
        {
            modifiers.push_back(modifier);
        }
    }
    if (modifiers.empty())
    {
        Report("AddModifierBuff", "Empty modifiers, no modifiers to apply.");
        return;
    }
    auto* apply =
        dynamic_cast<ApplyModifiersAction*>(CreateAction(ApplyModifiersAction::kTemplatePath));
    if (apply == nullptr)
    {
        Report("actions", "Missing apply_modifiers_action.");
        return;
    }
    apply->modifiers = modifiers;
    apply->duration = 0;
    apply->permanent = false;
    // Anything not applied to a plain entity, such as a weapon or squad modifier, forces the
    // target action with squads preferred, even at range 0. Only the first spec is looked at, so
    // specs passed together must share their application. There is a first one here, because a
    // non-empty modifier list can only come from specs.
    preferSquads = preferSquads || specs.front().application != Modifier::AT_Entity;
    // The bare action goes in only when nothing asks for targeting: entity application, no range,
    // no race and no squad preference.
    if (range <= 0.0f && race.empty() && !preferSquads)
    {
        list.push_back(apply);
        return;
    }
    // A null here was already reported by WrapInTargetAction, so the buff is simply not added.
    if (ActionInfo* target = WrapInTargetAction(apply, range, excludeSelf, preferSquads, race))
    {
        list.push_back(target);
    }
}

// What a modifier buff checks, installs and says; one row per template.
enum class BuffKind
{
    Accuracy,
    DamageMelee,
    DamageRanged,
    DamageModifier,
    CourageResistance,
    EnergyRegen,
    HealthRegen,
    MaxEnergy,
    MaxHealth,
    MeleeSkill,
    SightRange,
    Speed,
    ArmourDefence,
    Knockback,
};

// One class serves all the buffs that come down to modifiers. The kind chosen at creation selects
// the matching case in Check, Install and both text methods, so these switches must stay in step
// when a kind is added or the meaning of its amount changes.
class ModifierBuff final : public WargearBuffInstance
{
public:
    // Reads the same attributes for every kind, whether the kind uses them or not. A missing
    // amount becomes 0, which Check refuses for the kinds that need a positive one.
    ModifierBuff(BuffKind kind, AttributesInterface& attributes) : m_kind(kind)
    {
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        prop::GetBoolWithDefault(attributes, "exclude_self", false, m_excludeSelf);
        prop::GetBoolWithDefault(attributes, "prefer_squads", false, m_preferSquads);
        prop::GetStringWithDefault(attributes, "only_on_race", "", 127, m_race);
        if (kind == BuffKind::DamageModifier)
        {
            std::string type;
            prop::GetStringWithDefault(attributes, "damage_type", "any", 31, type);
            // The number indexes the path table in Install and offsets the text ids, so its order
            // is fixed: melee 0, range 1, and 2 for "any" or unrecognised text.
            m_damageType = base::EqualsNoCase(type, "melee")   ? 0
                           : base::EqualsNoCase(type, "range") ? 1
                                                               : 2;
        }
    }

    void Install(ActionList& list, const std::string& source) const override
    {
        using M = Modifier;
        // The check comes before any action is created, so a refused buff leaves the list
        // untouched and its message names the source.
        const char* failed = Check();
        if (failed != nullptr)
        {
            Report(source, failed);
            return;
        }
        // Shortcut for kinds with a single modifier; it passes on the buff's own range, squad,
        // self and race settings.
        auto add = [&](int32_t usage, int32_t application, const char* path, float value)
        {
            AddModifierBuff(list, {{usage, application, path}}, value, m_range, m_preferSquads,
                            m_excludeSelf, m_race);
        };
        switch (m_kind)
        {
            // The amount is the factor itself: 1.25 raises accuracy by a quarter and 0.75 lowers
            // it by as much.
            case BuffKind::Accuracy:
                add(M::UT_Multiplication, M::AT_Weapon,
                    "modifiers\\weapon_modifiers\\accuracy_weapon_modifier", m_amount);
                break;
            // Here the amount is only the increase, so 1 is added to make a factor: 0.25 becomes
            // 1.25. Passing it on unchanged would cut the damage to a quarter.
            case BuffKind::DamageMelee:
                add(M::UT_Multiplication, M::AT_Weapon,
                    "modifiers\\weapon_modifiers\\damage_melee_weapon_modifier", m_amount + 1.0f);
                break;
            // Uses the same increase-to-factor step as melee damage.
            case BuffKind::DamageRanged:
                add(M::UT_Multiplication, M::AT_Weapon,
                    "modifiers\\weapon_modifiers\\damage_ranged_weapon_modifier", m_amount + 1.0f);
                break;
            case BuffKind::DamageModifier:
            {
                // Ordered by m_damageType. The amount multiplies damage received, so 0.75 takes a
                // quarter off and 1.5 adds half.
                static constexpr const char* kPaths[3] = {
                    "modifiers\\entity_modifiers\\received_damage_melee_modifier",
                    "modifiers\\entity_modifiers\\received_damage_ranged_modifier",
                    "modifiers\\entity_modifiers\\received_damage_modifier"};
                add(M::UT_Multiplication, M::AT_Entity, kPaths[m_damageType], m_amount);
                break;
            }
            // The amount is a percentage of resistance, turned into the share still received: 25
            // gives 0.75 and 100 gives 0.
            case BuffKind::CourageResistance:
                add(M::UT_Multiplication, M::AT_Squad,
                    "modifiers\\squad_modifiers\\received_courage_damage_squad_modifier",
                    (100.0f - m_amount) * 0.01f);
                break;
            // An amount of 5 adds 0.5, one tick's share of the per-second figure.
            case BuffKind::EnergyRegen:
                add(M::UT_Addition, M::AT_Squad,
                    "modifiers\\squad_modifiers\\energy_regen_rate_squad_modifier",
                    m_amount / kTicksPerSecond);
                break;
            // Above 0 the amount is added, 2 per second becoming 0.2. Adding 0 would change
            // nothing, so that case multiplies by 0 instead.
            case BuffKind::HealthRegen:
                // An amount of exactly 0 stops regeneration.
                add(m_amount == 0.0f ? M::UT_Multiplication : M::UT_Addition, M::AT_Entity,
                    "modifiers\\entity_modifiers\\health_regeneration_modifier",
                    m_amount / kTicksPerSecond);
                break;
            // Being a squad modifier, this goes through a target action even without a range,
            // whereas the health maximum below can be installed bare.
            case BuffKind::MaxEnergy:
                add(M::UT_Addition, M::AT_Squad,
                    "modifiers\\squad_modifiers\\energy_maximum_squad_modifier", m_amount);
                break;
            case BuffKind::MaxHealth:
                add(M::UT_Addition, M::AT_Entity,
                    "modifiers\\entity_modifiers\\health_maximum_modifier", m_amount);
                break;
            case BuffKind::MeleeSkill:
                add(M::UT_Addition, M::AT_Entity,
                    "modifiers\\entity_modifiers\\skill_melee_modifier", m_amount);
                break;
            // The path names an entity modifier, but it is applied at squad level, so this too is
            // always wrapped in a target action. The same holds for speed.
            case BuffKind::SightRange:
                add(M::UT_Multiplication, M::AT_Squad,
                    "modifiers\\entity_modifiers\\sight_radius_modifier", m_amount);
                break;
            case BuffKind::Speed:
                add(M::UT_Multiplication, M::AT_Squad,
                    "modifiers\\entity_modifiers\\speed_maximum_modifier", m_amount);
                break;
            case BuffKind::ArmourDefence:
                add(M::UT_Addition, M::AT_Entity, "modifiers\\entity_modifiers\\defence_modifier",
                    m_amount);
                break;
            // The three knockback modifiers share one factor, m_chance: 0.75 leaves three quarters
            // of the chance and 0 removes it. Range, self and race are fixed here, so those
            // attributes have no effect on this kind.
            case BuffKind::Knockback:
                AddModifierBuff(list,
                                {{M::UT_Multiplication, M::AT_Entity,
                                  "modifiers\\entity_modifiers\\knockback_chance_ability_modifier"},
                                 {M::UT_Multiplication, M::AT_Entity,
                                  "modifiers\\entity_modifiers\\knockback_chance_domino_modifier"},
                                 {M::UT_Multiplication, M::AT_Entity,
                                  "modifiers\\entity_modifiers\\knockback_chance_weapon_modifier"}},
                                m_chance, 0.0f, true, false, "");
                break;
        }
    }

    // Writes a line only when the values are an improvement; neutral or worsening values add
    // nothing. The numbers are turned back into what a player reads, undoing the conversions made
    // in Install.
    void GetHelpText(std::u16string& out) const override
    {
        // Text ids mostly come in pairs, the wearer-only text first and the one with a range right
        // after it, so this offset picks between them.
        const uint32_t plus = m_range > 0.0f ? 1 : 0;
        const int32_t range = Whole(m_range);
        // With the wearer excluded and no range there is nobody to affect, so the kinds that test
        // this flag stay silent.
        const bool selfOnly = m_excludeSelf && m_range <= 0.0f;
        switch (m_kind)
        {
            // A factor of 1.25 reads as 25. The id is 9103848 for the wearer alone, 9103849 with a
            // range and 9103850 when the wearer is left out.
            case BuffKind::Accuracy:
                if (m_amount > 1.0f && !selfOnly)
                {
                    AppendLine(out, m_excludeSelf ? 9103850u : 9103848u + plus,
                               Whole((m_amount - 1.0f) * 100.0f), range);
                }
                break;
            // The amount is already the increase, so 0.25 reads as 25 without taking 1 off first.
            case BuffKind::DamageMelee:
            case BuffKind::DamageRanged:
                if (m_amount > 0.0f)
                {
                    AppendLine(out, (m_kind == BuffKind::DamageMelee ? 9073830u : 9073832u) + plus,
                               Whole(m_amount * 100.0f), range);
                }
                break;
            // Below 1 less damage is received: 0.75 reads as 25. Exactly 1 changes nothing and
            // gets neither a benefit nor a drawback line.
            case BuffKind::DamageModifier:
                if (m_amount >= 0.0f && m_amount < 1.0f)
                {
                    // Each damage type owns two consecutive ids, hence the factor 2. Ranged damage
                    // (1) with a range gives 9104056 + 2 + 1 = 9104059.
                    AppendLine(out,
                               9104056u + 2u * static_cast<uint32_t>(m_damageType) +
                                   (m_range != 0.0f ? 1u : 0u),
                               Whole(100.0f - m_amount * 100.0f), range);
                }
                break;
            case BuffKind::CourageResistance:
                if (m_amount > 0.0f)
                {
                    AppendLine(out, 9090945u + plus, Whole(m_amount), range);
                }
                break;
            // Shows the per-second amount as authored, not the tick share that Install uses, and
            // keeps one decimal.
            case BuffKind::EnergyRegen:
                if (m_amount > 0.0f)
                {
                    AppendLine(out, 9073834u + plus, OneDecimal(m_amount), range);
                }
                break;
            // These three ids do not follow the pair scheme, so they are chosen one by one. An
            // amount of 0 is left to the drawback text.
            case BuffKind::HealthRegen:
                if (m_amount > 0.0f && !selfOnly)
                {
                    AppendLine(out,
                               m_excludeSelf ? 9073837u
                               : plus != 0   ? 9103821u
                                             : 9073836u,
                               OneDecimal(m_amount), range);
                }
                break;
            // Flat additions are shown as they are; only the base id differs between these kinds.
            case BuffKind::MaxEnergy:
            case BuffKind::MaxHealth:
            case BuffKind::MeleeSkill:
            case BuffKind::ArmourDefence:
                if (m_amount > 0.0f)
                {
                    const uint32_t id = m_kind == BuffKind::MaxEnergy    ? 9073838u
                                        : m_kind == BuffKind::MaxHealth  ? 9073840u
                                        : m_kind == BuffKind::MeleeSkill ? 9073842u
                                                                         : 9090941u;
                    AppendLine(out, id + plus, Whole(m_amount), range);
                }
                break;
            // Both amounts are factors, so 1.5 reads as 50 and exactly 1 stays silent.
            case BuffKind::SightRange:
            case BuffKind::Speed:
                if (m_amount > 1.0f)
                {
                    AppendLine(out, (m_kind == BuffKind::Speed ? 9076022u : 9103660u) + plus,
                               Whole((m_amount - 1.0f) * 100.0f), range);
                }
                break;
            // A factor of 0 has its own text; 0.75 uses the general one and reads as 25.
            case BuffKind::Knockback:
                if (m_chance >= 0.0f && m_chance < 1.0f)
                {
                    AppendLine(out, m_chance == 0.0f ? 9104853u : 9090439u,
                               Whole((1.0f - m_chance) * 100.0f));
                }
                break;
        }
    }

    // Counterpart of GetHelpText for values that make things worse. Kinds whose amount cannot
    // describe a loss have no case and fall through to the empty default.
    void GetDrawbackHelpText(std::u16string& out) const override
    {
        const uint32_t plus = m_range > 0.0f ? 1 : 0;
        const int32_t range = Whole(m_range);
        const bool selfOnly = m_excludeSelf && m_range <= 0.0f;
        switch (m_kind)
        {
            // A factor of 0.75 reads as a loss of 25. An amount of 0 is left out, since Install
            // refuses it as well.
            case BuffKind::Accuracy:
                if (m_amount > 0.0f && m_amount < 1.0f && !selfOnly)
                {
                    AppendLine(out, m_excludeSelf ? 9103875u : 9103873u + plus,
                               Whole((1.0f - m_amount) * 100.0f), range);
                }
                break;
            // Above 1 more damage is received: 1.5 reads as 50. The ids are laid out as in the
            // benefit text, two for each damage type, from another base.
            case BuffKind::DamageModifier:
                if (m_amount > 1.0f)
                {
                    AppendLine(out,
                               9104050u + 2u * static_cast<uint32_t>(m_damageType) +
                                   (m_range != 0.0f ? 1u : 0u),
                               Whole((m_amount - 1.0f) * 100.0f), range);
                }
                break;
            // Only an amount of exactly 0 counts as a drawback, matching the case in Install that
            // stops regeneration.
            case BuffKind::HealthRegen:
                if (m_amount == 0.0f && !selfOnly)
                {
                    AppendLine(out, m_excludeSelf ? 9103825u : 9103822u + plus, 0, range);
                }
                break;
            // A factor of 0.75 reads as 25, a positive number for the size of the loss.
            case BuffKind::SightRange:
                if (m_amount > 0.0f && m_amount < 1.0f)
                {
                    AppendLine(out, 9103662u + plus, Whole((1.0f - m_amount) * 100.0f), range);
                }
                break;
            case BuffKind::Speed:
                if (m_amount > 0.0f && m_amount < 1.0f)
                {
                    AppendLine(out, 9101877u + plus, Whole((m_amount - 1.0f) * 100.0f), range);
                }
                break;
            // Defence may be negative; the sign is dropped for the text, so -3 reads as 3.
            case BuffKind::ArmourDefence:
                if (m_amount < 0.0f)
                {
                    AppendLine(out, 9109976u + plus, Whole(-m_amount), range);
                }
                break;
            // A factor of 1.5 reads as 50 more.
            case BuffKind::Knockback:
                if (m_chance >= 1.0f)
                {
                    AppendLine(out, 9104854u, Whole((m_chance - 1.0f) * 100.0f));
                }
                break;
            default:
                break;
        }
    }

private:
    // The failed check's message, or null.
    const char* Check() const
    {
        // Leaving out the wearer makes sense only when a range brings in somebody else; accuracy
        // and health regeneration insist on that.
        const bool selfWithoutRange = m_excludeSelf && m_range <= 0.0f;
        switch (m_kind)
        {
            case BuffKind::Accuracy:
                if (m_amount <= 0.0f)
                {
                    return "AccuracyBuff: m_amount must be positive.";
                }
                return selfWithoutRange
                           ? "AccuracyBuff: if m_excludeSelf then range must be positive."
                           : nullptr;
            case BuffKind::DamageMelee:
                return m_amount <= 0.0f ? "DamageMeleeBuff: m_action must be positive." : nullptr;
            case BuffKind::DamageRanged:
                return m_amount <= 0.0f ? "DamageRangedBuff: m_action must be positive." : nullptr;
            // Zero is accepted here, unlike for the other damage kinds, because it is a meaningful
            // factor: no damage received.
            case BuffKind::DamageModifier:
                return m_amount < 0.0f ? "DamageModifierBuff: m_action must be positive." : nullptr;
            case BuffKind::CourageResistance:
                if (m_amount <= 0.0f)
                {
                    return "CourageDamageResistanceBuff: m_action must be positive.";
                }
                return m_amount > 100.0f
                           ? "CourageDamageResistanceBuff: m_action must be less than 100."
                           : nullptr;
            case BuffKind::EnergyRegen:
                return m_amount <= 0.0f ? "WargearBuffInstance: m_action must be positive."
                                        : nullptr;
            // Zero passes because it is the request to stop regeneration; only negative amounts
            // are refused.
            case BuffKind::HealthRegen:
                if (m_amount < 0.0f)
                {
                    return "HealthRegenerationBuff: m_action must be positive.";
                }
                return selfWithoutRange
                           ? "HealthRegenerationBuff: if m_excludeSelf then range must be positive."
                           : nullptr;
            case BuffKind::MaxEnergy:
                return m_amount <= 0.0f ? "MaxEnergyBuff: m_action must be positive." : nullptr;
            case BuffKind::MaxHealth:
                return m_amount <= 0.0f ? "MaxHealthBuff: m_action must be positive." : nullptr;
            case BuffKind::MeleeSkill:
                return m_amount <= 0.0f ? "MeleeSkillBuff: m_action must be positive." : nullptr;
            case BuffKind::SightRange:
                return m_amount <= 0.0f ? "SightRange: m_amount must be positive." : nullptr;
            case BuffKind::Speed:
                return m_amount <= 0.0f ? "SpeedBuff: m_amount must be positive." : nullptr;
            // Negative defence is a valid drawback, and knockback works from m_chance rather than
            // the amount, so neither kind has a condition.
            case BuffKind::ArmourDefence:
            case BuffKind::Knockback:
                return nullptr;
        }
        // Reached only by a value outside the enum's names; the cases above all return.
        return nullptr;
    }

    BuffKind m_kind;
    // Its meaning depends on m_kind: a factor, an increase over 1, a percentage, a flat addition
    // or a per-second rate.
    float m_amount = 0.0f;
    float m_range = 0.0f;
    // Read for every kind but used by knockback alone, as a factor on the chance.
    float m_chance = 0.0f;
    bool m_excludeSelf = false;
    bool m_preferSquads = false;
    // Index 2, any damage, which is also what the attribute's default text gives.
    int32_t m_damageType = 2;
    // Empty means allies of every race; a name narrows the target action's filter.
    std::string m_race;
};

// Resistance to one kind of weapon damage. It is separate from ModifierBuff because it installs a
// damage resistance action instead of modifiers, and its damage type is a property bag rather than
// a fixed choice.
class DamageResistanceBuff final : public WargearBuffInstance
{
public:
    explicit DamageResistanceBuff(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
        m_damageType = prop::GetPropertyBagGroup(attributes, "damage_type", BGT_WeaponDamage);
    }
    void Install(ActionList& list, const std::string& source) const override
    {
        // The amount must be above 0; a refused buff is reported under its source and adds
        // nothing.
        if (m_amount <= 0.0f)
        {
            Report(source, "DamageResistanceBuff: m_action must be positive.");
            return;
        }
        auto* resist = dynamic_cast<DamageResistanceAction*>(
            CreateAction(DamageResistanceAction::kTemplatePath));
        if (resist == nullptr)
        {
            Report(source, "Missing damage_resistance_action.");
            return;
        }
        resist->amount = m_amount;
        resist->damageType = m_damageType;
        resist->duration = 0;
        // With a range the same action is shared with allies through a target action that keeps
        // the wearer in and does not prefer squads.
        if (m_range <= 0.0f)
        {
            list.push_back(resist);
        }
        else if (ActionInfo* target = WrapInTargetAction(resist, m_range, false, false))
        {
            list.push_back(target);
        }
    }
    void GetHelpText(std::u16string& out) const override
    {
        // Needs the damage type for its display name, so without one no line is written. An amount
        // of 0.25 reads as 25.
        if (m_amount > 0.0f && m_damageType != nullptr)
        {
            AppendLine(out, m_range > 0.0f ? 9090944u : 9076115u, Whole(m_amount * 100.0f),
                       RequireWeaponDamageBag(*m_damageType)->uiName.GetText(), Whole(m_range));
        }
    }

private:
    float m_amount = 0.0f;
    float m_range = 0.0f;
    // Null when "damage_type" gives no group; Install passes it on as it is.
    const PropertyBagGroup* m_damageType = nullptr;
};

// Runs the sub-actions with the chance (a probability action).
void AppendChance(ActionList& list, float chance, ActionList subActions, const std::string& source)
{
    // The sub-actions are moved into the probability action. When that cannot be made, nothing is
    // added and they are not installed without their chance.
    if (ActionInfo* probability = MakeChance(chance, std::move(subActions), source))
    {
        list.push_back(probability);
    }
}

// Heals by a fixed amount with a given chance. Install nests the actions from the inside out: the
// heal, then a target action when there is a range, then the probability action around both.
class HealBuff final : public WargearBuffInstance
{
public:
    explicit HealBuff(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        prop::GetFloatWithDefault(attributes, "amount", 0.0f, m_amount);
        prop::GetFloatWithDefault(attributes, "range", 0.0f, m_range);
    }
    void Install(ActionList& list, const std::string& source) const override
    {
        // Both values default to 0, so leaving out either attribute is enough to have the buff
        // refused.
        if (m_amount <= 0.0f || m_chance <= 0.0f)
        {
            Report(source, "HealBuff: m_action and m_chance must be positive.");
            return;
        }
        auto* heal = dynamic_cast<HealAction*>(CreateAction(HealAction::kTemplatePath));
        if (heal == nullptr)
        {
            return;
        }
        heal->settings.type = HealSettings::HT_BoostFixed;
        heal->settings.amount = m_amount;
        heal->settings.onlyUnconscious = false;
        // The heal accepts any target itself; when there is a range, the allied filter sits in the
        // target action around it.
        heal->validation = CreateTargetValidation(TV_All);
        // Tracks the outermost action built so far, so the chance is put around the heal or around
        // its target action alike.
        ActionInfo* inner = heal;
        if (m_range > 0.0f)
        {
            inner = WrapInTargetAction(heal, m_range, false, false);
            if (inner == nullptr)
            {
                return;
            }
        }
        // The chance goes on the outside, so it decides about the whole area heal and not about
        // each ally in turn.
        AppendChance(list, m_chance, {inner}, source);
    }
    void GetHelpText(std::u16string& out) const override
    {
        if (m_amount > 0.0f)
        {
            // A chance of 0.25 reads as 25. The id moves from 9076163 to 9076164 when there is a
            // range.
            AppendLine(out, 9076163u + (m_range > 0.0f ? 1u : 0u), Whole(m_chance * 100.0f),
                       Whole(m_amount), Whole(m_range));
        }
    }

private:
    float m_chance = 0.0f;
    float m_amount = 0.0f;
    float m_range = 0.0f;
};

// Carries text only: it has no attributes and Install adds no action.
class NoLevelRequirementBuff final : public WargearBuffInstance
{
public:
    void Install(ActionList&, const std::string&) const override {}
    void GetHelpText(std::u16string& out) const override
    {
        AppendCappedText(out, Localizer::GetString(9110919).GetText(), kWargearMaxTextLength);
    }
};

// Puts a group of other buffs behind one shared chance. Install gathers their actions under a
// single probability action, and the text methods gather their lines under a single chance line.
class ChanceBuffs final : public WargearBuffInstance
{
public:
    explicit ChanceBuffs(AttributesInterface& attributes)
    {
        prop::GetFloatWithDefault(attributes, "chance", 0.0f, m_chance);
        LoadWargearBuffList(m_subBuffs, attributes, "sub_buffs");
    }
    void Install(ActionList& list, const std::string& source) const override
    {
        if (m_chance <= 0.0f)
        {
            Report(source, "ChanceBuffs: m_chance must be positive.");
            return;
        }
        // The sub-buffs install into a list of their own. Given the caller's list, they would take
        // effect without waiting for the chance.
        ActionList local;
        InstallWargearBuffs(m_subBuffs, local, source);
        AppendChance(list, m_chance, std::move(local), source);
    }
    void GetHelpText(std::u16string& out) const override
    {
        if (m_chance <= 0.0f)
        {
            return;
        }
        std::u16string positive;
        std::u16string negative;
        Collect(positive, negative);
        // With no benefit among the sub-buffs this method stays silent, and GetDrawbackHelpText
        // writes the chance line for the drawbacks instead.
        if (positive.empty())
        {
            return;
        }
        // A certain effect needs no chance line around it, so the collected text is added
        // directly, cut to the length limit.
        if (m_chance == 1.0f)
        {
            AppendCappedText(out, positive, kWargearMaxTextLength);
            return;
        }
        // Drawbacks are folded into the same chance line under a font colour of their own, because
        // they come with the benefits on the same roll.
        if (!negative.empty())
        {
            positive += u"\n<font color='#BA4030'>";
            positive += negative;
            positive += u" </font>";
        }
        AppendLine(out, 9090981u, Whole(m_chance * 100.0f), positive);
    }
    void GetDrawbackHelpText(std::u16string& out) const override
    {
        if (m_chance <= 0.0f)
        {
            return;
        }
        std::u16string positive;
        std::u16string negative;
        Collect(positive, negative);
        // Speaks only when the sub-buffs have drawbacks and no benefits, so a mixed group does not
        // get a second chance line.
        if (!positive.empty() || negative.empty())
        {
            return;
        }
        if (m_chance == 1.0f)
        {
            AppendCappedText(out, negative, kWargearMaxTextLength);
            return;
        }
        AppendLine(out, 9090981u, Whole(m_chance * 100.0f), negative);
    }

private:
    // Builds both texts on every call, as each of the two text methods must know whether the other
    // side is empty. The same localized prefix is passed for both.
    void Collect(std::u16string& positive, std::u16string& negative) const
    {
        const std::u16string prefix = Localizer::GetString(9110128).GetText();
        CollectBuffHelpTexts(positive, m_subBuffs, prefix);
        CollectBuffDrawbackHelpTexts(negative, m_subBuffs, prefix);
    }

    float m_chance = 0.0f;
    WargearBuffList m_subBuffs;
};

// Creators are plain functions that receive nothing but the attributes, so the kind is fixed as a
// template argument, giving one function for each kind.
template <BuffKind Kind>
std::unique_ptr<WargearBuffInstance> MakeModifierBuff(AttributesInterface& attributes)
{
    return std::make_unique<ModifierBuff>(Kind, attributes);
}

// For buff classes that load themselves from the attributes in their constructor.
template <class Buff>
std::unique_ptr<WargearBuffInstance> MakeBuff(AttributesInterface& attributes)
{
    return std::make_unique<Buff>(attributes);
}

// This buff reads no attributes and has no constructor taking them, so MakeBuff cannot build it.
std::unique_ptr<WargearBuffInstance> MakeNoLevelRequirementBuff(AttributesInterface&)
{
    return std::make_unique<NoLevelRequirementBuff>();
}
}  // namespace

// Registers the creators by template path. A new ModifierBuff kind needs a row here besides its
// cases in the class; a buff with its own class needs a constructor taking the attributes, or a
// creator function like the one above.
void RegisterWargearBuffCreators()
{
    static const std::pair<const char*, WargearBuffCreator> kCreators[] = {
        {"buffs\\equip\\accuracy", &MakeModifierBuff<BuffKind::Accuracy>},
        {"buffs\\equip\\damage_melee", &MakeModifierBuff<BuffKind::DamageMelee>},
        {"buffs\\equip\\damage_ranged", &MakeModifierBuff<BuffKind::DamageRanged>},
        {"buffs\\equip\\damage_resist", &MakeBuff<DamageResistanceBuff>},
        {"buffs\\equip\\damage_modifier_generic", &MakeModifierBuff<BuffKind::DamageModifier>},
        {"buffs\\equip\\courage_damage_resist", &MakeModifierBuff<BuffKind::CourageResistance>},
        {"buffs\\equip\\energy_regen", &MakeModifierBuff<BuffKind::EnergyRegen>},
        {"buffs\\equip\\health_regen", &MakeModifierBuff<BuffKind::HealthRegen>},
        {"buffs\\equip\\max_energy", &MakeModifierBuff<BuffKind::MaxEnergy>},
        {"buffs\\equip\\max_health", &MakeModifierBuff<BuffKind::MaxHealth>},
        {"buffs\\equip\\melee_skill", &MakeModifierBuff<BuffKind::MeleeSkill>},
        {"buffs\\equip\\knockback_chance", &MakeModifierBuff<BuffKind::Knockback>},
        {"buffs\\equip\\sight_range", &MakeModifierBuff<BuffKind::SightRange>},
        {"buffs\\equip\\speed", &MakeModifierBuff<BuffKind::Speed>},
        {"buffs\\equip\\armor_defence", &MakeModifierBuff<BuffKind::ArmourDefence>},
        {"buffs\\equip\\chance_buffs", &MakeBuff<ChanceBuffs>},
        {"buffs\\equip\\no_level_requirement", &MakeNoLevelRequirementBuff},
        {"buffs\\take_hit\\heal", &MakeBuff<HealBuff>},
    };
    for (const auto& [path, creator] : kCreators)
    {
        RegisterWargearBuffCreator(path, creator);
    }
}

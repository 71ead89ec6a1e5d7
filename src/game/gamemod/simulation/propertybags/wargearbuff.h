#pragma once

// The equip buffs of a wargear blueprint: small typed effects ("buffs\equip\damage_ranged" with
// an amount and a range, "buffs\take_hit\heal" with a chance...) listed under
// "on_equip_buffs", "on_take_hit_range_buffs" and "on_take_hit_melee_buffs". Each buff
// compiles itself once, while its blueprint loads, into ordinary actions appended to the
// wargear's lists (apply-modifiers actions, target actions, damage resistance, heal and
// probability actions); afterwards it only writes the help lines the front end shows.
//
//   on_equip_buffs = {
//       <buffs\equip\damage_ranged> { amount = 0.25, range = 0 },
//       <buffs\equip\chance_buffs> { chance = 0.5,
//                                    sub_buffs = { <buffs\equip\max_health> { amount = 20 } } },
//   }
//
// A buff that fails its check reports it and installs nothing; an unknown template is skipped.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AttributesInterface;

class WargearBuffInstance
{
public:
    virtual ~WargearBuffInstance() = default;

    // Creates the buff's actions and appends them to the list; `source` names the blueprint in
    // messages.
    virtual void Install(ActionList& list, const std::string& source) const = 0;
    // Appends the positive help line (or nothing) / the drawback line (or nothing).
    virtual void GetHelpText(std::u16string& out) const = 0;
    virtual void GetDrawbackHelpText(std::u16string&) const {}
};

// A buff of a weapon's "on_hit_buffs": its actions run against the hit target (on-hit) or
// against the wielder (on-hit self).
//
//   on_hit_buffs = { <buffs\on_hit\extra_damage> { chance = 0.25, amount = 50, duration = 2 } },
class WeaponBuffInstance : public WargearBuffInstance
{
public:
    virtual void InstallOnHit(ActionList& onHit, ActionList& onHitSelf,
                              const std::string& source) const = 0;
    // A list of one kind runs only the on-hit actions: those for the wielder are reported and
    // left out.
    void Install(ActionList& list, const std::string& source) const final;
};

using WargearBuffList = std::vector<std::unique_ptr<WargearBuffInstance>>;
// Reads a buff from its list child.
using WargearBuffCreator = std::unique_ptr<WargearBuffInstance> (*)(AttributesInterface&);

// The creators of the two buff families, each by template path (compared ignoring case): the
// wargear's equip and take-hit buffs, and the weapons' on-hit buffs. A list reads only the
// templates of its own family; the first registration of a path stays. The action layer
// registers the buffs it can build (RegisterWargearBuffCreators, RegisterWeaponBuffCreators).
void RegisterWargearBuffCreator(std::string_view templatePath, WargearBuffCreator creator);
void RegisterWeaponBuffCreator(std::string_view templatePath, WargearBuffCreator creator);
// Forgets the creators of both families.
void ClearWargearBuffCreators();

// The template reference of the current table ("$ref"), empty when it has none.
std::string ReadTemplateName(const AttributesInterface& attributes);

// The buff of a template path of the family read from the current table; null for a template
// the family does not know.
std::unique_ptr<WargearBuffInstance> CreateWargearBuff(std::string_view templatePath,
                                                       AttributesInterface& attributes);
std::unique_ptr<WargearBuffInstance> CreateWeaponBuff(std::string_view templatePath,
                                                      AttributesInterface& attributes);
// Empties the list, then reads every child of the table `table` (when present) in order, each
// a wargear buff; children of unknown templates are skipped.
void LoadWargearBuffList(WargearBuffList& buffs, AttributesInterface& attributes,
                         std::string_view table);
// The same for the on-hit buffs of a weapon, from the table "on_hit_buffs".
void LoadWeaponBuffList(WargearBuffList& buffs, AttributesInterface& attributes);
// Installs every buff into the list in order.
void InstallWargearBuffs(const WargearBuffList& buffs, ActionList& list, const std::string& source);
// Installs every buff in order: a weapon buff into both lists, any other into the on-hit list.
void InstallWeaponBuffList(const WargearBuffList& buffs, ActionList& onHit, ActionList& onHitSelf,
                           const std::string& source);
// Appends each buff's help line (respectively drawback line) after `prefix`, one line each,
// separated by line breaks; buffs without a line and null entries add nothing, and the text
// stays within the wargear text limit.
void CollectBuffHelpTexts(std::u16string& out, const WargearBuffList& buffs,
                          std::u16string_view prefix);
void CollectBuffDrawbackHelpTexts(std::u16string& out, const WargearBuffList& buffs,
                                  std::u16string_view prefix);

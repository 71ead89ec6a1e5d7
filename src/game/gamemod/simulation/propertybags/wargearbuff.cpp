/*
 * Keeps two registries of buff creators, one per family, keyed by lower-case template path, and
 * uses them to turn the children of an attribute table into buff objects. Creators have to be
 * registered before a list is loaded, because a child whose template is not found is left out of
 * the list. A loaded list is then installed, which appends its actions to the action lists passed
 * in, and is asked for help or drawback lines, which are joined into one capped text.
 */
#include "game/gamemod/simulation/propertybags/wargearbuff.h"

#include <map>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
enum BuffFamily
{
    BF_Wargear,
    BF_Weapon,
    // Sizes the registry array in Creators, so a new family has to be added above it.
    BF_Count,
};

// The maps are a function-local static, built on the first call, so a registration made during
// static initialisation already finds them.
std::map<std::string, WargearBuffCreator>& Creators(BuffFamily family)
{
    static std::map<std::string, WargearBuffCreator> creators[BF_Count];
    return creators[family];
}

// The path is lowered here just as it is on registration, so the case used in a blueprint does not
// matter. The creator reads its fields from whatever table is current, so the caller must have
// entered the buff's child first.
std::unique_ptr<WargearBuffInstance> CreateBuff(BuffFamily family, std::string_view templatePath,
                                                AttributesInterface& attributes)
{
    const auto& creators = Creators(family);
    auto at = creators.find(base::ToLowerAscii(templatePath));
    return at != creators.end() ? at->second(attributes) : nullptr;
}

void LoadBuffList(BuffFamily family, WargearBuffList& buffs, AttributesInterface& attributes,
                  std::string_view table)
{
    buffs.clear();
    if (!attributes.HasTable(table))
    {
        return;
    }
    // Each EnterTable or EnterChild is paired with one LeaveTable, also for a skipped child; a
    // missing one would leave the caller reading from the wrong table.
    attributes.EnterTable(table);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        // Null comes back for an unknown template and also when a creator itself returns null, so
        // lists built here hold no null entries.
        if (std::unique_ptr<WargearBuffInstance> buff =
                CreateBuff(family, ReadTemplateName(attributes), attributes))
        {
            buffs.push_back(std::move(buff));
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}
}  // namespace

void RegisterWargearBuffCreator(std::string_view templatePath, WargearBuffCreator creator)
{
    // With emplace a second registration of the same path changes nothing; assigning through the
    // index operator would replace the first creator.
    Creators(BF_Wargear).emplace(base::ToLowerAscii(templatePath), creator);
}

void RegisterWeaponBuffCreator(std::string_view templatePath, WargearBuffCreator creator)
{
    Creators(BF_Weapon).emplace(base::ToLowerAscii(templatePath), creator);
}

void ClearWargearBuffCreators()
{
    Creators(BF_Wargear).clear();
    Creators(BF_Weapon).clear();
}

std::string ReadTemplateName(const AttributesInterface& attributes)
{
    std::string name;
    attributes.GetString(AttributesInterface::GetReferenceAttributeName(), name, 1023);
    return name;
}

std::unique_ptr<WargearBuffInstance> CreateWargearBuff(std::string_view templatePath,
                                                       AttributesInterface& attributes)
{
    return CreateBuff(BF_Wargear, templatePath, attributes);
}

std::unique_ptr<WargearBuffInstance> CreateWeaponBuff(std::string_view templatePath,
                                                      AttributesInterface& attributes)
{
    return CreateBuff(BF_Weapon, templatePath, attributes);
}

void LoadWargearBuffList(WargearBuffList& buffs, AttributesInterface& attributes,
                         std::string_view table)
{
    LoadBuffList(BF_Wargear, buffs, attributes, table);
}

void LoadWeaponBuffList(WargearBuffList& buffs, AttributesInterface& attributes)
{
    LoadBuffList(BF_Weapon, buffs, attributes, "on_hit_buffs");
}

void WeaponBuffInstance::Install(ActionList& list, const std::string& source) const
{
    // Collects the wielder's actions only to see whether there were any: the list is discarded on
    // return, and one error is logged however many it held.
    ActionList onHitSelf;
    InstallOnHit(list, onHitSelf, source);
    if (!onHitSelf.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(), "%s",
                              "An on-hit buff for the wielder cannot run in this list.");
    }
}

void InstallWeaponBuffList(const WargearBuffList& buffs, ActionList& onHit, ActionList& onHitSelf,
                           const std::string& source)
{
    for (const std::unique_ptr<WargearBuffInstance>& buff : buffs)
    {
        // The cast of a null entry gives null as well, so the branch below needs its own null test
        // before it calls Install.
        if (const auto* weaponBuff = dynamic_cast<const WeaponBuffInstance*>(buff.get()))
        {
            weaponBuff->InstallOnHit(onHit, onHitSelf, source);
        }
        else if (buff != nullptr)
        {
            buff->Install(onHit, source);
        }
    }
}

void InstallWargearBuffs(const WargearBuffList& buffs, ActionList& list, const std::string& source)
{
    for (const std::unique_ptr<WargearBuffInstance>& buff : buffs)
    {
        if (buff != nullptr)
        {
            buff->Install(list, source);
        }
    }
}

namespace
{
// Shared by the help and drawback collectors, with the flag choosing which line is asked for. With
// the prefix "- " and buffs that give "A", nothing and "B", the result is "- A", a line break,
// then "- B".
void CollectBuffTexts(std::u16string& out, const WargearBuffList& buffs, std::u16string_view prefix,
                      bool drawbacks)
{
    for (const std::unique_ptr<WargearBuffInstance>& buff : buffs)
    {
        if (buff == nullptr)
        {
            continue;
        }
        // Starts empty for every buff, so the test below sees this buff's text alone and no prefix
        // is written for a silent one.
        std::u16string line;
        if (drawbacks)
        {
            buff->GetDrawbackHelpText(line);
        }
        else
        {
            buff->GetHelpText(line);
        }
        if (line.empty())
        {
            continue;
        }
        // Text the caller already had in `out` counts too: the first line added then also starts
        // after a line break.
        if (!out.empty())
        {
            AppendCappedText(out, u"\n", kWargearMaxTextLength);
        }
        AppendCappedText(out, prefix, kWargearMaxTextLength);
        AppendCappedText(out, line, kWargearMaxTextLength);
    }
}
}  // namespace

void CollectBuffHelpTexts(std::u16string& out, const WargearBuffList& buffs,
                          std::u16string_view prefix)
{
    CollectBuffTexts(out, buffs, prefix, false);
}

void CollectBuffDrawbackHelpTexts(std::u16string& out, const WargearBuffList& buffs,
                                  std::u16string_view prefix)
{
    CollectBuffTexts(out, buffs, prefix, true);
}

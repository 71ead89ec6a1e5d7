#include "game/gamemod/simulation/propertybags/wargearbuff.h"

#include <map>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
std::map<std::string, WargearBuffCreator>& Creators()
{
    static std::map<std::string, WargearBuffCreator> creators;
    return creators;
}
}  // namespace

void RegisterWargearBuffCreator(std::string_view templatePath, WargearBuffCreator creator)
{
    Creators().emplace(base::ToLowerAscii(templatePath), creator);
}

void ClearWargearBuffCreators()
{
    Creators().clear();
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
    const auto& creators = Creators();
    auto at = creators.find(base::ToLowerAscii(templatePath));
    return at != creators.end() ? at->second(attributes) : nullptr;
}

void LoadWargearBuffList(WargearBuffList& buffs, AttributesInterface& attributes,
                         std::string_view table)
{
    buffs.clear();
    if (!attributes.HasTable(table))
    {
        return;
    }
    attributes.EnterTable(table);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        if (std::unique_ptr<WargearBuffInstance> buff =
                CreateWargearBuff(ReadTemplateName(attributes), attributes))
        {
            buffs.push_back(std::move(buff));
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

void WeaponBuffInstance::Install(ActionList& list, const std::string& source) const
{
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

void CollectWargearBuffHelpTexts(const WargearBuffList& buffs, std::u16string& out, bool drawbacks,
                                 std::u16string_view prefix)
{
    for (const std::unique_ptr<WargearBuffInstance>& buff : buffs)
    {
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
        if (!out.empty())
        {
            AppendCappedText(out, u"\n", kWargearMaxTextLength);
        }
        AppendCappedText(out, prefix, kWargearMaxTextLength);
        AppendCappedText(out, line, kWargearMaxTextLength);
    }
}

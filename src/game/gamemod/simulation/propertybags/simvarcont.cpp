#include "game/gamemod/simulation/propertybags/simvarcont.h"

#include <charconv>
#include <string_view>

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
std::string_view VariableName(uint32_t key)
{
    const FamilyManager* families = FamilyManager::Instance();
    if (families == nullptr || key >= families->GetTypeCount(FamilyManager::kSimVariable))
    {
        return "undefined_family_id";  // also the key -1
    }
    return families->GetFamily(FamilyManager::kSimVariable).typeNames[key];
}
}  // namespace

void SimVarCont::AddToSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_values = keyedCRCEntry::s_dictionary.GetKey("SimVarCont");
    static const Dictionary::Key s_targets =
        keyedCRCEntry::s_dictionary.GetKey("SimVarContTargets");
    static const Dictionary::Key s_key = keyedCRCEntry::s_dictionary.GetKey("key");
    static const Dictionary::Key s_val = keyedCRCEntry::s_dictionary.GetKey("val");

    PushCRCSection(block, s_values);
    for (const auto& [key, value] : values)
    {
        AddCRCValue(block, s_key, key);
        AddCRCValue(block, s_val, value);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_targets);
    for (const auto& [key, target] : targets)
    {
        AddCRCValue(block, s_key, key);
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
}

void SimVarCont::AppendDebugString(std::string& text) const
{
    text += "SimVarCont:\n";
    for (const auto& [key, value] : values)
    {
        // Six decimals whatever the process locale says.
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::fixed, 6);
        text += '\t';
        text += VariableName(key);
        text += " : ";
        text.append(buffer, written.ec == std::errc() ? written.ptr : buffer);
        text += '\n';
    }
    for (const auto& [key, target] : targets)
    {
        text += '\t';
        text += VariableName(key);
        text += " : ";
        text += target.GetDebugString();
    }
}

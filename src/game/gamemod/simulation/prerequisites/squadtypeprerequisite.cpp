/*
 * Checks whether a squad blueprint's loadout type is in a list of type indices read from
 * attributes. The constructor turns the names into indices through the squad type family and then
 * builds the failure text from them, so the list has to be complete before the text is made. The
 * record check and the owner check differ in where the blueprint comes from and both end in
 * IsListed. BuildTypeText serves the stored text as well as the restricted one.
 */
#include "game/gamemod/simulation/prerequisites/squadtypeprerequisite.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/squadinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"

namespace
{
constexpr size_t kMaxNameLength = 255;
constexpr uint32_t kRecordTextID = 9105436;
constexpr uint32_t kSeparatorTextID = 38071;
}  // namespace

SquadTypePrerequisite::SquadTypePrerequisite(AttributesInterface& attributes)
{
    const FamilyManager* families = FamilyManager::Instance();
    // The count is compared with the family's index before GetFamily is called; without the
    // family, every name below resolves to -1.
    const bool haveFamily =
        families != nullptr &&
        families->GetFamilyCount() > static_cast<size_t>(FamilyManager::kSquadType);
    attributes.EnterTable("type_list");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        const int32_t type =
            haveFamily ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kSquadType), name)
                       : -1;
        // FindFamilyTypeIndex's negative result is reported here and then clamped: -1 is stored as
        // 0. Thus m_types holds no negative value, and a bad name still takes up an entry.
        if (type < 0)
        {
            prop::Warning(attributes, "Invalid squad_type, default to 0.");
        }
        m_types.push_back(std::max(type, 0));
    }
    attributes.LeaveTable();
    // Has to follow the loop, since it reads m_types. The text is not rebuilt later, so it stays
    // empty if the squad tuning is not available at this point.
    m_text = BuildTypeText(nullptr);
}

// A null shown means no filter, while a pointer to an empty span filters out every type and gives
// an empty text.
LocString SquadTypePrerequisite::BuildTypeText(const std::span<const int32_t>* shown) const
{
    const PropertyBagGroup* tuning = GetTuningGroup();
    const ModTuning::SquadInfo* names =
        tuning != nullptr ? Query<ModTuning::SquadInfo>(*tuning) : nullptr;
    if (names == nullptr)
    {
        return {};
    }
    std::u16string text;
    bool first = true;
    for (int32_t type : m_types)
    {
        if (shown != nullptr && std::find(shown->begin(), shown->end(), type) == shown->end())
        {
            continue;
        }
        // The separator goes before each name but the first one kept, so three kept types give two
        // separators, and types skipped by the filter leave none behind.
        if (!first)
        {
            text += Localizer::GetString(kSeparatorTextID).GetText();
            text += u' ';
        }
        first = false;
        // The cast cannot wrap because the constructor stores no negative type; the comparison
        // keeps the index within the tuning's names.
        if (static_cast<size_t>(type) < names->GetSquadTypeCount())
        {
            text += names->GetSquadTypeName(static_cast<size_t>(type)).GetText();
        }
    }
    return LocString(text);
}

void SquadTypePrerequisite::GetRestrictedTypeText(LocString& out,
                                                  std::span<const int32_t> shown) const
{
    out = BuildTypeText(&shown);
}

bool SquadTypePrerequisite::IsListed(const PropertyBagGroup* squadBlueprint) const
{
    const SquadLoadoutExtInfo* loadout =
        squadBlueprint != nullptr ? Query<SquadLoadoutExtInfo>(*squadBlueprint) : nullptr;
    // A blueprint without a loadout, or an empty type list, gives false.
    return loadout != nullptr &&
           std::find(m_types.begin(), m_types.end(), loadout->squadType) != m_types.end();
}

bool SquadTypePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                                                std::vector<LocString>* texts) const
{
    const bool listed = IsListed(record.baseSquad);
    if (!listed && texts != nullptr)
    {
        texts->push_back(Localizer::GetString(kRecordTextID));
    }
    return listed;
}

bool SquadTypePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                               const PropertyBagGroup*, int32_t,
                                               PrerequisiteCaller) const
{
    // The type is read from the owner's actual squad; the blueprint argument is ignored. An owner
    // without a squad fails.
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    return squad != nullptr && IsListed(squad->GetBlueprint());
}

void SquadTypePrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = m_text;
}

/*
 * Loads the retreat actions and the unit types a squad may retreat to, then answers questions
 * about them during a match. Load turns unit type names into family indices, so IsRetreatUnitType
 * compares numbers only. Each kind of action has a campaign list and a "_pvp" list, and the
 * getters choose between them by game type.
 */
#include "game/gamemod/simulation/propertybags/moraleinfo.h"

#include <algorithm>
#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace ModTuning
{
const PropertyBagKey MoraleInfo::kKey{"morale"};

namespace
{
constexpr size_t kMaxUnitTypeTextLength = 255;
}  // namespace

void MoraleInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& unitClasses =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeUnitClass) : kNoFamily;
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionListInTable(toggledRetreatActions, attributes, registry,
                          "on_toggled_retreat_actions");
    LoadActionListInTable(toggledRetreatActionsPvp, attributes, registry,
                          "on_toggled_retreat_actions_pvp");
    LoadActionListInTable(movingRetreatActions, attributes, registry, "on_moving_retreat_actions");
    LoadActionListInTable(movingRetreatActionsPvp, attributes, registry,
                          "on_moving_retreat_actions_pvp");

    // Entries are appended below, so without this a second Load would add to the first.
    retreatTo.clear();
    attributes.EnterTable("retreat_to");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxUnitTypeTextLength, name);
        const int32_t index = FindFamilyTypeIndex(unitClasses, name);
        // A negative index means the family lacks the name. It is skipped without a message, so
        // three names with one unknown give two entries.
        if (index >= 0)
        {
            retreatTo.push_back(index);
        }
    }
    attributes.LeaveTable();
}

void MoraleInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Pointers, so that the members themselves are checked and not copies of them.
    for (ActionList* list : {&toggledRetreatActions, &toggledRetreatActionsPvp,
                             &movingRetreatActions, &movingRetreatActionsPvp})
    {
        ValidateActionList(registry, group, *list);
    }
}

const ActionList& MoraleInfo::GetToggledRetreatActions(uint32_t gameType) const
{
    // kCampaignGameTypes is 0xA, the bits 2 and 8. A gameType of 2 or 8 gets the campaign list; 1,
    // 4 or 0 gets the "_pvp" list.
    return (gameType & kCampaignGameTypes) != 0 ? toggledRetreatActions : toggledRetreatActionsPvp;
}

const ActionList& MoraleInfo::GetMovingRetreatActions(uint32_t gameType) const
{
    return (gameType & kCampaignGameTypes) != 0 ? movingRetreatActions : movingRetreatActionsPvp;
}

bool MoraleInfo::IsRetreatUnitType(const PropertyBagVector<int32_t>& unitTypes) const
{
    // One shared index is enough: types {3, 7} against a retreatTo of {7, 9} give true. If either
    // list is empty the answer is false.
    return std::any_of(
        unitTypes.begin(), unitTypes.end(),
        [this](int32_t type)
        { return std::find(retreatTo.begin(), retreatTo.end(), type) != retreatTo.end(); });
}
}  // namespace ModTuning

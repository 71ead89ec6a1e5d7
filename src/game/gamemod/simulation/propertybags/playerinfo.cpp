#include "game/gamemod/simulation/propertybags/playerinfo.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace ModTuning
{
const PropertyBagKey PlayerInfo::kKey{"player"};

namespace
{
constexpr size_t kMaxNameLength = 255;

// A key left out of a present table reads as the maximum; that is kept, and pointed out.
void ReadStartingResources(AttributesInterface& attributes, const char* table, ResourceAmount& out)
{
    static constexpr const char* kKeys[] = {"requisition", "power", "popcap", "grakka"};
    const float most = PlayerInfo::kMaxStartingResource;
    // This block only warns and stores nothing. A missing table is skipped without a warning, and
    // the table is left again because the read below takes its name and starts from the parent.
    if (attributes.HasTable(table))
    {
        attributes.EnterTable(table);
        for (const char* key : kKeys)
        {
            if (!attributes.HasValue(key))
            {
                prop::WarningText(attributes, key, "missing: it reads as 100000");
            }
        }
        attributes.LeaveTable();
    }
    // The empty amount is the lower limit and the second one the upper. A table holding just
    // requisition = 400 gives 400 and three times 100000, after three warnings.
    ReadResourceAmountRanged(attributes, ResourceAmount{}, table,
                             ResourceAmount{most, most, most, most}, out);
}
}  // namespace

void PlayerInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadStartingResources(attributes, "starting_res_normal", startingResourcesNormal);
    ReadStartingResources(attributes, "starting_res_quickstart", startingResourcesQuickStart);
    prop::GetFloatWithDefault(attributes, "donation_penalty_percentage", 0.0f, 1.0f, 0.0f,
                              donationPenalty);
    ReadUIInfoTexts(uiInfoTeam1, attributes, "ui_info_team_1");
    ReadUIInfoTexts(uiInfoTeam2, attributes, "ui_info_team_2");
    std::string replacement;
    prop::GetStringWithDefault(attributes, "empty_player_replacement_object", "", kMaxNameLength,
                               replacement);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // The bag keeps a plain pointer to the manager's blueprint and doesn't own it; readers must
    // expect null.
    emptyPlayerReplacementObject =
        manager != nullptr && !replacement.empty() ? manager->GetGroup(replacement) : nullptr;
}
}  // namespace ModTuning

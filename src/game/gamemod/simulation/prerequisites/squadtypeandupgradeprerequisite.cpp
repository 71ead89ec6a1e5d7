/*
 * Joins a squad-type requirement and an upgrade requirement into one that passes when both pass.
 * Load builds the two parts through CreateNestedPrerequisite and stores null for a part that is
 * missing or of another kind. Both check methods test for that null before they delegate, so a
 * half-loaded object can still be called. The failure text comes from the squad type part alone.
 */
#include "game/gamemod/simulation/prerequisites/squadtypeandupgradeprerequisite.h"

#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

namespace
{
constexpr uint32_t kSquadTypeTextID = 9105584;

// The part read from the table `name`, when it is of the kind asked for.
std::shared_ptr<const Prerequisite> LoadPart(AttributesInterface& attributes, std::string_view name,
                                             uint32_t kind)
{
    // A part of the wrong kind is treated like one that did not load: an upgrade requirement
    // placed in "squad_type" gives null here.
    std::shared_ptr<Prerequisite> part = CreateNestedPrerequisite(name, attributes);
    return part != nullptr && part->GetKindBit() == kind ? part : nullptr;
}
}  // namespace

std::shared_ptr<SquadTypeAndUpgradePrerequisite> SquadTypeAndUpgradePrerequisite::Load(
    AttributesInterface& attributes)
{
    auto requirement = std::make_shared<SquadTypeAndUpgradePrerequisite>();
    requirement->squadType = LoadPart(attributes, "squad_type", PK_SquadType);
    requirement->squadUpgrade = LoadPart(attributes, "squad_upgrade", PK_Upgrade);
    // The object is returned even after this error, with the null part left in place, so callers
    // get a requirement that fails instead of no requirement.
    if (requirement->squadType == nullptr || requirement->squadUpgrade == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Error with requirements. Either the required squad or required "
                              "upgrade couldn't be loaded");
    }
    return requirement;
}

bool SquadTypeAndUpgradePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record,
                                                          int32_t reasonFilter,
                                                          std::vector<LocString>* texts) const
{
    // The && order matters: when the squad type fails, the upgrade is not evaluated and adds
    // nothing to texts.
    return squadType != nullptr && squadUpgrade != nullptr &&
           squadType->IsSatisfiedByRecord(record, reasonFilter, texts) &&
           squadUpgrade->IsSatisfiedByRecord(record, reasonFilter, texts);
}

bool SquadTypeAndUpgradePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                         const PropertyBagGroup* blueprint,
                                                         int32_t reasonFilter,
                                                         PrerequisiteCaller caller) const
{
    return squadType != nullptr && squadUpgrade != nullptr &&
           squadType->IsSatisfiedByOwner(owner, blueprint, reasonFilter, caller) &&
           squadUpgrade->IsSatisfiedByOwner(owner, blueprint, reasonFilter, caller);
}

void SquadTypeAndUpgradePrerequisite::GetFailureText(LocString& out,
                                                     const ConstOwnerPointer& owner) const
{
    // Cleared first so that both ways of having no text, a null part and an empty requirement
    // text, leave out empty and not with the caller's old content.
    out.Clear();
    if (squadType == nullptr)
    {
        return;
    }
    LocString text;
    GetRequirementText(text, *squadType, owner);
    if (!text.IsEmpty())
    {
        Localizer::FormatText(out, kSquadTypeTextID, text);
    }
}

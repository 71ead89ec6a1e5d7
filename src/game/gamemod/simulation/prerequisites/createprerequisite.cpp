/*
 * Turns entries of an attribute table into requirement objects. CreateRequirement and
 * CreateNestedPrerequisite step into a table, build the requirement described there and step out
 * again. The build picks a class from the entry's contents and template name, then sets the reason
 * mask and the UI name that all kinds share. Loading one requirement may load others inside it, so
 * a counter per thread bounds the depth. Callers must expect null, which stands for an entry that
 * asks for nothing or is nested too deep.
 */
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/achievementprerequisite.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/converttargetprerequisite.h"
#include "game/gamemod/simulation/prerequisites/elementprerequisite.h"
#include "game/gamemod/simulation/prerequisites/energyprerequisite.h"
#include "game/gamemod/simulation/prerequisites/executertypeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/healthprerequisite.h"
#include "game/gamemod/simulation/prerequisites/heavyweaponprerequisite.h"
#include "game/gamemod/simulation/prerequisites/incombatprerequisite.h"
#include "game/gamemod/simulation/prerequisites/incoverprerequisite.h"
#include "game/gamemod/simulation/prerequisites/instateprerequisite.h"
#include "game/gamemod/simulation/prerequisites/isinfiltratedprerequisite.h"
#include "game/gamemod/simulation/prerequisites/isweaponsetupprerequisite.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/prerequisites/localentityprerequisite.h"
#include "game/gamemod/simulation/prerequisites/modifierenabledprerequisite.h"
#include "game/gamemod/simulation/prerequisites/notinbuildingprerequisite.h"
#include "game/gamemod/simulation/prerequisites/notinceasefireprerequisite.h"
#include "game/gamemod/simulation/prerequisites/notinknockbackprerequisite.h"
#include "game/gamemod/simulation/prerequisites/numberofsquadmemberprerequisite.h"
#include "game/gamemod/simulation/prerequisites/playerherolevelprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/raceprerequisite.h"
#include "game/gamemod/simulation/prerequisites/randomprerequisite.h"
#include "game/gamemod/simulation/prerequisites/ratioprerequisite.h"
#include "game/gamemod/simulation/prerequisites/simvarprerequisite.h"
#include "game/gamemod/simulation/prerequisites/slotitemprerequisite.h"
#include "game/gamemod/simulation/prerequisites/squadtypeandupgradeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/squadtypeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/unaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/unitnearbyprerequisite.h"
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/wargeartagprerequisite.h"
#include "game/gamemod/simulation/prerequisites/weaponprerequisite.h"

namespace
{
constexpr size_t kMaxTemplateLength = 256;
constexpr size_t kMaxReasonLength = 256;
constexpr const char* kRequiredNone = "requirements\\required_none";

// How deep requirements are nested inside one another on this thread while they load.
thread_local uint32_t t_nesting = 0;

// Holds one level for as long as it lives, so every way out of a creation, an exception included,
// gives the level back. Copying is deleted because a copy would lower the counter without having
// raised it.
class NestingLevel
{
public:
    NestingLevel() { ++t_nesting; }
    ~NestingLevel() { --t_nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// Never met, of no kind: what an entry naming an unknown template becomes.
class UnknownTemplatePrerequisite final : public Prerequisite
{
public:
    bool IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                             std::vector<LocString>*) const override
    {
        return false;
    }
    bool IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*, int32_t,
                            PrerequisiteCaller) const override
    {
        return false;
    }
    uint32_t GetKindBit() const override { return PK_None; }
    void GetFailureText(LocString& out, const ConstOwnerPointer&) const override { out.Clear(); }
};

// The scope of a sim-var template: own, entity, squad, player, entity with the player's id.
SimVarPrerequisite::Scope SimVarScope(const std::string& templateName)
{
    // The order must match the values of SimVarPrerequisite::Scope, because the index of the match
    // is cast to that enum: the squad template at index 2 becomes the scope with value 2.
    // Reordering only one of the two would mix up the scopes.
    constexpr std::array<const char*, 5> kTemplates{
        "requirements\\required_sim_var", "requirements\\required_entity_sim_var",
        "requirements\\required_squad_sim_var", "requirements\\required_player_sim_var",
        "requirements\\required_entity_sim_var_is_player_id"};
    for (size_t i = 0; i < kTemplates.size(); ++i)
    {
        if (ast::StringEqualNoCase(templateName.c_str(), kTemplates[i]))
        {
            return static_cast<SimVarPrerequisite::Scope>(i);
        }
    }
    // A name that is not in the list counts as the own scope and gives no warning.
    return SimVarPrerequisite::kOwn;
}

std::shared_ptr<Prerequisite> CreateOfKind(const std::string& templateName,
                                           AttributesInterface& attributes)
{
    // Tested before the template name is looked at: an entry that IsRatioEntry accepts becomes a
    // ratio whatever its template says. Moving this below the lookup would let the name decide
    // first.
    if (RatioPrerequisite::IsRatioEntry(attributes))
    {
        return std::make_shared<RatioPrerequisite>(attributes);
    }
    // A null result passes the entry on to the lookup by name.
    if (auto upgrade = UpgradePrerequisite::Load(templateName, attributes))
    {
        return upgrade;
    }
    const PrerequisiteKindEntry* kind = FindPrerequisiteKind(templateName);
    if (kind == nullptr)
    {
        return nullptr;
    }
    // A kind that the lookup finds but no case handles returns null, just as an unknown name does,
    // and the caller then reports an unknown template. A new kind therefore needs a case here
    // besides its entry in the lookup.
    switch (kind->kind)
    {
        case PK_BinaryExpr:
            return BinaryExprPrerequisite::Load(attributes);
        case PK_UnaryExpr:
            return UnaryExprPrerequisite::Load(attributes);
        case PK_Leveling:
            return LevelingPrerequisite::Load(attributes);
        case PK_SquadTypeAndUpgrade:
            return SquadTypeAndUpgradePrerequisite::Load(attributes);
        case PK_Random:
            return std::make_shared<RandomPrerequisite>(attributes);
        case PK_NumberOfSquadMembers:
            return std::make_shared<NumberOfSquadMemberPrerequisite>(attributes);
        case PK_ExecuterType:
            return std::make_shared<ExecuterTypePrerequisite>(attributes);
        case PK_Health:
            return std::make_shared<HealthPrerequisite>(attributes);
        case PK_Energy:
            return std::make_shared<EnergyPrerequisite>(attributes);
        case PK_InState:
            return std::make_shared<InStatePrerequisite>(attributes);
        case PK_UnitNearby:
            return std::make_shared<UnitNearbyPrerequisite>(attributes);
        case PK_Achievement:
            return std::make_shared<AchievementPrerequisite>(attributes);
        case PK_ConvertTarget:
            return std::make_shared<ConvertTargetPrerequisite>(attributes);
        case PK_PlayerHeroLevel:
            return std::make_shared<PlayerHeroLevelPrerequisite>(attributes);
        case PK_SimVar:
            // Several templates share this kind, so the name is needed once more to choose the
            // scope.
            return std::make_shared<SimVarPrerequisite>(SimVarScope(templateName), attributes);
        case PK_SquadType:
            return std::make_shared<SquadTypePrerequisite>(attributes);
        case PK_LocalEntity:
            return std::make_shared<LocalEntityPrerequisite>(attributes);
        case PK_ModifierEnabled:
            return std::make_shared<ModifierEnabledPrerequisite>(attributes);
        case PK_Element:
            return std::make_shared<ElementPrerequisite>(attributes);
        case PK_SlotItem:
            return std::make_shared<SlotItemPrerequisite>(attributes);
        case PK_InCover:
            return std::make_shared<InCoverPrerequisite>(attributes);
        case PK_Race:
            return std::make_shared<RacePrerequisite>(attributes);
        case PK_NotInCeaseFire:
            return std::make_shared<NotInCeaseFirePrerequisite>(attributes);
        case PK_NotInBuilding:
            // Knock-back shares the kind bit; the template tells them apart.
            if (std::string_view(kind->className) == "NotInKnockbackPrerequisite")
            {
                return std::make_shared<NotInKnockbackPrerequisite>(attributes);
            }
            return std::make_shared<NotInBuildingPrerequisite>(attributes);
        case PK_Weapon:
            return std::make_shared<WeaponPrerequisite>(attributes);
        case PK_HeavyWeapon:
            return std::make_shared<HeavyWeaponPrerequisite>(attributes);
        case PK_IsWeaponSetup:
            return std::make_shared<IsWeaponSetupPrerequisite>(attributes);
        case PK_InCombat:
            return std::make_shared<InCombatPrerequisite>(attributes);
        case PK_IsInfiltrated:
            return std::make_shared<IsInfiltratedPrerequisite>(attributes);
        case PK_WargearTag:
            return std::make_shared<WargearTagPrerequisite>(attributes);
        default:
            return nullptr;
    }
}

// The requirement of the current table.
std::shared_ptr<Prerequisite> CreatePrerequisiteHere(AttributesInterface& attributes)
{
    std::string templateName;
    attributes.GetString(AttributesInterface::GetReferenceAttributeName(), templateName,
                         kMaxTemplateLength);
    if (templateName.empty() || ast::StringEqualNoCase(templateName.c_str(), kRequiredNone))
    {
        // Means no requirement at all, and is not reported. An unknown template is different: it
        // becomes an object that fails its checks.
        return nullptr;
    }
    // Tested before this entry adds its own level. If the limit were 8, entries that find the
    // counter at 0 to 7 would be built and one that finds 8 would be skipped. The skipped entry
    // gives null, not a failing requirement.
    if (t_nesting >= kMaxPrerequisiteNesting)
    {
        prop::Warning(attributes, "Requirements nested deeper than %u levels, skipped",
                      kMaxPrerequisiteNesting);
        return nullptr;
    }
    // Has to be alive while CreateOfKind runs, since nested requirements are loaded in there. It
    // needs a name: an unnamed temporary would be destroyed at the end of its own statement and
    // count nothing.
    const NestingLevel level;
    std::shared_ptr<Prerequisite> requirement = CreateOfKind(templateName, attributes);
    if (requirement == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "%s: unknown requirement template '%s'; the requirement is never "
                              "met.",
                              attributes.GetTablePath().c_str(), templateName.c_str());
        requirement = std::make_shared<UnknownTemplatePrerequisite>();
    }
    // Reads from the current table, so whatever CreateOfKind entered must have been left again by
    // now; otherwise the reason and the name would come from a nested entry. The object for an
    // unknown template gets both as well.
    requirement->SetReasonMask(ParseRequirementReasons(attributes));
    requirement->SetUIName(prop::GetLocString(attributes, "ui_name"));
    return requirement;
}
}  // namespace

// False means only that the value is too long. A missing key gives true and an empty name, and the
// caller decides what that means. After a false result out still holds what was read, which is
// useful for a warning.
bool ReadPrerequisiteName(const AttributesInterface& attributes, std::string_view key,
                          size_t maxLength, std::string& out)
{
    out.clear();
    if (!attributes.HasValue(key))
    {
        return true;
    }
    // Asks for one character beyond the limit so that an overlong value can be noticed: with a
    // limit of 31 it requests 32, and a result of 32 characters is refused while one of 31 passes.
    attributes.GetString(key, out, maxLength + 1);
    return out.size() <= maxLength;
}

// Builds a bit mask from the words found in the free text of "reason". The mask returned is never
// 0.
int32_t ParseRequirementReasons(const AttributesInterface& attributes)
{
    std::string reason;
    if (!attributes.GetString("reason", reason, kMaxReasonLength))
    {
        return Prerequisite::kReasonAll;
    }
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(reason.begin(), reason.end(), reason.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int32_t mask = 0;
    // Each word is searched for anywhere in the text, so order and separators do not matter and
    // several bits can be set: "Display, Usage" sets the usage and display bits and leaves the
    // produce bit clear.
    if (reason.find("usage") != std::string::npos)
    {
        mask |= Prerequisite::kReasonUsage;
    }
    if (reason.find("display") != std::string::npos)
    {
        mask |= Prerequisite::kReasonDisplay;
    }
    if (reason.find("produce") != std::string::npos)
    {
        mask |= Prerequisite::kReasonProduce;
    }
    // A text with none of the three words counts as all reasons, the same as a missing one.
    return mask != 0 ? mask : Prerequisite::kReasonAll;
}

// The index is that of a child of the current table. The result can be null, so a caller that
// collects requirements cannot assume one object per child.
std::shared_ptr<Prerequisite> CreateRequirement(size_t index, AttributesInterface& attributes)
{
    attributes.EnterChild(index);
    std::shared_ptr<Prerequisite> requirement = CreatePrerequisiteHere(attributes);
    // Makes the parent current again, so that the next index counts from the same table.
    attributes.LeaveTable();
    return requirement;
}

// Null covers both a missing table and one that asks for nothing; the result does not tell them
// apart.
std::shared_ptr<Prerequisite> CreateNestedPrerequisite(std::string_view tableName,
                                                       AttributesInterface& attributes)
{
    // A missing table still gets a frame, which the LeaveTable below closes.
    std::shared_ptr<Prerequisite> requirement =
        attributes.EnterTable(tableName) ? CreatePrerequisiteHere(attributes) : nullptr;
    // Must run on both paths, or a missing table would leave the caller's later reads one level
    // too deep.
    attributes.LeaveTable();
    return requirement;
}

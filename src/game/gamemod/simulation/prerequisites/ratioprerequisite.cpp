/*
 * Compares what a player already has with limits read from an attribute entry. The constructor
 * settles the mode, the counts A and B and the blueprint or entity type. IsSatisfiedByOwner then
 * fills two tallies, made for what uses up the limit and have for what supports it, and puts both
 * through one closing formula. Nothing is cached, so each test counts afresh. The counting helpers
 * rely on the g_World test that IsSatisfiedByOwner makes before it calls them.
 */
#include "game/gamemod/simulation/prerequisites/ratioprerequisite.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"

namespace
{
// CountTeamSquads answers 0 for a player on this team, so a teammate cap above 0 does not hold
// such a player back.
constexpr int32_t kNeutralTeam = 10000;
constexpr int32_t kNoTeam = 0x7FFFFFFE;  // the match rules' answer for a player without a team
constexpr size_t kMaxNameLength = 255;
constexpr uint32_t kCapTextID = 38074;
constexpr uint32_t kSquadCapTextID = 9109975;
constexpr size_t kNumberCapacity = 32;

// The blueprint of the key; a name that loads nothing is reported with the key's own text.
const PropertyBagGroup* ReadBlueprint(const AttributesInterface& attributes, const char* key,
                                      int32_t type)
{
    const PropertyBagGroup* group = prop::GetPropertyBagGroup(attributes, key, type);
    if (group == nullptr)
    {
        // The value is read a second time as a string so that the warning can quote the name; the
        // caller still gets null and goes on building the requirement.
        std::string name;
        prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
        prop::Warning(attributes,
                      "Warning: %s is referencing something that doesn't exist or load (%s)", key,
                      name.c_str());
    }
    return group;
}

// Counts the player's entities of exactly this blueprint, matched by address. With completeOnly,
// those with construction left are passed over: required structures are counted that way, while
// the subject being made is counted with its unfinished ones.
int64_t CountEntities(const Player& player, const PropertyBagGroup* blueprint, bool completeOnly)
{
    int64_t count = 0;
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == player.GetID() && entity->GetBlueprint() == blueprint &&
            (!completeOnly || !queries.IsEntityUnderConstruction(*entity)))
        {
            ++count;
        }
    }
    return count;
}

// The player's entities whose type extension lists the unit type, complete or not.
int64_t CountEntitiesOfType(const Player& player, int32_t entityType)
{
    int64_t count = 0;
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        // The owner is tested first, so type extensions are looked up just for the player's
        // entities, and an entity without a blueprint is skipped before the dereference.
        const TypeExtInfo* type = entity->GetOwnerID() == player.GetID() && entity->GetBlueprint()
                                      ? Query<TypeExtInfo>(*entity->GetBlueprint())
                                      : nullptr;
        if (type != nullptr && type->HasUnitTypeIndex(entityType))
        {
            ++count;
        }
    }
    return count;
}

// The index of the unit type name; an unknown one is reported with the squad name's text.
int32_t ReadEntityType(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "entity_type", "", kMaxNameLength, name);
    if (name.empty())
    {
        return -1;
    }
    const FamilyManager* families = FamilyManager::Instance();
    // The family count is checked before the unit class family is fetched by index. Without the
    // table a name resolves to -1, the same result as for an empty name, but with a warning.
    const int32_t index =
        families != nullptr &&
                families->GetFamilyCount() > static_cast<size_t>(FamilyManager::kTypeUnitClass)
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), name)
            : -1;
    if (index < 0)
    {
        prop::Warning(
            attributes,
            "Warning: squad_name is referencing something that doesn't exist or load (%s)",
            name.c_str());
    }
    return index;
}

// Counts squads present in the world; the kCap case adds the queued ones itself through
// CountQueuedSquads.
int64_t CountSquads(const Player& player, const PropertyBagGroup* blueprint)
{
    int64_t count = 0;
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() == player.GetID() && squad->GetBlueprint() == blueprint)
        {
            ++count;
        }
    }
    return count;
}
// The squads of the blueprint over every player still in the game on the player's game team;
// none for the neutral team, the player's own for a player without a team.
int64_t CountTeamSquads(const Player& player, const PropertyBagGroup* blueprint)
{
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    const int32_t team = queries.GetGameTeamID(player);
    if (team == kNeutralTeam)
    {
        return 0;
    }
    // Players without a team share this one value, so matching on it would pool their squads as if
    // they were teammates.
    if (team == kNoTeam)
    {
        return CountSquads(player, blueprint);
    }
    int64_t count = 0;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* other = g_World->GetPlayerAt(i);
        // The player itself passes this test while still in the game, so its own squads are part
        // of the sum: 1 of its own and teammates with 2 and 3 give 6.
        if (other != nullptr && !other->IsOutOfGame() && queries.GetGameTeamID(*other) == team)
        {
            count += CountSquads(*other, blueprint);
        }
    }
    return count;
}
}  // namespace

// The groups are not exclusive: the last one present sets the mode, and values set by earlier
// groups stay unless overwritten. An entry with both "squad_name" and "max_cap" ends as kCap with
// A from "max_cap", so reordering the blocks would change what such an entry requires.
RatioPrerequisite::RatioPrerequisite(const AttributesInterface& attributes)
{
    if (attributes.HasValue("structure_name"))
    {
        m_blueprint = ReadBlueprint(attributes, "structure_name", BGT_Entity);
        m_mode = kCount;
    }
    if (attributes.HasValue("required_structure_name") &&
        attributes.HasValue("required_structure_count") &&
        attributes.HasValue("this_structure_count"))
    {
        prop::GetIntWithDefault(attributes, "this_structure_count", m_countA, m_countA);
        m_blueprint = ReadBlueprint(attributes, "required_structure_name", BGT_Entity);
        prop::GetIntWithDefault(attributes, "required_structure_count", m_countB, m_countB);
        m_mode = kRatio;
    }
    if (attributes.HasValue("squad_name"))
    {
        m_blueprint = ReadBlueprint(attributes, "squad_name", BGT_Squad);
        // A B of 0 selects the plain cap test, made < A, at the end of IsSatisfiedByOwner.
        m_countB = 0;
        // The member serves as its own default, so without "max_squad_cap" A keeps its value,
        // 10000 unless an earlier group changed it.
        prop::GetIntWithDefault(attributes, "max_squad_cap", m_countA, m_countA);
        prop::GetBoolWithDefault(attributes, "check_teammates", false, m_checkTeammates);
        m_mode = kSquadCap;
    }
    if (attributes.HasValue("max_cap"))
    {
        m_countB = 0;
        prop::GetIntWithDefault(attributes, "max_cap", m_countA, m_countA);
        m_mode = kCap;
    }
    if (attributes.HasValue("entity_blueprint_name"))
    {
        std::string name;
        prop::GetStringWithDefault(attributes, "entity_blueprint_name", "", kMaxNameLength, name);
        // An empty name leaves the count to the entity type alone.
        m_blueprint =
            name.empty() ? nullptr : ReadBlueprint(attributes, "entity_blueprint_name", BGT_Entity);
        m_entityType = ReadEntityType(attributes);
        m_mode = kCount;
    }
}

// Has to list the same conditions as the constructor's blocks. "entity_type" alone does not
// qualify, because the constructor reads it only beside "entity_blueprint_name".
bool RatioPrerequisite::IsRatioEntry(const AttributesInterface& attributes)
{
    return attributes.HasValue("structure_name") ||
           (attributes.HasValue("required_structure_name") &&
            attributes.HasValue("required_structure_count") &&
            attributes.HasValue("this_structure_count")) ||
           attributes.HasValue("squad_name") || attributes.HasValue("max_cap") ||
           attributes.HasValue("entity_blueprint_name");
}

bool RatioPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                            std::vector<LocString>*) const
{
    return true;
}

bool RatioPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                           const PropertyBagGroup* subject, int32_t,
                                           PrerequisiteCaller) const
{
    const Player* player = owner.GetOwningPlayer();
    if (player == nullptr || g_World == nullptr)
    {
        return false;
    }
    int64_t have = 0;
    int64_t made = 0;
    switch (m_mode)
    {
        case kCount:
            // With neither a blueprint nor a type there is nothing to count and the requirement
            // holds; names that failed to load end here too.
            if (m_blueprint == nullptr && m_entityType < 0)
            {
                return true;
            }
            // A blueprint takes precedence over the type, and made stays 0. With the initial A of
            // 10000 and B of 1 the closing test is 1 <= 10000 x have, which a single counted
            // entity meets and none fails.
            have = m_blueprint != nullptr ? CountEntities(*player, m_blueprint, true)
                                          : CountEntitiesOfType(*player, m_entityType);
            break;
        case kRatio:
            if (m_blueprint == nullptr || subject == nullptr)
            {
                return true;
            }
            // Unfinished subjects already use up the allowance, while required structures add to
            // it only once complete.
            made = CountEntities(*player, subject, false);
            have = CountEntities(*player, m_blueprint, true);
            break;
        case kSquadCap:
            made = m_checkTeammates ? CountTeamSquads(*player, m_blueprint)
                                    : CountSquads(*player, m_blueprint);
            break;
        case kCap:
            if (subject == nullptr)
            {
                return true;
            }
            switch (subject->GetType())
            {
                case BGT_Entity:
                    made = CountEntities(*player, subject, false);
                    break;
                case BGT_Squad:
                    // Queued squads count as well, or orders could pile up past the cap before the
                    // first squad appears. With A 3, two squads in the world and one queued give 3
                    // < 3, which fails.
                    made =
                        CountSquads(*player, subject) +
                        PrerequisiteOwnerQueries::Instance().CountQueuedSquads(*player, *subject);
                    break;
                case BGT_Upgrade:
                    made = CountUpgradesForOwner(PrerequisiteOwnerQueries::kScopeLocal, subject,
                                                 owner, true);
                    break;
                // Another kind of subject leaves made at 0, so the cap holds for an A above 0.
                default:
                    break;
            }
            break;
    }
    // Widened to 64 bits so that the products below are not computed in 32 bits, where large
    // counts could overflow.
    const int64_t a = m_countA;
    const int64_t b = m_countB;
    if (b == 0)
    {
        return made < a;
    }
    // Cross-multiplied so that no fraction is lost and a have of 0 needs no division. With A 1, B
    // 3 and have 5, a made of 0 gives 3 <= 5 and holds, while a made of 1 gives 6 <= 5 and fails.
    return (made + 1) * b <= a * have;
}

void RatioPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    // Emptied first, so that kRatio, and kCount without a blueprint or UI extension, do not leave
    // the caller's earlier text in place.
    out.Clear();
    switch (m_mode)
    {
        case kCount:
        {
            const UIExtInfo* ui = m_blueprint != nullptr ? Query<UIExtInfo>(*m_blueprint) : nullptr;
            if (ui != nullptr)
            {
                out = ui->ui.screenName;
            }
            break;
        }
        case kSquadCap:
        {
            char16_t number[kNumberCapacity] = {};
            Localizer::ConvertNumber2Localized(m_countA, number, kNumberCapacity);
            const SquadUIExtInfo* ui =
                m_blueprint != nullptr ? Query<SquadUIExtInfo>(*m_blueprint) : nullptr;
            // The number is the first argument and the name the second. A squad without a UI
            // extension gives an empty name, and the cap is still reported.
            Localizer::FormatText(out, kSquadCapTextID, LocString(std::u16string_view(number)),
                                  ui != nullptr ? ui->ui.screenName : LocString());
            break;
        }
        case kCap:
            out = Localizer::GetString(kCapTextID);
            break;
        case kRatio:
            break;
    }
}

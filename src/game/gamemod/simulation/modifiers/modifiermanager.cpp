/*
 * Turns blueprint table entries into shared modifier records and carries those records through
 * saved games. Reading runs from LoadModifierList through LoadModifier and ReadModifierDefinition,
 * which checks one property after another, to GetOrCreateModifier, which returns a matching record
 * or makes a new one. Load feeds saved definitions into that same last step and then renumbers the
 * identities. The manager is one global instance, so Create has to run before entries are read;
 * until then LoadModifier answers null. Target blueprints have to be loaded earlier too, because a
 * definition that names an unknown one is refused.
 */
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

#include <algorithm>
#include <set>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
// Owns the manager and, through it, the records, so record pointers stay valid until Destroy runs
// or a further Create replaces the instance.
std::unique_ptr<ModifierManager> g_manager;

// Save writes these versions and Load refuses a chunk with a higher one. A new record field needs
// a higher kRecordVersion and a version test in Load, as showDecorator has.
constexpr uint32_t kFolderVersion = 2000;
constexpr uint32_t kRecordVersion = 2002;
constexpr size_t kMaxTextLength = 1024;

// A group that is absent or was loaded with problems counts as missing, and so does every name
// while there is no group manager.
bool BlueprintExists(std::string_view name)
{
    if (name.empty())
    {
        return false;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(name) : nullptr;
    return group != nullptr && group->IsLoadedWithoutProblems();
}

// The target type name must fit the application type.
bool ValidateTargetTypeName(int32_t applicationType, std::string_view modifierName,
                            const std::string& targetTypeName, const char* source)
{
    // The messages print with %s, which needs terminated text; a string_view does not promise
    // that, hence the copy.
    const std::string modifier(modifierName);
    switch (applicationType)
    {
        case Modifier::AT_EntityType:
            if (!BlueprintExists(targetTypeName))
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                                      "%s - entity_type modifier has an invalid target type set "
                                      "('%s').  It needs to be a valid blueprint!",
                                      modifier.c_str(), targetTypeName.c_str());
                return false;
            }
            return true;
        case Modifier::AT_Entity:
        case Modifier::AT_Player:
        case Modifier::AT_Squad:
            // These application types take no target name, so a leftover name refuses the
            // definition instead of being dropped.
            if (!targetTypeName.empty())
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                                      "MOD -- Warning loading an entity/squad/player modifier %s. "
                                      "The name of the target-type (%s) should be empty for this "
                                      "given type.",
                                      modifier.c_str(), targetTypeName.c_str());
                return false;
            }
            return true;
        case Modifier::AT_SquadType:
            if (!BlueprintExists(targetTypeName))
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                                      "Warning loading squad_type modifier %s. The name of the "
                                      "target type '%s' is incorrect, it should be a valid squad "
                                      "blueprint name.",
                                      modifier.c_str(), targetTypeName.c_str());
                return false;
            }
            return true;
        case Modifier::AT_Weapon:
            // Accepted with whatever text it has: the target of a weapon modifier is a hardpoint,
            // not a blueprint that could be looked up.
            return true;
        case Modifier::AT_Upgrade:
            if (!BlueprintExists(targetTypeName))
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                                      "Warning loading upgrade_type modifier %s. The name of the "
                                      "target type %s is incorrect, it should be a valid upgrade "
                                      "blueprint name.",
                                      modifier.c_str(), targetTypeName.c_str());
                return false;
            }
            return true;
        case Modifier::AT_Ability:
            if (!BlueprintExists(targetTypeName))
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                                      "Warning loading ability_type modifier %s. The name of the "
                                      "target type %s is incorrect, it should be a valid ability "
                                      "blueprint name.",
                                      modifier.c_str(), targetTypeName.c_str());
                return false;
            }
            return true;
        default:
            // AT_Unknown and numbers outside the enum are refused without a message.
            return false;
    }
}

std::string ReadText(fs::ByteStreamAdapter& in)
{
    char buffer[kMaxTextLength + 1];
    // The string is built from the returned length, so it does not depend on a terminator in the
    // buffer.
    const size_t length = in.ReadString(buffer, sizeof(buffer));
    return std::string(buffer, length);
}
}  // namespace

// ---- lifetime ----

bool ModifierManager::Create()
{
    g_manager = std::make_unique<ModifierManager>();
    return true;
}

void ModifierManager::Destroy()
{
    g_manager.reset();
}

ModifierManager* ModifierManager::Instance()
{
    return g_manager.get();
}

// ---- records ----

const Modifier* ModifierManager::FindByDefinition(uint32_t loadID,
                                                  const Modifier::Definition& definition) const
{
    // The checksum narrows the search and the field comparison decides, so definitions whose
    // checksums collide are still told apart.
    const auto it = m_byDefinition.find(loadID);
    if (it != m_byDefinition.end())
    {
        for (const Modifier* modifier : it->second)
        {
            if (modifier->GetDefinition() == definition)
            {
                return modifier;
            }
        }
    }
    return nullptr;
}

const Modifier* ModifierManager::GetOrCreateModifier(const Modifier::Definition& definition,
                                                     std::string_view name, const char* source)
{
    // The checks are made here even though ReadModifierDefinition has made most of them, because
    // Load passes definitions straight from a saved game. Nothing is stored until all of them
    // pass.
    if (!Modifier::IsFamilyAllowed(definition.applicationType, definition.targetFamily))
    {
        return nullptr;
    }
    if (!ValidateTargetTypeName(definition.applicationType, name, definition.targetTypeName,
                                source))
    {
        return nullptr;
    }
    // In a family of 3 kinds, indices 0 to 2 pass and 3 is refused. A family value above
    // TF_Ability has no kinds to count, so the test is left out for it.
    if (definition.targetFamily <= Modifier::TF_Ability &&
        definition.kindIndex >= Modifier::GetKindCount(definition.targetFamily))
    {
        return nullptr;
    }
    const uint32_t checksum = definition.ComputeLoadID();
    // The value takes part in the match: +20 and +25 for the same kind and target are two records,
    // while a second +20 with otherwise equal fields gets the first record back.
    if (const Modifier* existing = FindByDefinition(checksum, definition))
    {
        return existing;  // it keeps the name it was made with
    }
    // Two different definitions never share a record, even when their checksums collide: the
    // later one's load id is the checksum folded again until no record holds it.
    uint32_t loadID = checksum;
    while (m_loadIDs.count(loadID) != 0)
    {
        loadID = CRC32Update(loadID, &loadID, sizeof(loadID));
    }
    // Identities count up from 1, which leaves 0 free as GetIdentity's answer for null.
    const uint32_t identity = m_nextIdentity++;
    // Each record has its own allocation, so the raw pointers in the maps and with the holders
    // survive the vector's growth.
    m_modifiers.push_back({identity, std::make_unique<Modifier>(loadID, definition, name)});
    const Modifier* created = m_modifiers.back().modifier.get();
    m_byID[identity] = created;
    // Filed under the plain checksum, not under loadID, because the next lookup starts from the
    // checksum. Under a folded id, an equal definition would miss this record and make a second
    // one.
    m_byDefinition[checksum].push_back(created);
    m_loadIDs.insert(loadID);
    return created;
}

uint32_t ModifierManager::GetIdentity(const Modifier* modifier) const
{
    // The identity is looked up in the entry and not stored in the record, because Load may
    // renumber it. An identity fetched before a Load may therefore no longer be the record's own.
    for (const Entry& entry : m_modifiers)
    {
        if (entry.modifier.get() == modifier)
        {
            return entry.identity;
        }
    }
    return 0;
}

const Modifier* ModifierManager::FindModifierByLoadID(uint32_t identity) const
{
    // The key is the identity that GetIdentity gives, not the value of Modifier::GetLoadID.
    const auto it = m_byID.find(identity);
    if (it == m_byID.end())
    {
        dbTracef("ModifierManager: Can't find modifier with loadID %x", identity);
        return nullptr;
    }
    return it->second;
}

// ---- saved games ----

void ModifierManager::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("MODM", kFolderVersion);
    for (const Entry& entry : m_modifiers)
    {
        const Modifier& modifier = *entry.modifier;
        const Modifier::Definition& d = modifier.GetDefinition();
        chunky.WriteDataChunk("MODI", kRecordVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        // Load reads these fields in the same order and widths, so a change on one side needs the
        // same change on the other.
        out.WriteUInt32(entry.identity);
        out.WriteUInt32(modifier.GetLoadID());
        out.WriteFloat(d.value);
        out.WriteUInt32(d.kindIndex);
        out.WriteInt32(d.applicationType);
        out.WriteInt32(d.targetFamily);
        out.WriteString(d.targetTypeName);
        out.WriteInt32(d.usageType);
        out.WriteUInt8(d.exclusive ? 1 : 0);
        out.WriteInt32(d.exclusiveType);
        out.WriteString(modifier.GetName());
        out.WriteUInt8(d.showDecorator ? 1 : 0);
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

void ModifierManager::Load(fs::Chunky& chunky)
{
    struct Saved
    {
        uint32_t identity;
        Modifier::Definition definition;
        std::string name;
    };
    // The whole folder is collected before any record is made, so an exception thrown while
    // reading leaves the records and identities as they were.
    std::vector<Saved> saved;
    if (chunky.ReadFolderChunk("MODM", kFolderVersion).GetVersion() > kFolderVersion)
    {
        throw fs::Chunky::Exception("MODM of a newer version");
    }
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        // Foreign chunks are stepped over whole, so additional contents in the folder do not stop
        // the load.
        if (next.IsFolder() || next.GetId() != fs::ChunkId("MODI"))
        {
            chunky.SkipNextChunk();
            continue;
        }
        const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("MODI", kRecordVersion);
        if (header.GetVersion() > kRecordVersion)
        {
            throw fs::Chunky::Exception("MODI of a newer version");
        }
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        Saved record;
        record.identity = in.ReadUInt32();
        in.ReadUInt32();  // the saving session's load id: the fields below decide
        record.definition.value = in.ReadFloat();
        record.definition.kindIndex = in.ReadUInt32();
        record.definition.applicationType = in.ReadInt32();
        record.definition.targetFamily = in.ReadInt32();
        record.definition.targetTypeName = ReadText(in);
        record.definition.usageType = in.ReadInt32();
        record.definition.exclusive = in.ReadUInt8() != 0;
        record.definition.exclusiveType = in.ReadInt32();
        record.name = ReadText(in);
        // Records up to version 2001 do not have this byte, so it is read just for 2002 and the
        // decorator counts as shown otherwise.
        record.definition.showDecorator = header.GetVersion() > 2001 ? in.ReadUInt8() != 0 : true;
        chunky.PopChunk();
        saved.push_back(std::move(record));
    }
    chunky.PopChunk();

    // Every saved identity maps to the record of its definition; one whose definition no
    // longer makes a record (its target blueprint is gone) stays unmapped and its holders get
    // null. Records keep the first saved identity mapped to them; the others are numbered
    // after the largest saved one, so no identity is used twice.
    std::map<uint32_t, const Modifier*> byID;
    // The records that have already taken a saved identity. If two saved identities lead to one
    // record, both stay in byID, but the record keeps the first, which GetIdentity and the next
    // Save then use.
    std::set<const Modifier*> named;
    uint32_t largest = 0;
    for (const Saved& record : saved)
    {
        // Counted before the null test, so the identity of a refused record is not given to
        // another record, and its holders cannot end up with the wrong modifier.
        largest = std::max(largest, record.identity);
        // A record made here gets a provisional identity and m_byID entry; both are replaced
        // further down.
        const Modifier* modifier = GetOrCreateModifier(record.definition, record.name);
        if (modifier == nullptr)
        {
            continue;
        }
        byID[record.identity] = modifier;
        if (named.insert(modifier).second)
        {
            for (Entry& entry : m_modifiers)
            {
                if (entry.modifier.get() == modifier)
                {
                    entry.identity = record.identity;
                }
            }
        }
    }
    // If the game was saved with identities 5 and 9 and the session also holds a record that the
    // save lacks, that record becomes 10 and the next new one gets 11.
    uint32_t nextIdentity = largest + 1;
    for (Entry& entry : m_modifiers)
    {
        if (named.count(entry.modifier.get()) == 0)
        {
            entry.identity = nextIdentity++;
            byID[entry.identity] = entry.modifier.get();
        }
    }
    // The map is replaced as a whole, so identities from before the load stop resolving unless
    // they were assigned again above.
    m_byID = std::move(byID);
    m_nextIdentity = nextIdentity;
}

// ---- blueprint entries ----

bool FindModifierKind(std::string_view path, uint32_t& kindIndex, int32_t& family)
{
    using Finder = size_t (*)(std::string_view);
    // The position in this array is also the family number that is returned, so the order has to
    // follow TF_Entity (0) to TF_Ability (5).
    static constexpr Finder kFinders[] = {FindEntityModifier,  FindPlayerModifier,
                                          FindSquadModifier,   FindWeaponModifier,
                                          FindUpgradeModifier, FindAbilityModifier};
    for (int32_t f = 0; f < 6; ++f)
    {
        const size_t index = kFinders[f](path);
        if (index < Modifier::GetKindCount(f))
        {
            kindIndex = static_cast<uint32_t>(index);
            family = f;
            return true;
        }
    }
    family = Modifier::TF_None;
    return false;
}

bool ReadModifierDefinition(AttributesInterface& attributes, const std::string& name,
                            bool decoratorDefault, Modifier::Definition& definition)
{
    const std::string source = attributes.GetRelativeName();
    // Fields are filled in as the checks go along, so after a false return the definition is
    // partly written and should not be used.
    if (!FindModifierKind(name, definition.kindIndex, definition.targetFamily))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "Modifier '%s' is missing!", name.c_str());
        return false;
    }
    std::string applicationText;
    // A missing property reads as "nil", which is no application type's name, so it is refused
    // below along with misspelled ones.
    prop::GetStringWithDefault(attributes, "application_type", "nil", kMaxTextLength,
                               applicationText);
    definition.applicationType = Modifier::FindApplicationType(applicationText);
    if (definition.applicationType == Modifier::AT_Unknown)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "Modifier '%s' - unrecognized application type '%s'!", name.c_str(),
                              applicationText.c_str());
        return false;
    }
    if (!Modifier::IsFamilyAllowed(definition.applicationType, definition.targetFamily))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "Modifier '%s' - cannot use modifiers '%s' with an application type "
                              "'%s'!",
                              name.c_str(), Modifier::GetTargetFamilyName(definition.targetFamily),
                              Modifier::GetApplicationTypeName(definition.applicationType));
        return false;
    }
    const bool emptyTarget = definition.applicationType == Modifier::AT_Entity ||
                             definition.applicationType == Modifier::AT_Player ||
                             definition.applicationType == Modifier::AT_Squad;
    if (emptyTarget)
    {
        prop::GetStringWithDefault(attributes, "target_type_name", "nil", kMaxTextLength,
                                   definition.targetTypeName);
        // "nil" stands for no target and has to become empty text here, since
        // ValidateTargetTypeName refuses anything else for these types.
        if (definition.targetTypeName == "nil")
        {
            definition.targetTypeName.clear();
        }
    }
    else if (!attributes.HasValue("target_type_name"))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "Modifier '%s' - needs to set the 'target_type_name' property!",
                              name.c_str());
        return false;
    }
    else
    {
        prop::GetStringWithDefault(attributes, "target_type_name", "", kMaxTextLength,
                                   definition.targetTypeName);
    }
    // The target type name is judged before the usage type is read.
    if (!ValidateTargetTypeName(definition.applicationType, name, definition.targetTypeName,
                                source.c_str()))
    {
        return false;
    }

    std::string usageText;
    prop::GetStringWithDefault(attributes, "usage_type", "nil", kMaxTextLength, usageText);
    definition.usageType = Modifier::FindUsageType(usageText);
    if (definition.usageType == Modifier::UT_Unknown)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "Modifier '%s' - unrecognized application type '%s'!", name.c_str(),
                              usageText.c_str());
        return false;
    }
    prop::GetBoolWithDefault(attributes, "exclusive", false, definition.exclusive);
    std::string exclusiveText;
    prop::GetStringWithDefault(attributes, "exclusive_type", "tp_modifier", kMaxTextLength,
                               exclusiveText);
    const FamilyManager* families = FamilyManager::Instance();
    // Without a family manager, or with one too small to hold the modifier family, the type stays
    // at -1 and the modifier is still made.
    definition.exclusiveType =
        families != nullptr && families->GetFamilyCount() > FamilyManager::kTypeModifier
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeModifier), exclusiveText)
            : -1;
    prop::GetBoolWithDefault(attributes, "show_modifier_decorator", decoratorDefault,
                             definition.showDecorator);
    return true;
}

const Modifier* LoadModifier(AttributesInterface& attributes)
{
    ModifierManager* manager = ModifierManager::Instance();
    // Incomplete entries end here, before any of the checks that log a message.
    if (manager == nullptr || !attributes.HasValue("application_type") ||
        !attributes.HasValue("value"))
    {
        return nullptr;
    }
    const std::string source = attributes.GetRelativeName();
    std::string name;
    // The reference attribute names the modifier; the "name" property is the fallback when the
    // reference is missing, empty or "nil".
    if (!attributes.GetString(AttributesInterface::GetReferenceAttributeName(), name,
                              kMaxTextLength) ||
        name.empty() || name == "nil")
    {
        prop::GetStringWithDefault(attributes, "name", "nil", kMaxTextLength, name);
    }
    // An entry can ask for no modifier by this path. It has to be caught before the kind lookup,
    // which would report it as missing.
    if (base::EqualsNoCase(name, "modifiers\\no_modifier"))
    {
        return nullptr;
    }
    Modifier::Definition definition;
    if (!ReadModifierDefinition(attributes, name, true, definition))
    {
        return nullptr;
    }
    // ReadModifierDefinition leaves the value alone, so it must be set before GetOrCreateModifier,
    // which compares it and stores it in the record.
    prop::GetFloatWithDefault(attributes, "value", 1.0f, definition.value);
    return manager->GetOrCreateModifier(definition, name, source.c_str());
}

void LoadModifierList(std::vector<const Modifier*>& out, AttributesInterface& attributes)
{
    // Earlier contents are dropped. Two equal entries put the same shared pointer in the list
    // twice.
    out.clear();
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        if (const Modifier* modifier = LoadModifier(attributes))
        {
            out.push_back(modifier);
        }
        // Has to run for refused entries too, otherwise the next EnterChild would start from
        // inside this child and not from the list.
        attributes.LeaveTable();
    }
}

/*
 * Loads, saves and checksums one squad of the campaign, and settles its owner, blueprint and
 * attribute points. The profile and binary readers follow the same path: start from a default
 * squad, choose the level table, resolve the blueprint, settle the points, equip the items, read
 * the remaining fields and validate the wargear last. That order matters, because the point caps
 * come from the blueprint. The effective blueprint, which depends on the worn items, also feeds
 * the leveling data and the default owner. The binary reader works on a scratch squad, so a
 * refused record leaves the real one unchanged.
 */
#include "game/gamemod/campaign/campaignsquad.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
// Handed to the log as the message's source, so an error tells which kind of input it came from.
constexpr const char* kProfileSource = "squads.lua";
constexpr const char* kBinarySource = "Binary Save Game File";
constexpr size_t kNameBufferSize = 256;  // 255 characters kept
// An item entry record takes at least its version, an empty name's length and the new byte.
constexpr uint64_t kMinItemEntryBytes = 4 + 4 + 1;

// The profile's key of each attribute of an "attributes" table, with its category.
constexpr std::pair<const char*, uint32_t> kAttributeKeys[] = {
    {"stamina", AttributePoints::kHealth},  {"strength", AttributePoints::kMelee},
    {"ranged", AttributePoints::kRanged},   {"will", AttributePoints::kEnergy},
    {"offense", AttributePoints::kOffense},
};
// The keys of "additional_bonus_points", by category.
constexpr const char* kCategoryNames[AttributePoints::kCategoryCount] = {
    "health", "energy", "melee", "ranged", "offense"};
// The binary order of the spent points: health, melee, ranged, energy (offense follows).
constexpr uint32_t kSpentBinaryOrder[] = {AttributePoints::kHealth, AttributePoints::kMelee,
                                          AttributePoints::kRanged, AttributePoints::kEnergy};
// The binary order of the additional bonus points, their stored order: health, ranged, melee,
// energy (offense follows).
constexpr uint32_t kBonusBinaryOrder[] = {AttributePoints::kHealth, AttributePoints::kRanged,
                                          AttributePoints::kMelee, AttributePoints::kEnergy};

// Lua numbers into the record's types, defined for every input.
float ToFloat(double value)
{
    // NaN has to go first: it compares false with both bounds, so std::clamp would hand it
    // through.
    if (std::isnan(value))
    {
        return 0.0f;
    }
    // Converting a double beyond float's range is undefined, so 1e300 becomes FLT_MAX, and so does
    // infinity.
    return static_cast<float>(
        std::clamp(value, static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MAX)));
}

// A missing key leaves the value as it was, unlike ReadUnsigned, which answers 0.
void ReadFloat(const Velloc& state, const char* key, float& out)
{
    double value = 0.0;
    if (state.GetNumber(key, value))
    {
        out = ToFloat(value);
    }
}

uint32_t ReadUnsigned(const Velloc& state, const char* key)
{
    double value = 0.0;
    return state.GetNumber(key, value) ? base::SaturateToUInt32(value) : 0;
}

// The returned text belongs to the group; the placeholder gives the checksum a section name for a
// squad without a blueprint.
const char* FileNameOf(const PropertyBagGroup* group)
{
    return group != nullptr ? group->GetFilename().c_str() : "NULL";
}

// A squad blueprint by name; null for an unknown name and for a blueprint of another kind.
const PropertyBagGroup* FindSquadBlueprint(const char* name)
{
    const PropertyBagGroup* group = FindCampaignBlueprint(name);
    return group != nullptr && group->GetType() == BGT_Squad ? group : nullptr;
}

// The section keeps equal numbers in different point sets apart in the checksum. Each push needs
// its pop, or later values land in the wrong section.
void AddPointsSection(CRCBlock& block, Dictionary::Key key, const AttributePoints& points)
{
    PushCRCSection(block, key);
    points.AddToChecksum(block);
    PopCRCSection(block);
}
}  // namespace

// Null without a manager or while it has no current state, so callers must test the result.
const CampaignState* CampaignSquad::GetCampaignState()
{
    const CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetCurrentState() : nullptr;
}

const CampaignDescription* CampaignSquad::GetStateDescription()
{
    const CampaignState* state = GetCampaignState();
    return state != nullptr ? state->GetCampaignRecord() : nullptr;
}

// Doubles as the test for a usable squad: SetBlueprint and LoadProfile go on only when it finds a
// unit.
const PropertyBagGroup* CampaignSquad::GetFirstUnit(const PropertyBagGroup* squad)
{
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(squad);
    return loadout != nullptr ? loadout->GetUnitEBP(0) : nullptr;
}

// The first unit in loadout order that has leader data; null entries are passed over. The loop
// condition also covers a squad without a loadout, which yields null.
const PropertyBagGroup* CampaignSquad::GetLeaderUnit(const PropertyBagGroup* squad)
{
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(squad);
    for (size_t i = 0; loadout != nullptr && i < loadout->GetUnitCount(); ++i)
    {
        const PropertyBagGroup* unit = loadout->GetUnitEBP(i);
        if (unit != nullptr && QueryLeaderExtInfo(*unit) != nullptr)
        {
            return unit;
        }
    }
    return nullptr;
}

// Asks the effective blueprint, so worn terminator armour can change which leveling data applies.
const SquadLevelingExtInfo* CampaignSquad::GetLevelingExt() const
{
    const PropertyBagGroup* blueprint = GetEffectiveBlueprint();
    return blueprint != nullptr ? QuerySquadLevelingExtInfo(*blueprint) : nullptr;
}

// The squad switches to its terminator form only if the loadout names one and at least one worn
// item is terminator armour. It is worked out on each call, so changing an item needs no further
// update here.
const PropertyBagGroup* CampaignSquad::GetEffectiveBlueprint() const
{
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(m_PBG);
    if (loadout == nullptr || loadout->terminatorModeSquad == nullptr)
    {
        return m_PBG;
    }
    for (const WargearItemEntry& entry : m_Slots)
    {
        const Wargear* wargear = QueryWargearBag(entry.m_PBG);
        if (wargear != nullptr && wargear->terminatorArmour)
        {
            return loadout->terminatorModeSquad;
        }
    }
    return m_PBG;
}

// Null stands for both an index outside 0 to kSlotCount - 1 and an empty slot. The range is tested
// before the array is touched. The pointer refers to the slot itself, so later changes to the slot
// show through it.
const WargearItemEntry* CampaignSquad::GetSlotItem(int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount || m_Slots[static_cast<size_t>(slot)].m_PBG == nullptr)
    {
        return nullptr;
    }
    return &m_Slots[static_cast<size_t>(slot)];
}

void CampaignSquad::ClearNewFlags()
{
    for (WargearItemEntry& entry : m_Slots)
    {
        entry.m_New = false;
    }
}

// Outside a network campaign there is no client, so a client owner is stored as host. Other owners
// and the tab are stored as given.
void CampaignSquad::SetOwner(int32_t owner, int32_t tab)
{
    const CampaignManager* manager = CampaignManager::Instance();
    const bool networked = manager != nullptr && manager->IsNetworkCampaign();
    m_Owner = owner == OwnerClient && !networked ? OwnerHost : owner;
    m_SquadTabIndex = tab;
}

// Chooses the owner from the tuning, or the host when there is no tuning, and then a tab for that
// owner. The lock and doubt flags must already be set, because they decide whether the squad takes
// a tab.
void CampaignSquad::AssignDefaultOwner()
{
    const CampaignState* state = GetCampaignState();
    const CampaignTuning* tuning = state != nullptr ? state->GetTuning() : nullptr;
    int32_t owner =
        tuning != nullptr ? tuning->GetDefaultOwner(GetEffectiveBlueprint()) : OwnerHost;
    if (owner == OwnerNone)
    {
        m_Owner = OwnerNone;
        m_SquadTabIndex = -1;
        return;
    }
    const CampaignManager* manager = CampaignManager::Instance();
    // SetOwner makes the same change, but it is needed here already: the free tab must be looked
    // up for the owner the squad will really get, not for an absent client.
    if (owner == OwnerClient && (manager == nullptr || !manager->IsNetworkCampaign()))
    {
        owner = OwnerHost;
    }
    // A squad that deployment skips keeps -1 and so uses up none of the owner's tabs.
    int32_t tab = -1;
    if (!IsSkippedByDeployment())
    {
        // Without a campaign state the owner's tabs are this squad's alone: the first one.
        tab = state != nullptr ? state->GetFreeSquadTab(owner) : 0;
    }
    SetOwner(owner, tab);
}

// Doubt alone does not skip a squad; it counts only together with m_LockedIfDoubting. A plain lock
// is enough by itself.
bool CampaignSquad::IsSkippedByDeployment() const
{
    return m_Locked || (m_LockedIfDoubting && m_InDoubt);
}

// The given description wins; the running campaign's is the fallback. A missing table is logged
// but does not stop the load, so m_LevelTable can be null afterwards.
void CampaignSquad::SelectLevelTable(const CampaignDescription* description, const char* source)
{
    m_LevelTable =
        GetCampaignLevelTable(description != nullptr ? description : GetStateDescription());
    if (m_LevelTable == nullptr || m_LevelTable->Rows().empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                              "The campaign's level table is missing or empty; squads stay at "
                              "the first level without points.");
    }
}

// Brings freshly read points within the blueprint's caps and makes the three sets of points agree.
// The blueprint must be known before the call, and the readers equip no item until after it.
void CampaignSquad::SettleReadAttributePoints(const CampaignDescription* description)
{
    // Without leveling data no cap applies. With a cap of 10, a stored 12 becomes 10 and a stored
    // 7 stays.
    if (const SquadLevelingExtInfo* leveling = GetLevelingExt())
    {
        for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
        {
            // Unsigned: a cap of -1 leaves the value as it is.
            const uint32_t cap = static_cast<uint32_t>(leveling->GetMaxAttributePoints(category));
            m_oldSpentAttributePoints.Set(std::min(m_oldSpentAttributePoints.Get(category), cap),
                                          category);
        }
    }
    // Runs on the capped values and before the copies below, so the spent and deployed sets start
    // from its result.
    AutoAllocateAttributePoints(m_oldSpentAttributePoints, description);
    m_spentAttributePoints = m_oldSpentAttributePoints;
    m_DeployedAttributePoints = m_oldSpentAttributePoints;
}

void CampaignSquad::ClearSlots()
{
    m_Slots.fill(WargearItemEntry{});
}

// Takes only a squad blueprint with a first unit; otherwise it returns false and the old blueprint
// stays. Items and points are not touched.
bool CampaignSquad::SetBlueprint(const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr || blueprint->GetType() != BGT_Squad ||
        GetFirstUnit(blueprint) == nullptr)
    {
        return false;
    }
    m_PBG = blueprint;
    return true;
}

void CampaignSquad::LoadProfile(Velloc& state, const CampaignDescription* description)
{
    *this = CampaignSquad();
    // Must follow the reset above, which would otherwise discard the chosen table.
    SelectLevelTable(description, kProfileSource);
    char name[kNameBufferSize] = {};
    if (state.GetString("blueprint", name, sizeof(name)))
    {
        m_PBG = FindSquadBlueprint(name);
    }
    // Without a usable blueprint the rest of the entry is not read, and the remaining fields keep
    // their defaults.
    if (GetFirstUnit(m_PBG) == nullptr)
    {
        return;
    }
    ReadFloat(state, "experience", m_Experience);
    state.GetBoolean("level_changed", m_LevelChanged);
    if (state.PushTable("attributes"))
    {
        for (const auto& [key, category] : kAttributeKeys)
        {
            // Once the table exists, a missing attribute counts as 0 points.
            m_oldSpentAttributePoints.Set(ReadUnsigned(state, key), category);
        }
        state.PopTable();
    }
    // Needs both the blueprint, for the caps, and the raw points read above.
    SettleReadAttributePoints(description);

    ClearSlots();
    if (state.PushTable("inventory"))
    {
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            // Slots are found by name, so their order in the profile does not matter and an absent
            // one stays empty. Nothing was pushed in that case, so the continue rightly bypasses
            // the PopTable below.
            if (!state.PushTable(kSlotNames[static_cast<size_t>(slot)]))
            {
                continue;
            }
            WargearItemEntry entry;
            if (ReadItemEntryProfile(entry, state))
            {
                Equip(slot, entry, nullptr);
            }
            // Pops whether or not the item could be read, so the next slot is again looked up in
            // "inventory".
            state.PopTable();
        }
        state.PopTable();
    }

    state.GetBoolean("locked", m_Locked);
    state.GetBoolean("will_deploy", m_WillDeploy);
    // Owner and tab are stored as read, without passing through SetOwner.
    GetCampaignInt(state, "owner", m_Owner);
    GetCampaignInt(state, "squad_tab_index", m_SquadTabIndex);
    GetCampaignInt(state, "additional_discretionary_points", m_additionalDiscretionaryPoints);
    if (state.PushTable("additional_bonus_points"))
    {
        for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
        {
            m_additionalBonusAttributePoints.Set(ReadUnsigned(state, kCategoryNames[category]),
                                                 category);
        }
        state.PopTable();
    }
    GetCampaignInt(state, "preferred_owner", m_PreferredOwner);
    state.GetBoolean("is_in_doubt", m_InDoubt);
    state.GetBoolean("locked_if_doubting", m_LockedIfDoubting);
    state.GetBoolean("keep_during_import", m_KeepDuringImport);
    char support[kNameBufferSize] = {};
    if (state.GetString("support_blueprint", support, sizeof(support)))
    {
        m_SupportBlueprint = FindSquadBlueprint(support);
    }
    // The mode used when the profile has no such key.
    int32_t mode = kDeployHero;
    GetCampaignInt(state, "deployment_mode", mode);
    SetDeploymentMode(mode);
    ValidateWargear(nullptr);
}

// ReadBinaryRecord reads these fields in exactly this order, without names or markers, so a field
// added, removed or moved here needs a new version and a matching branch there. The spent points
// are written, and the reader puts them into the old set before settling copies them back.
void CampaignSquad::WriteBinary(fs::ByteStreamAdapter& out) const
{
    out.WriteInt32(kBinaryVersion);
    // A missing blueprint is written as an empty name, so the record keeps its shape.
    out.WriteString(m_PBG != nullptr ? std::string_view(m_PBG->GetFilename()) : std::string_view());
    out.WriteFloat(m_Experience);
    out.WriteBool(m_LevelChanged);
    for (const uint32_t category : kSpentBinaryOrder)
    {
        out.WriteInt32(static_cast<int32_t>(m_spentAttributePoints.Get(category)));
    }
    out.WriteInt32(static_cast<int32_t>(m_spentAttributePoints.Get(AttributePoints::kOffense)));
    // The slot count goes ahead of the items, and the reader goes by it rather than by its own
    // constant.
    out.WriteInt32(kSlotCount);
    for (const WargearItemEntry& entry : m_Slots)
    {
        WriteItemEntryBinary(entry, out);
    }
    out.WriteBool(m_Locked);
    out.WriteInt32(m_Owner);
    out.WriteInt32(m_SquadTabIndex);
    out.WriteInt32(m_additionalDiscretionaryPoints);
    for (const uint32_t category : kBonusBinaryOrder)
    {
        out.WriteInt32(static_cast<int32_t>(m_additionalBonusAttributePoints.Get(category)));
    }
    out.WriteInt32(
        static_cast<int32_t>(m_additionalBonusAttributePoints.Get(AttributePoints::kOffense)));
    out.WriteInt32(m_PreferredOwner);
    out.WriteBool(m_InDoubt);
    out.WriteBool(m_LockedIfDoubting);
    out.WriteBool(m_KeepDuringImport);
    out.WriteBool(m_WillDeploy);
    out.WriteString(m_SupportBlueprint != nullptr
                        ? std::string_view(m_SupportBlueprint->GetFilename())
                        : std::string_view());
    out.WriteInt32(m_DeploymentMode);
}

bool CampaignSquad::ReadBinary(fs::ByteStreamAdapter& in, const CampaignDescription* description)
{
    try
    {
        // The record is read into a scratch squad and moved over only when complete. On a refusal
        // or a short stream this squad is unchanged, though the stream has already advanced.
        CampaignSquad scratch;
        if (!scratch.ReadBinaryRecord(in, description))
        {
            return false;
        }
        *this = std::move(scratch);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// Expects a default squad, as ReadBinary supplies: fields that an older version lacks are not
// assigned and keep their defaults. Values no longer kept are still read, because skipping one
// would shift everything after it. Throws on a short stream, which ReadBinary catches.
bool CampaignSquad::ReadBinaryRecord(fs::ByteStreamAdapter& in,
                                     const CampaignDescription* description)
{
    const int32_t version = in.ReadInt32();
    if (version < 1 || version > kBinaryVersion)
    {
        return false;
    }
    SelectLevelTable(description, kBinarySource);
    char name[kNameBufferSize] = {};
    in.ReadString(name, sizeof(name));
    // An unknown name gives a null blueprint, but unlike LoadProfile the reading goes on, so that
    // the stream ends behind this record.
    m_PBG = FindSquadBlueprint(name);
    m_Experience = in.ReadFloat();
    m_LevelChanged = in.ReadBool();

    for (const uint32_t category : kSpentBinaryOrder)
    {
        // A negative number turns into a huge unsigned one: -1 becomes 4294967295, which a cap of
        // 10 then brings down to 10.
        m_oldSpentAttributePoints.Set(static_cast<uint32_t>(in.ReadInt32()), category);
    }
    // The integers in this block by version: 5 up to version 7 (four points, one dropped), 7 in
    // versions 8 and 9 (offense and a second dropped value added), 5 from version 10 (four points
    // and offense).
    if (version < 10)
    {
        in.ReadInt32();
    }
    if (version >= 8)
    {
        m_oldSpentAttributePoints.Set(static_cast<uint32_t>(in.ReadInt32()),
                                      AttributePoints::kOffense);
        if (version < 10)
        {
            in.ReadInt32();
        }
    }
    SettleReadAttributePoints(description);

    ClearSlots();
    const int32_t count = in.ReadInt32();
    // Refuses an impossible count before looping. At 9 bytes an item, 100 bytes left allow 11
    // items (99) but not 12 (108). The product is 64-bit, so a large count cannot wrap.
    if (count < 0 || static_cast<uint64_t>(count) * kMinItemEntryBytes > in.GetStream().Remaining())
    {
        return false;
    }
    if (count > kSlotCount)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kBinarySource,
                              "CampaignSquad inventory contains too many items. Excess items "
                              "will be ignored.");
    }
    for (int32_t i = 0; i < count; ++i)
    {
        WargearItemEntry entry;
        // Items beyond the last slot are read too, though not equipped, since the fields below
        // start after the final item. An entry without a blueprint leaves its slot empty.
        ReadItemEntryBinary(entry, in);
        if (i < kSlotCount && entry.m_PBG != nullptr)
        {
            Equip(i, entry, nullptr);
        }
    }

    m_Locked = in.ReadBool();
    m_Owner = in.ReadInt32();
    m_SquadTabIndex = in.ReadInt32();
    if (version >= 3 && version <= 9)
    {
        in.ReadInt32();
    }
    // Again counted in integers: 6 in versions 4 to 7 (discretionary, four bonuses, one dropped),
    // 8 in versions 8 and 9, and 6 from version 10, where offense stays and both dropped values
    // are gone.
    if (version >= 4)
    {
        m_additionalDiscretionaryPoints = in.ReadInt32();
        for (const uint32_t category : kBonusBinaryOrder)
        {
            m_additionalBonusAttributePoints.Set(static_cast<uint32_t>(in.ReadInt32()), category);
        }
        if (version < 10)
        {
            in.ReadInt32();
        }
        if (version >= 8)
        {
            m_additionalBonusAttributePoints.Set(static_cast<uint32_t>(in.ReadInt32()),
                                                 AttributePoints::kOffense);
            if (version <= 9)
            {
                in.ReadInt32();
            }
        }
    }
    if (version >= 5)
    {
        m_PreferredOwner = in.ReadInt32();
    }
    if (version >= 6)
    {
        m_InDoubt = in.ReadBool();
        m_LockedIfDoubting = in.ReadBool();
    }
    if (version >= 7)
    {
        m_KeepDuringImport = in.ReadBool();
    }
    if (version >= 9)
    {
        m_WillDeploy = in.ReadBool();
    }
    if (version >= 11)
    {
        char support[kNameBufferSize] = {};
        in.ReadString(support, sizeof(support));
        // An empty name means no support squad, so no lookup is made.
        m_SupportBlueprint = support[0] != '\0' ? FindSquadBlueprint(support) : nullptr;
        SetDeploymentMode(in.ReadInt32());
    }
    // Comes after the items and the remaining fields, so it judges the squad as fully loaded.
    ValidateWargear(nullptr);
    return true;
}

// Feeds the values in a fixed order, on which the CRC depends, so two machines agree only if they
// run the same sequence. The static keys are looked up once, on the first call.
void CampaignSquad::AddToChecksum(CRCBlock& block) const
{
    static const Dictionary::Key s_pbg = keyedCRCEntry::s_dictionary.GetKey("m_PBG");
    static const Dictionary::Key s_experience = keyedCRCEntry::s_dictionary.GetKey("m_Experience");
    static const Dictionary::Key s_levelChanged =
        keyedCRCEntry::s_dictionary.GetKey("m_LevelChanged");
    static const Dictionary::Key s_inventory = keyedCRCEntry::s_dictionary.GetKey("Inventory");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Count");
    static const Dictionary::Key s_spent =
        keyedCRCEntry::s_dictionary.GetKey("m_spentAttributePoints");
    static const Dictionary::Key s_oldSpent =
        keyedCRCEntry::s_dictionary.GetKey("m_oldSpentAttributePoints");
    static const Dictionary::Key s_bonus =
        keyedCRCEntry::s_dictionary.GetKey("m_bonusAttributePoints");
    static const Dictionary::Key s_total =
        keyedCRCEntry::s_dictionary.GetKey("m_totalDiscretionaryAttributePoints");
    static const Dictionary::Key s_locked = keyedCRCEntry::s_dictionary.GetKey("m_Locked");
    static const Dictionary::Key s_owner = keyedCRCEntry::s_dictionary.GetKey("m_Owner");
    static const Dictionary::Key s_tab = keyedCRCEntry::s_dictionary.GetKey("m_SquadTabIndex");
    static const Dictionary::Key s_additionalBonus =
        keyedCRCEntry::s_dictionary.GetKey("m_additionalBonusAttributePoints");
    static const Dictionary::Key s_additionalPoints =
        keyedCRCEntry::s_dictionary.GetKey("m_additionalDiscretionaryPoints");
    static const Dictionary::Key s_preferredOwner =
        keyedCRCEntry::s_dictionary.GetKey("m_PreferredOwner");
    static const Dictionary::Key s_inDoubt = keyedCRCEntry::s_dictionary.GetKey("m_InDoubt");
    static const Dictionary::Key s_lockedIfDoubting =
        keyedCRCEntry::s_dictionary.GetKey("m_LockedIfDoubting");
    static const Dictionary::Key s_keep = keyedCRCEntry::s_dictionary.GetKey("m_KeepDuringImport");
    static const Dictionary::Key s_willDeploy = keyedCRCEntry::s_dictionary.GetKey("m_WillDeploy");

    // Not static like the others, because the section's name is this squad's blueprint file and
    // differs between squads.
    PushCRCSection(block, keyedCRCEntry::s_dictionary.GetKey(FileNameOf(m_PBG)));
    AddCRCValue(block, s_pbg, m_PBG != nullptr ? m_PBG->GetID() : 0u);
    AddCRCValue(block, s_experience, m_Experience);
    AddCRCValue(block, s_levelChanged, m_LevelChanged);
    PushCRCSection(block, s_inventory);
    AddCRCValue(block, s_count, static_cast<int32_t>(kSlotCount));
    // Empty slots are added as well, so the same item in another slot gives another sequence.
    for (const WargearItemEntry& entry : m_Slots)
    {
        AddItemEntryToChecksum(entry, block);
    }
    PopCRCSection(block);
    AddPointsSection(block, s_spent, m_spentAttributePoints);
    AddPointsSection(block, s_oldSpent, m_oldSpentAttributePoints);
    AddPointsSection(block, s_bonus, m_bonusAttributePoints);
    AddPointsSection(block, s_total, m_totalDiscretionaryAttributePoints);
    AddCRCValue(block, s_locked, m_Locked);
    AddCRCValue(block, s_owner, m_Owner);
    AddCRCValue(block, s_tab, m_SquadTabIndex);
    AddPointsSection(block, s_additionalBonus, m_additionalBonusAttributePoints);
    AddCRCValue(block, s_additionalPoints, m_additionalDiscretionaryPoints);
    AddCRCValue(block, s_preferredOwner, m_PreferredOwner);
    AddCRCValue(block, s_inDoubt, m_InDoubt);
    AddCRCValue(block, s_lockedIfDoubting, m_LockedIfDoubting);
    AddCRCValue(block, s_keep, m_KeepDuringImport);
    AddCRCValue(block, s_willDeploy, m_WillDeploy);
    // Closes the section named after the blueprint; the inventory's own section was closed above.
    PopCRCSection(block);
}

// The main blueprint comes first. A support blueprint is listed only along with it, so a squad
// without a main blueprint gives an empty list.
std::vector<const PropertyBagGroup*> CampaignSquad::GetBlueprints() const
{
    std::vector<const PropertyBagGroup*> out;
    if (m_PBG != nullptr)
    {
        out.push_back(m_PBG);
        if (m_SupportBlueprint != nullptr)
        {
            out.push_back(m_SupportBlueprint);
        }
    }
    return out;
}

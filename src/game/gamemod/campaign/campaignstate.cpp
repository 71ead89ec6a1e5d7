/*
 * Keeps the state of one campaign: the commander's name and GUID, wargear, squads, planets with
 * their missions, and records of progress such as completed goals and kill counts. When a squad is
 * equipped, CanEquip checks the request first, the item then leaves its inventory list, and
 * whatever the squad hands back returns to the inventory through ReturnItems. Missions share one
 * flat numbering that runs through the planets in order. SetCurrentMission stores such a number,
 * and the current-mission, weather and precache queries resolve it again at each call. Index
 * lookups answer a bad index with a neutral value such as null, 0 or -1.
 */
#include "game/gamemod/campaign/campaignstate.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"

namespace
{
// The manager's default commander name; the localised default without a manager.
LocString DefaultCommanderName()
{
    // Looked up at each call, so the answer follows the manager: the same state can show another
    // default name once a manager exists.
    CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetDefaultCommanderName()
                              : Localizer::GetString(CampaignManager::kDefaultCommanderNameId);
}

// Digits only: 36 characters of text minus 4 dashes leaves 32, two for each of the 16 bytes.
constexpr size_t kGuidDigits = 32;
// Where the dashes of a GUID's text stand: 8-4-4-4-12 hex digits.
constexpr std::array<size_t, 4> kGuidDashes = {8, 13, 18, 23};
constexpr size_t kGuidTextLength = 36;

// The 16 bytes of a GUID text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (any case, optionally in
// braces); false for anything else.
bool ParseGuid(std::string_view text, std::array<uint8_t, 16>& out)
{
    // Braces are stripped only as a pair around a text of exactly 38 characters; a single brace
    // leaves a wrong length and fails the next test.
    if (text.size() == kGuidTextLength + 2 && text.front() == '{' && text.back() == '}')
    {
        text = text.substr(1, kGuidTextLength);
    }
    if (text.size() != kGuidTextLength)
    {
        return false;
    }
    size_t digit = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A dash must stand at each of these four positions and is not counted as a digit, so
        // digit lags behind i: at i = 9, after the first dash, digit is 8 and the write goes to
        // byte 4.
        if (std::find(kGuidDashes.begin(), kGuidDashes.end(), i) != kGuidDashes.end())
        {
            if (text[i] != '-')
            {
                return false;
            }
            continue;
        }
        const int value = base::HexDigitValue(text[i]);
        if (value < 0)
        {
            // Bytes read before the bad character stay written in out, so a caller must not use
            // out after a false result.
            return false;
        }
        uint8_t& byte = out[digit / 2];
        // The first digit of a pair replaces the whole byte and the second is merged in: "A7"
        // gives 0xA0, then 0xA7. Because of the replacement, out needs no clearing beforehand.
        byte = static_cast<uint8_t>(digit % 2 == 0 ? value << 4 : byte | value);
        ++digit;
    }
    return digit == kGuidDigits;
}

// Writes upper-case digits with dashes and no braces, so a text that went through ParseGuid comes
// back in this one form whatever its case or braces were.
void FormatGuid(const std::array<uint8_t, 16>& bytes, CampaignState::GuidText& out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kGuidTextLength);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The length of the text so far tells where a dash is due. After 4 bytes it is 8, so a
        // dash goes in; two more bytes bring it from 9 to 13, the next dash position. Dashes fall
        // only between whole bytes, so testing once per byte is enough.
        if (std::find(kGuidDashes.begin(), kGuidDashes.end(), text.size()) != kGuidDashes.end())
        {
            text.push_back('-');
        }
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xF]);
    }
    SetFixedText(out, text);
}

// A random (version 4) GUID from the operating system's entropy, never the simulation's stream.
std::array<uint8_t, 16> NewGuid()
{
    std::random_device source;
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        // One 32-bit draw fills four bytes, lowest byte first, so four draws make up the 16 bytes.
        const uint32_t value = source();
        for (size_t j = 0; j < 4; ++j)
        {
            bytes[i + j] = static_cast<uint8_t>(value >> (8 * j));
        }
    }
    // These two lines set the marks of a version 4 GUID and keep the other bits random. Byte 6
    // gets the high digit 4 (0xAB becomes 0x4B), and byte 8 gets the top bits 10 (0xFF becomes
    // 0xBF). They must follow the loop, which would otherwise overwrite them.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

// Null and zero-length names count as the same thing; the name lookups below use this to turn both
// away before comparing.
bool IsEmptyName(const char* name)
{
    return name == nullptr || name[0] == '\0';
}

// An empty name is never found, even if the list itself holds an empty entry.
bool ContainsName(const std::vector<CampaignState::Text>& names, const char* name)
{
    return !IsEmptyName(name) &&
           std::any_of(names.begin(), names.end(),
                       [name](const CampaignState::Text& text)
                       { return CampaignNameEquals(CampaignTextView(text), name); });
}

// Compares pointers, not file names or ids: two separate blueprint objects with equal content are
// different entries here.
bool ContainsBlueprint(const std::vector<const PropertyBagGroup*>& list,
                       const PropertyBagGroup* blueprint)
{
    return std::find(list.begin(), list.end(), blueprint) != list.end();
}
}  // namespace

bool CampaignState::ProfileKeyLess::operator()(const ProfileKey& a, const ProfileKey& b) const
{
    // The comparison stops at the first terminator or after all but the last character of the
    // array, so a key can't be read past its end and bytes behind the terminator don't affect the
    // order.
    return std::strncmp(a.data(), b.data(), a.size() - 1) < 0;
}

// Orders keys by the text they stand for rather than by their own value, so the order of a
// container using it doesn't depend on which key a text was given. Two keys with equal text count
// as one.
bool CampaignState::KeyTextLess::operator()(Dictionary::Key a, Dictionary::Key b) const
{
    const Dictionary& dictionary = Dictionary::Instance();
    return std::strcmp(dictionary.GetString(a), dictionary.GetString(b)) < 0;
}

// ---- Construction and identity ---------------------------------------------------------------

CampaignState::CampaignState(CampaignTuning* tuning, Random* random, bool local)
    : m_Name(Localizer::GetString(kNewCommanderNameId)),
      m_bIsLocal(local),
      m_LuaState(std::make_unique<CampaignLuaState>()),
      m_Random(random),
      m_DeployCountTotal(kMissionKindCount, 0),
      m_Tuning(tuning)
{
    // Without a text InitGuid draws a random GUID, so a new state has an identity at once; a later
    // call with a valid text replaces it.
    InitGuid(nullptr);
}

// The event system may already be gone or may never have had this state as a listener, so both are
// tested before the removal.
CampaignState::~CampaignState()
{
    // A state replaced or dropped while its mission runs no longer hears the match's events.
    if (GameEventSys* events = GameEventSys::Instance();
        events != nullptr && events->HasListener(this))
    {
        events->RemoveListener(this);
    }
    ClearInventory();
}

// Takes over the GUID in text, or makes a new one if text is null or malformed. A bad text is not
// reported: the state simply ends up with a different identity. Bytes that a failed parse left
// behind don't matter, as NewGuid's result replaces all 16.
void CampaignState::InitGuid(const char* text)
{
    std::array<uint8_t, 16> bytes{};
    if (text == nullptr || !ParseGuid(text, bytes))
    {
        bytes = NewGuid();
    }
    FormatGuid(bytes, m_Guid);
}

void CampaignState::SetCampaignId(std::string_view id)
{
    SetCampaignText(m_CampaignId, id);
}

// Sets the completion mark and the three text ids together. Each call overwrites the ids of the
// one before.
void CampaignState::SetCompleteExtended(int32_t titleLocId, int32_t descLocId,
                                        int32_t secondTitleLocId)
{
    CampaignTracef("CAMPAIGNSTATE: Is Now Complete (Extended)!");
    m_bIsComplete = true;
    m_CompleteTitleLocId = titleLocId;
    m_CompleteDescLocId = descLocId;
    m_CompleteSecondTitleLocId = secondTitleLocId;
}

LocString CampaignState::GetCommanderName() const
{
    // An unverified name is hidden, not lost: m_Name keeps its value while callers see the
    // default.
    return m_bNameVerified ? m_Name : DefaultCommanderName();
}

void CampaignState::VerifyName()
{
    // The account service offers no text check: nothing would ever answer, so the name keeps
    // its verified mark instead of falling back to the default name for good.
}

void CampaignState::OnAccountEvent(const Net::AccountEvent& /*event*/)
{
    // No account event carries a text check's answer (see VerifyName).
}

void CampaignState::SetFlag(int32_t bits, bool on)
{
    // Changes only the given bits. With 5 (binary 101) stored, switching off 3 (binary 011) leaves
    // 4, and switching on 3 gives 7.
    m_UIVisibility = on ? (m_UIVisibility | bits) : (m_UIVisibility & ~bits);
}

// ---- Inventory and equipment -------------------------------------------------------------------

int32_t CampaignState::AddInventory(const WargearItemEntry& item)
{
    // An item whose blueprint is missing or failed to load is logged and refused before its type
    // is asked for.
    if (item.m_PBG == nullptr || !item.m_PBG->IsLoadedWithoutProblems())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign,
                              "CampaignState::AddInventory", "Invalid wargear: %s",
                              item.m_PBG != nullptr ? item.m_PBG->GetFilename().c_str() : "");
        return -1;
    }
    const int32_t type = GetWargearType(item.m_PBG);
    if (type == kConsumableType)
    {
        return -1;
    }
    // Picks the first empty slot, or the position just past the end if there is none: a list
    // holding item, null, item gives 1, a full list of three gives 3. For a type outside the lists
    // the slot stays 0, and the call below still runs so that it can trace the failure.
    int32_t slot = 0;
    if (type >= 0 && type < kInventoryTypeCount)
    {
        const InventoryList& list = m_Inventory[static_cast<size_t>(type)];
        const auto empty = std::find(list.begin(), list.end(), nullptr);
        slot = static_cast<int32_t>(empty - list.begin());
    }
    AddInventory(item, slot);
    // The chosen slot was empty or just past the end, so the other overload used exactly this one.
    // Default items are never stored, hence -1 for them.
    return type >= 0 && type < kInventoryTypeCount && !item.m_Default ? slot : -1;
}

// Stores a copy of the item in the wanted slot. Default items, consumables and negative slots are
// dropped without a message, while an unknown type leaves a trace. The caller isn't told which
// slot was used, and it may differ from the one asked for.
void CampaignState::AddInventory(const WargearItemEntry& item, int32_t slot)
{
    if (item.m_Default || slot < 0)
    {
        return;
    }
    const int32_t type = GetWargearType(item.m_PBG);
    if (type == kConsumableType)
    {
        return;
    }
    if (type < 0 || type >= kInventoryTypeCount)
    {
        CampaignTracef("CampaignState::AddInventory - failed. invalid wargear type[%d]. [%s]", type,
                       item.m_PBG != nullptr ? item.m_PBG->GetFilename().c_str() : "");
        return;
    }
    InventoryList& list = m_Inventory[static_cast<size_t>(type)];
    if (static_cast<size_t>(slot) < list.size() && list[static_cast<size_t>(slot)] != nullptr)
    {
        // A held slot keeps its item: the new one goes to the first empty slot.
        const auto empty = std::find(list.begin(), list.end(), nullptr);
        slot = static_cast<int32_t>(empty - list.begin());
    }
    // The list grows to reach the slot and the gap is filled with null entries: slot 5 in a list
    // of two makes six entries, with 2, 3 and 4 empty. Code that walks a list must therefore
    // expect nulls.
    if (list.size() <= static_cast<size_t>(slot))
    {
        list.resize(static_cast<size_t>(slot) + 1);
    }
    list[static_cast<size_t>(slot)] = std::make_unique<WargearItemEntry>(item);
}

// Only the first item may ask for the given slot; the rest go to the first empty slot of their own
// type's list. A negative slot lets the first item do the same.
void CampaignState::AddInventoryItems(const std::vector<WargearItemEntry>& items, int32_t slot)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i == 0 && slot >= 0)
        {
            AddInventory(items[i], slot);
        }
        else
        {
            AddInventory(items[i]);
        }
    }
}

// Counts slots, not items: empty slots in between are included, so this is the bound for an index
// and not the number of things owned.
int32_t CampaignState::GetInventoryCount(int32_t type) const
{
    return type >= 0 && type < kInventoryTypeCount
               ? static_cast<int32_t>(m_Inventory[static_cast<size_t>(type)].size())
               : 0;
}

// Null means either a bad index or an empty slot. The list owns the entry, so the pointer ends
// with the item being taken out or the inventory being cleared.
const WargearItemEntry* CampaignState::GetInventoryItem(int32_t type, int32_t index) const
{
    if (index < 0 || index >= GetInventoryCount(type))
    {
        return nullptr;
    }
    return m_Inventory[static_cast<size_t>(type)][static_cast<size_t>(index)].get();
}

// Hands out a copy and leaves the slot empty instead of erasing it, so the indices of the other
// items stay valid. If there was nothing to take, the result is a default-constructed entry.
WargearItemEntry CampaignState::TakeInventoryItem(int32_t type, int32_t index)
{
    WargearItemEntry item;
    if (index >= 0 && index < GetInventoryCount(type))
    {
        std::unique_ptr<WargearItemEntry>& slot =
            m_Inventory[static_cast<size_t>(type)][static_cast<size_t>(index)];
        if (slot != nullptr)
        {
            item = *slot;
            slot.reset();
        }
    }
    return item;
}

void CampaignState::MoveInventoryItem(int32_t type, int32_t from, int32_t to)
{
    const int32_t count = GetInventoryCount(type);
    if (type < 0 || type >= kInventoryTypeCount || from < 0 || to < 0 || from == to)
    {
        return;
    }
    InventoryList& list = m_Inventory[static_cast<size_t>(type)];
    const bool fromInside = from < count;
    const bool toInside = to < count;
    // With both positions in the list the two slots trade places, and either may be empty, so
    // nothing is overwritten.
    if (fromInside && toInside)
    {
        std::swap(list[static_cast<size_t>(from)], list[static_cast<size_t>(to)]);
    }
    else if (fromInside && list[static_cast<size_t>(from)] != nullptr)
    {
        // The target lies past the end, so the list grows first. With three entries, moving 1 to 5
        // makes six, puts the item in 5 and leaves 1 empty. The elements are indexed only after
        // the resize because it can relocate them.
        list.resize(static_cast<size_t>(to) + 1);
        list[static_cast<size_t>(to)] = std::move(list[static_cast<size_t>(from)]);
    }
    else if (toInside && list[static_cast<size_t>(to)] != nullptr)
    {
        list.resize(static_cast<size_t>(from) + 1);
        list[static_cast<size_t>(from)] = std::move(list[static_cast<size_t>(to)]);
    }
}

// Checks indices and the presence of squad and item here, then leaves the decision on the slot to
// the squad. Nothing in this state changes, so it can be asked ahead of an actual equip;
// displacedSlots is passed straight through to the squad.
bool CampaignState::CanEquip(int32_t squadIndex, int32_t slot, int32_t type, int32_t index,
                             std::vector<int32_t>* displacedSlots) const
{
    if (squadIndex < 0 || squadIndex >= GetSquadCount() || type < 0 || type >= 5 || index < 0 ||
        index >= GetInventoryCount(type))
    {
        return false;
    }
    const CampaignSquad* squad = m_Squads[static_cast<size_t>(squadIndex)].get();
    const WargearItemEntry* item = GetInventoryItem(type, index);
    return squad != nullptr && item != nullptr && squad->CanEquip(*item, slot, displacedSlots);
}

// Puts items a squad gave up back into the inventory. The first takes the slot that the newly
// equipped item left, provided it has the same type and the slot is empty, so a plain exchange
// happens in place. After equipping type 2 from index 3, a displaced type 2 item lands in slot 3,
// and further items go to the first empty slots of their lists.
void CampaignState::ReturnItems(const std::vector<WargearItemEntry>& items, int32_t type,
                                int32_t vacated)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i == 0 && GetWargearType(items[i].m_PBG) == type &&
            GetInventoryItem(type, vacated) == nullptr)
        {
            AddInventory(items[i], vacated);
        }
        else
        {
            AddInventory(items[i]);
        }
    }
}

bool CampaignState::Equip(int32_t squadIndex, int32_t slot, int32_t type, int32_t index)
{
    if (!CanEquip(squadIndex, slot, type, index))
    {
        return false;
    }
    CampaignSquad& squad = *m_Squads[static_cast<size_t>(squadIndex)];
    // The inventory entry is destroyed here, so the item is held as a copy. Taking it before
    // ReturnItems runs is what makes the slot at index free for the displaced item.
    const WargearItemEntry item = TakeInventoryItem(type, index);
    WargearItemList collected;
    squad.Equip(slot, item, &collected);
    // Fills the same list as the equip, so items the squad gives up in this step also return to
    // the inventory instead of being lost.
    squad.RevalidateWargear(&collected);
    ReturnItems(collected, type, index);
    return true;
}

bool CampaignState::Unequip(int32_t squadIndex, int32_t slot, int32_t inventoryIndex)
{
    if (squadIndex < 0 || squadIndex >= GetSquadCount() || slot < 0 ||
        slot >= CampaignSquad::kSlotCount)
    {
        return false;
    }
    CampaignSquad& squad = *m_Squads[static_cast<size_t>(squadIndex)];
    const WargearItemEntry* equipped = squad.GetSlotItem(slot);
    // Default wargear can't be taken off; the inventory wouldn't accept it anyway, as AddInventory
    // drops default items.
    if (equipped == nullptr || equipped->m_PBG == nullptr || equipped->m_Default)
    {
        return false;
    }
    WargearItemList removed;
    squad.Unequip(slot, &removed);
    // The first removed item asks for inventoryIndex. If that slot is held it goes to the first
    // empty one, and a negative index means no preference.
    AddInventoryItems(removed, inventoryIndex);
    return true;
}

// Exchanges an inventory item for the one a squad wears. Unlike Equip it needs a real item in the
// slot: an empty slot or default wargear gives false and changes nothing.
bool CampaignState::EquipWithSwap(int32_t squadIndex, int32_t slot, int32_t type, int32_t index)
{
    if (slot < 0 || slot >= CampaignSquad::kSlotCount || type < 0 || type >= kInventoryTypeCount ||
        !CanEquip(squadIndex, slot, type, index))
    {
        return false;
    }
    CampaignSquad& squad = *m_Squads[static_cast<size_t>(squadIndex)];
    const WargearItemEntry* equipped = squad.GetSlotItem(slot);
    if (equipped == nullptr || equipped->m_PBG == nullptr || equipped->m_Default)
    {
        return false;
    }
    // The unequip, the equip and the revalidation share one list, and ReturnItems runs last. By
    // then TakeInventoryItem has emptied the slot at index, so the old item can move into it.
    WargearItemList removed;
    squad.UnequipSlot(slot, &removed);
    const WargearItemEntry item = TakeInventoryItem(type, index);
    squad.Equip(slot, item, &removed);
    squad.RevalidateWargear(&removed);
    ReturnItems(removed, type, index);
    return true;
}

// Tells whether a piece of wargear is already accounted for anywhere in the campaign, compared by
// blueprint pointer. That is wider than owning it: an item in the destroyed or dropped lists, or
// one still on offer as an active mission's reward, also counts.
bool CampaignState::HasWargear(const PropertyBagGroup* wargear) const
{
    if (wargear == nullptr || wargear->GetFilename().empty())
    {
        return false;
    }
    const int32_t type = GetWargearType(wargear);
    if (type < 0)
    {
        return false;
    }
    if (ContainsBlueprint(m_DestroyedWargear, wargear) ||
        ContainsBlueprint(m_DroppedWargearPGBVector, wargear))
    {
        return true;
    }
    // A type beyond the inventory lists skips only this search; squads and mission rewards are
    // still looked through.
    if (type < kInventoryTypeCount)
    {
        for (const auto& item : m_Inventory[static_cast<size_t>(type)])
        {
            if (item != nullptr && item->m_PBG == wargear)
            {
                return true;
            }
        }
    }
    for (const auto& squad : m_Squads)
    {
        // The squad test sits in the loop condition, so a null squad ends the loop before its
        // first step.
        for (int32_t slot = 0; squad != nullptr && slot < CampaignSquad::kSlotCount; ++slot)
        {
            const WargearItemEntry* item = squad->GetSlotItem(slot);
            if (item != nullptr && item->m_PBG == wargear)
            {
                return true;
            }
        }
    }
    for (int32_t n = 0; n < GetActiveMissionCount(); ++n)
    {
        const CampaignMission* mission = GetActiveMission(n);
        if (mission != nullptr && mission->GetArmyBuilderWargearReward() == wargear)
        {
            return true;
        }
    }
    return false;
}

// Clears the marks both in the inventory and on the squads, since an item may have moved from one
// to the other while still marked new.
void CampaignState::ClearNewFlags()
{
    for (InventoryList& list : m_Inventory)
    {
        for (auto& item : list)
        {
            if (item != nullptr)
            {
                item->m_New = false;
            }
        }
    }
    for (auto& squad : m_Squads)
    {
        if (squad != nullptr)
        {
            squad->ClearNewFlags();
        }
    }
}

void CampaignState::ClearInventory()
{
    for (InventoryList& list : m_Inventory)
    {
        list.clear();
    }
}

void CampaignState::AddPlayerUpgrade(const PropertyBagGroup* upgrade)
{
    if (upgrade == nullptr)
    {
        return;
    }
    CampaignTracef("CAMPAIGNSTATE: Adding the following player upgrade: %s",
                   upgrade->GetFilename().c_str());
    // Duplicates are kept: adding an upgrade twice gives two entries.
    m_PlayerUpgrades.push_back(upgrade);
}

const PropertyBagGroup* CampaignState::GetPlayerUpgrade(int32_t index) const
{
    return index >= 0 && index < GetPlayerUpgradeCount()
               ? m_PlayerUpgrades[static_cast<size_t>(index)]
               : nullptr;
}

// ---- Squads ------------------------------------------------------------------------------------

CampaignSquad* CampaignState::GetSquad(int32_t index) const
{
    if (index < 0 || index >= GetSquadCount())
    {
        return nullptr;
    }
    CampaignSquad* squad = m_Squads[static_cast<size_t>(index)].get();
    // A squad without a blueprint is treated as absent, so an index below GetSquadCount can still
    // yield null and loops over squads must test the result.
    return squad != nullptr && squad->GetBlueprint() != nullptr ? squad : nullptr;
}

// Matches by blueprint id, not by address, so a squad object from elsewhere finds its counterpart
// here. If several squads share a blueprint, the first one's index is returned.
int32_t CampaignState::GetSquadIndex(const CampaignSquad* squad) const
{
    if (squad == nullptr || squad->GetBlueprint() == nullptr)
    {
        return -1;
    }
    const uint32_t id = squad->GetBlueprint()->GetID();
    for (size_t i = 0; i < m_Squads.size(); ++i)
    {
        const CampaignSquad* other = m_Squads[i].get();
        if (other != nullptr && other->GetBlueprint() != nullptr &&
            other->GetBlueprint()->GetID() == id)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Uses the same test as GetAverageSquadLevel, so the two agree on which squads take part.
int32_t CampaignState::CountAvailableSquads() const
{
    return static_cast<int32_t>(std::count_if(
        m_Squads.begin(), m_Squads.end(),
        [](const auto& squad) { return squad != nullptr && !squad->IsSkippedByDeployment(); }));
}

int32_t CampaignState::GetAverageSquadLevel() const
{
    int32_t count = 0;
    int32_t sum = 0;
    for (const auto& squad : m_Squads)
    {
        if (squad != nullptr && !squad->IsSkippedByDeployment())
        {
            sum += squad->GetLevel();
            ++count;
        }
    }
    if (count == 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "squads.lua",
                              "No unlocked squads loaded, unable to compute average squad level");
        return 0;
    }
    // Integer division drops the fraction: levels 3, 4 and 4 sum to 11 and average 3. The test for
    // zero above is what keeps this from dividing by zero.
    return sum / count;
}

// The flag governs only the attribute points. The achievement check runs either way, and it comes
// after the commits so that it sees the updated squads.
void CampaignState::SnapshotSquadAttributes(bool doIt)
{
    for (auto& squad : m_Squads)
    {
        if (doIt && squad != nullptr)
        {
            squad->CommitAttributePoints();
        }
    }
    // The campaign was saved.
    if (CampaignAchievementHooks* achievements = CampaignAchievementHooks::Get())
    {
        achievements->CheckCampaign(*this);
    }
}

// Finds the lowest tab that none of the owner's available squads holds. With tabs 0, 1 and 3 taken
// the answer is 2. The range includes kMaxSquadTab itself, and -1 means that every tab is taken.
// Squads skipped by deployment don't block a tab.
int32_t CampaignState::GetFreeSquadTab(int32_t owner) const
{
    for (int32_t tab = 0; tab <= kMaxSquadTab; ++tab)
    {
        const bool held =
            std::any_of(m_Squads.begin(), m_Squads.end(),
                        [owner, tab](const auto& squad)
                        {
                            return squad != nullptr && !squad->IsSkippedByDeployment() &&
                                   squad->GetOwner() == owner && squad->GetSquadTabIndex() == tab;
                        });
        if (!held)
        {
            return tab;
        }
    }
    return -1;
}

// ---- Planets and locations
// -----------------------------------------------------------------------

CampaignPlanet* CampaignState::GetPlanet(int32_t index) const
{
    return index >= 0 && index < GetPlanetCount() ? m_Planets[static_cast<size_t>(index)].get()
                                                  : nullptr;
}

CampaignPlanet* CampaignState::GetCurrentPlanet() const
{
    return GetPlanet(m_CurrentPlanetIndex);
}

// Returns the planet's own id text, not the pointer passed in, so the result remains usable after
// the caller's string is gone but not after the planet is.
const char* CampaignState::FindPlanetName(const char* name) const
{
    // An unknown name gives index -1, which GetPlanet turns into null, so no separate test is
    // needed.
    const CampaignPlanet* planet = GetPlanet(FindPlanetIndex(name));
    return planet != nullptr ? planet->id.data() : nullptr;
}

int32_t CampaignState::FindPlanetIndex(const char* name) const
{
    if (IsEmptyName(name))
    {
        return -1;
    }
    for (size_t i = 0; i < m_Planets.size(); ++i)
    {
        if (m_Planets[i] != nullptr && CampaignNameEquals(CampaignTextView(m_Planets[i]->id), name))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

CampaignLocation* CampaignState::FindLocation(const char* id) const
{
    return IsEmptyName(id) ? nullptr : FindLocationById(id, *this);
}

// An unknown location reads as not locked, so false doesn't prove that the location exists.
bool CampaignState::IsLocationLocked(const char* id) const
{
    const CampaignLocation* location = FindLocation(id);
    return location != nullptr && location->IsLocked();
}

void CampaignState::SetLocationLocked(const char* id, bool locked)
{
    // An unknown id is ignored without a message.
    if (CampaignLocation* location = FindLocation(id))
    {
        location->locked = locked;
    }
}

// ---- Missions, goals and events
// --------------------------------------------------------------------

int32_t CampaignState::GetActiveMissionCount() const
{
    int32_t count = 0;
    for (const auto& planet : m_Planets)
    {
        count += planet != nullptr ? planet->GetMissionCount() : 0;
    }
    return count;
}

// Resolves the flat mission number by subtracting each planet's count until the rest fits. With 2,
// 0 and 3 missions on the planets, n = 3 becomes 1 after the first, stays 1 past the second, and
// picks mission 1 of the third. The number is a position, so adding or removing missions on
// earlier planets changes which mission it means.
CampaignMission* CampaignState::GetActiveMission(int32_t n) const
{
    if (n < 0)
    {
        return nullptr;
    }
    for (const auto& planet : m_Planets)
    {
        const int32_t count = planet != nullptr ? planet->GetMissionCount() : 0;
        if (n < count)
        {
            return planet->GetMission(n);
        }
        n -= count;
    }
    return nullptr;
}

// Walks the flat numbering and returns the first mission whose id matches; finished missions still
// on a planet are found too.
CampaignMission* CampaignState::FindMission(const char* name) const
{
    if (IsEmptyName(name))
    {
        return nullptr;
    }
    for (int32_t n = 0; n < GetActiveMissionCount(); ++n)
    {
        CampaignMission* mission = GetActiveMission(n);
        if (mission != nullptr && CampaignNameEquals(mission->GetId(), name))
        {
            return mission;
        }
    }
    return nullptr;
}

int32_t CampaignState::GetMissionIndexForLocation(int32_t planetIndex, const char* locationId) const
{
    const CampaignPlanet* target = GetPlanet(planetIndex);
    if (target == nullptr || IsEmptyName(locationId))
    {
        return -1;
    }
    // Builds the number that GetActiveMission understands: all missions on the planets before this
    // one, plus one for each location with a mission ahead of the wanted one. With 2 missions on
    // planet 0 and one location with a mission ahead of the wanted one on planet 1, the result is
    // 3.
    int32_t index = 0;
    for (int32_t p = 0; p < planetIndex; ++p)
    {
        index += m_Planets[static_cast<size_t>(p)] != nullptr
                     ? m_Planets[static_cast<size_t>(p)]->GetMissionCount()
                     : 0;
    }
    for (const auto& location : target->locations)
    {
        if (location == nullptr)
        {
            continue;
        }
        if (CampaignNameEquals(CampaignTextView(location->id), locationId))
        {
            break;
        }
        index += location->GetMission() != nullptr ? 1 : 0;
    }
    return index < GetActiveMissionCount() ? index : -1;
}

void CampaignState::SetCurrentMission(int32_t n)
{
    // The number is stored before it is checked, so passing one outside the range, such as -1,
    // leaves the state with no current mission.
    m_DeployedMissionIndex = n;
    const CampaignMission* mission = GetActiveMission(n);
    if (mission == nullptr)
    {
        return;
    }
    const CampaignLocation* location = mission->GetLocation();
    CampaignTracef("CAMPAIGNSTATE: User is deploying to mission \"%s\" on location \"%s\".",
                   mission->GetId(), location != nullptr ? location->id.data() : "");
    if (mission->IsPopulatedByCheat())
    {
        CampaignTracef("CAMPAIGNSTATE: This mission was populated by a cheat!");
    }
}

CampaignMission* CampaignState::GetCurrentMission() const
{
    // Resolved anew at each call, so the result is null as soon as the stored number no longer
    // reaches a mission.
    return GetActiveMission(m_DeployedMissionIndex);
}

const MissionHistoryEntry* CampaignState::GetCompletedMission(int32_t index) const
{
    return index >= 0 && index < GetCompletedMissionCount()
               ? m_CompletedMissions[static_cast<size_t>(index)].get()
               : nullptr;
}

// A mission counts as completed if it is in the history or if it is still on a planet and marked
// complete. The history comes first, as a mission recorded there need no longer be on the map.
bool CampaignState::IsMissionCompleted(const char* name) const
{
    if (IsEmptyName(name))
    {
        return false;
    }
    for (const auto& entry : m_CompletedMissions)
    {
        if (entry != nullptr && CampaignNameEquals(entry->GetId(), name))
        {
            return true;
        }
    }
    const CampaignMission* mission = FindMission(name);
    return mission != nullptr && mission->IsComplete();
}

bool CampaignState::IsFirstMissionCompleted() const
{
    // Without a campaign description the first mission isn't known, and the answer is false.
    return m_Description != nullptr && IsMissionCompleted(m_Description->GetFirstMission());
}

const char* CampaignState::GetRecordedMissionName() const
{
    // Not the description's last mission: that is the campaign's final one, and naming it here
    // would launch it at every War Room entry once it is on the star map (a new campaign whose
    // only mission is its last would start its match without the player).
    const CampaignMission* mission = GetCurrentMission();
    return mission != nullptr ? mission->GetId() : "";
}

bool CampaignState::IsRecordedMissionCompleted() const
{
    return IsMissionCompleted(GetRecordedMissionName());
}

bool CampaignState::IsMissionExpired(const char* name) const
{
    return ContainsName(m_ExpiredMissions, name);
}

// Active means present on some planet. Completion isn't looked at, so a mission can be active and
// completed at the same time.
bool CampaignState::IsMissionActive(const char* name) const
{
    return FindMission(name) != nullptr;
}

bool CampaignState::IsGoalCompleted(const char* name) const
{
    return ContainsName(m_CompletedGoals, name);
}

bool CampaignState::IsGoalExpired(const char* name) const
{
    return ContainsName(m_ExpiredGoals, name);
}

// The event still belongs to this state; the caller only borrows the pointer.
CampaignEvent* CampaignState::FindEvent(const char* name) const
{
    if (IsEmptyName(name))
    {
        return nullptr;
    }
    for (const auto& event : m_Events)
    {
        if (event != nullptr && CampaignNameEquals(event->GetId(), name))
        {
            return event.get();
        }
    }
    return nullptr;
}

CampaignGoal* CampaignState::GetGoal(int32_t index) const
{
    return index >= 0 && index < GetGoalCount() ? m_Goals[static_cast<size_t>(index)].get()
                                                : nullptr;
}

CampaignEvent* CampaignState::GetEvent(int32_t index) const
{
    return index >= 0 && index < GetEventCount() ? m_Events[static_cast<size_t>(index)].get()
                                                 : nullptr;
}

// Adds up the kills of all blueprints whose name contains the text, ignoring ASCII case. For
// "Boy", 3 kills of "boy_a" and 2 of "big_boy" make 5. An empty text is contained in every name
// and so gives the total, while null gives 0.
int32_t CampaignState::CountEntityKills(const char* text) const
{
    if (text == nullptr)
    {
        return 0;
    }
    const std::string needle = base::ToLowerAscii(text);
    int32_t sum = 0;
    for (const EntityKillCount& entry : m_EntityKillCount)
    {
        const std::string name = base::ToLowerAscii(CampaignTextView(entry.blueprintName));
        if (name.find(needle) != std::string::npos)
        {
            sum += entry.count;
        }
    }
    return sum;
}

// Asks a function of the current mission's script for a list of folders and returns them in lower
// case. If there is no current mission or the call fails, out keeps its earlier content, so a
// caller that reuses a vector must clear it first.
void CampaignState::GetPrecacheFolders(const char* function, std::vector<std::string>& out) const
{
    const CampaignMission* mission = GetCurrentMission();
    if (mission == nullptr || m_LuaState == nullptr)
    {
        return;
    }
    // Collected separately so that a failed call can't leave a partial list in out.
    std::vector<std::string> folders;
    if (!CampaignLuaState::CallTextList(mission->GetSourcePath(), *m_LuaState, function, folders))
    {
        return;
    }
    for (std::string& folder : folders)
    {
        folder = base::ToLowerAscii(folder);
    }
    out = std::move(folders);
}

void CampaignState::GetPrecacheEntityFolders(std::vector<std::string>& out) const
{
    GetPrecacheFolders("ComputePrecacheEBPFolders", out);
}

void CampaignState::GetPrecacheSquadFolders(std::vector<std::string>& out) const
{
    GetPrecacheFolders("ComputePrecacheSBPFolders", out);
}

// ---- Other -------------------------------------------------------------------------------------

void CampaignState::ReloadAccolades()
{
    // Releases the old accolades before the new ones load, so the two sets don't exist side by
    // side; pointers into the old set end here. The load goes by the campaign id, which has to be
    // set beforehand.
    m_Accolades.reset();
    m_Accolades = LoadAccolades(m_CampaignId.data());
}

int32_t CampaignState::GetCurrentWeatherLevel() const
{
    const CampaignMission* mission = GetCurrentMission();
    const CampaignLocation* location = mission != nullptr ? mission->GetLocation() : nullptr;
    const CampaignPlanet* planet = location != nullptr ? location->GetParent() : nullptr;
    // A planet is found only by way of the location, so both exist when the level is computed. A
    // gap anywhere in the chain from mission to planet gives level 0.
    return planet != nullptr ? GetVyrmidWeatherLevel(*location, *planet) : 0;
}

int32_t CampaignState::GetDeployCountTotal(int32_t kind) const
{
    // Checked against the actual size of the vector rather than kMissionKindCount, so a vector of
    // another length is still read within its bounds.
    return kind >= 0 && static_cast<size_t>(kind) < m_DeployCountTotal.size()
               ? m_DeployCountTotal[static_cast<size_t>(kind)]
               : 0;
}

int32_t CampaignState::GetRaceKillCount(uint32_t raceId) const
{
    const auto found = m_RaceKillCount.find(raceId);
    return found != m_RaceKillCount.end() ? found->second : 0;
}

// The answer -1 means that no limit is recorded, either because the dictionary doesn't know the
// name or because the map has no entry. A stored 0 is a real limit and must not be confused with
// it.
int32_t CampaignState::GetMaxOwnedStratagemsByName(std::string_view name) const
{
    Dictionary::Key key;
    if (name.empty() || !Dictionary::Instance().FindKey(name, key))
    {
        return -1;
    }
    const auto found = m_MaxOwnedStratagems.find(key);
    return found != m_MaxOwnedStratagems.end() ? found->second : -1;
}

void CampaignState::SetProfileString(std::string_view key, std::string_view text)
{
    // The key is copied into a zeroed array of fixed size. GetProfileString builds its key in the
    // same way, so both calls arrive at the same entry for the same text.
    ProfileKey stored{};
    SetFixedText(stored, key);
    // Creates the entry on first use and overwrites its text afterwards.
    SetCampaignText(m_Strings[stored], text);
}

bool CampaignState::GetProfileString(std::string_view key, std::string& out) const
{
    ProfileKey wanted{};
    SetFixedText(wanted, key);
    const auto found = m_Strings.find(wanted);
    if (found == m_Strings.end())
    {
        // A missing key leaves out as it was, so a caller can preset it with a fallback.
        return false;
    }
    out = std::string(CampaignTextView(found->second));
    return true;
}

const CampaignNotification* CampaignState::GetNotification(int32_t index) const
{
    return index >= 0 && index < GetNotificationCount()
               ? m_Notifications[static_cast<size_t>(index)].get()
               : nullptr;
}

// List 0 holds the squad comments and list 1 the NPC comments. The reference binds to the NPC list
// for any other number too, so the range test in the return statement is what makes those count as
// empty.
int32_t CampaignState::GetCommentCount(int32_t list) const
{
    const std::vector<CampaignComment>& comments = list == 0 ? m_SquadComments : m_NpcComments;
    return list == 0 || list == 1 ? static_cast<int32_t>(comments.size()) : 0;
}

const CampaignComment* CampaignState::GetComment(int32_t list, int32_t index) const
{
    // The address points into the vector, so it is good only until comments are added to or
    // removed from that list.
    const std::vector<CampaignComment>& comments = list == 0 ? m_SquadComments : m_NpcComments;
    return (list == 0 || list == 1) && index >= 0 && index < GetCommentCount(list)
               ? &comments[static_cast<size_t>(index)]
               : nullptr;
}

const std::vector<int32_t>& CampaignState::GetDayLevelsAttained(int32_t category) const
{
    switch (category)
    {
        case 0:
            return m_SaviorDayLevelWasAttained;
        case 1:
            return m_WarriorDayLevelWasAttained;
        // Any category other than 0 and 1 gets the total list, so a wrong number isn't reported.
        default:
            return m_XP1TotalDayLevelWasAttained;
    }
}

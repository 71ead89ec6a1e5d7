/*
 * Keeps, for each modifier kind, the list of applied modifiers and the totals computed from it.
 * The container finds the entry by the modifier's kind index; the entry changes its list and
 * recomputes, which also drops the cached derived values. Removal needs the id that the
 * application was given together with the same modifier. Saving stores ids and manager identities
 * instead of pointers, and loading looks the modifiers up again and rebuilds the totals.
 */
#include "game/gamemod/simulation/extensions/modifiercontainer.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "engine/corvane/entity/derivedvaluecache.h"
#include "engine/debug/format.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

namespace
{
// Container saves hold the ids already given but not this number, so it has to be saved and put
// back separately, through PeekNextModifierApplicationID and ResetModifierApplicationIDs.
uint32_t g_nextApplicationID = 0;

// Holders are saved by the manager's identities; without a manager none are applied.
const ModifierManager& SaveManager()
{
    static const ModifierManager s_none;
    const ModifierManager* manager = ModifierManager::Instance();
    return manager != nullptr ? *manager : s_none;
}

std::string_view NameOf(ModifierDebugKind kind, size_t index)
{
    switch (kind)
    {
        case ModifierDebugKind::Entity:
            return index < modifiernames::kEntityCount ? GetEntityModifierName(index) : "";
        case ModifierDebugKind::Weapon:
            return index < modifiernames::kWeaponCount ? GetWeaponModifierName(index) : "";
        case ModifierDebugKind::Squad:
            return index < modifiernames::kSquadCount ? GetSquadModifierName(index) : "";
        case ModifierDebugKind::Player:
            return GetPlayerModifierName(index);
        case ModifierDebugKind::Upgrade:
            return GetUpgradeModifierName(index);
    }
    return "";
}

size_t CountOf(ModifierDebugKind kind)
{
    switch (kind)
    {
        case ModifierDebugKind::Entity:
            return modifiernames::kEntityCount;
        case ModifierDebugKind::Weapon:
            return modifiernames::kWeaponCount;
        case ModifierDebugKind::Squad:
            return modifiernames::kSquadCount;
        case ModifierDebugKind::Player:
            return modifiernames::kPlayerCount;
        case ModifierDebugKind::Upgrade:
            return modifiernames::kUpgradeCount;
    }
    return 0;
}
}  // namespace

uint32_t GetNextModifierApplicationID()
{
    return g_nextApplicationID++;
}

void ResetModifierApplicationIDs(uint32_t next)
{
    g_nextApplicationID = next;
}

uint32_t PeekNextModifierApplicationID()
{
    return g_nextApplicationID;
}

// ---- entries ----

uint32_t ModifierEntry::AddModifier(const Modifier* modifier)
{
    // Applying one modifier twice gives two pairs with different ids, each removed on its own. The
    // modifier must not be null and must outlive its pair, as each Recompute reads through the
    // pointer.
    const uint32_t id = GetNextModifierApplicationID();
    applied.emplace_back(id, modifier);
    Recompute();
    return id;
}

void ModifierEntry::RemoveModifier(uint32_t id, const Modifier* modifier)
{
    const auto it = std::find(applied.begin(), applied.end(), std::make_pair(id, modifier));
    if (it != applied.end())
    {
        // The rest keeps its order, on which the choice among exclusive modifiers depends.
        applied.erase(it);
        Recompute();
    }
}

// Builds the totals from the whole list instead of adding or subtracting one modifier. That brings
// an earlier exclusive modifier back when the later one goes, and returns an emptied entry to
// exactly 1 and 0, which IsNeutral compares without tolerance.
void ModifierEntry::Recompute()
{
    DerivedValueCache::Invalidate();
    multiplier = 1.0f;
    shownMultiplier = 1.0f;
    addition = 0.0f;
    shownAddition = 0.0f;
    enableCount = 0.0f;

    // Of the exclusive modifiers of one exclusive type only the latest applied counts.
    std::vector<const Modifier*> effective;
    effective.reserve(applied.size());
    for (const auto& pair : applied)
    {
        const Modifier* modifier = pair.second;
        if (modifier->IsExclusive())
        {
            // At most one modifier of an exclusive type is in effective at a time, so the first
            // match is the only one. When A and then B of one type are applied, B displaces A;
            // modifiers that are not exclusive stay beside them.
            const auto earlier =
                std::find_if(effective.begin(), effective.end(),
                             [modifier](const Modifier* other) {
                                 return other->IsExclusive() &&
                                        other->GetExclusiveType() == modifier->GetExclusiveType();
                             });
            if (earlier != effective.end())
            {
                effective.erase(earlier);
            }
        }
        effective.push_back(modifier);
    }
    for (const Modifier* modifier : effective)
    {
        const float value = modifier->GetValue();
        switch (modifier->GetUsageType())
        {
            case Modifier::UT_Addition:
                addition += value;
                if (modifier->ShowDecorator())
                {
                    shownAddition += value;
                }
                break;
            case Modifier::UT_Multiplication:
                // Multipliers stack by their excess over 1: 1.5 and 1.5 give 2.
                multiplier += value - 1.0f;
                if (modifier->ShowDecorator())
                {
                    shownMultiplier += value - 1.0f;
                }
                break;
            case Modifier::UT_Enable:
                enableCount += value;
                break;
            default:
                break;
        }
    }
    // A negative enable total switches the entry off: with a multiplier of 1.5 and an enable value
    // of -1 the multiplier is 1, and a further enable value of 1 brings the 1.5 back. The test
    // follows the loop because enable values may stand anywhere in the list.
    if (enableCount < 0.0f)
    {
        multiplier = 1.0f;
        addition = 0.0f;
    }
}

// ---- the container ----

ModifierContainer MakeModifierEntries(size_t count)
{
    return ModifierContainer(count);
}

ModifierContainer::ModifierContainer(size_t count) : m_entries(count) {}

ModifierContainer& ModifierContainer::operator=(const ModifierContainer& other)
{
    m_entries = other.m_entries;
    DerivedValueCache::Invalidate();
    return *this;
}

ModifierContainer& ModifierContainer::operator=(ModifierContainer&& other) noexcept
{
    m_entries = std::move(other.m_entries);
    DerivedValueCache::Invalidate();
    return *this;
}

const ModifierEntry& ModifierContainer::GetEntry(size_t kind) const
{
    static const ModifierEntry s_neutral;
    return kind < m_entries.size() ? m_entries[kind] : s_neutral;
}

// Answers null where GetEntry gives its neutral entry, since a change to that shared one would
// reach every reader of an outside kind.
ModifierEntry* ModifierContainer::GetEntryAt(size_t kind)
{
    return kind < m_entries.size() ? &m_entries[kind] : nullptr;
}

uint32_t ModifierContainer::AddModifier(const Modifier* modifier)
{
    // A null modifier or an index outside the container takes no application id, so the numbering
    // does not move.
    ModifierEntry* entry = modifier != nullptr ? GetEntryAt(modifier->GetKindIndex()) : nullptr;
    return entry != nullptr ? entry->AddModifier(modifier) : 0;
}

void ModifierContainer::RemoveModifier(uint32_t id, const Modifier* modifier)
{
    if (ModifierEntry* entry = modifier != nullptr ? GetEntryAt(modifier->GetKindIndex()) : nullptr)
    {
        entry->RemoveModifier(id, modifier);
    }
}

float ModifierSum::Apply(float value) const
{
    return (value + std::clamp(addition, -kClamp, kClamp)) *
           std::clamp(multiplier, -kClamp, kClamp);
}

float ModifierContainer::ModifyValue(size_t kind, float value) const
{
    ModifierSum sum;
    sum.Add(GetEntry(kind));
    return sum.Apply(value);
}

void ModifierContainer::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("ModifierContainer");
    static const Dictionary::Key s_size = keyedCRCEntry::s_dictionary.GetKey("modifierListSize");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_size, static_cast<uint32_t>(m_entries.size()));
    PopCRCSection(block);
}

void ModifierContainer::AppendNamedDebugText(ModifierDebugKind kind, std::string& text) const
{
    // The smaller count keeps NameOf within the known names and the loop within the entries.
    const size_t count = std::min(CountOf(kind), m_entries.size());
    for (size_t i = 0; i < count; ++i)
    {
        const ModifierEntry& entry = m_entries[i];
        if (entry.IsNeutral())
        {
            continue;
        }
        text += NameOf(kind, i);
        text += ": ";
        text += db::Format("add: %3.3f", static_cast<double>(entry.addition));
        text += db::Format(", enable: %3.3f", static_cast<double>(entry.enableCount));
        text += db::Format(", mult: %3.3f", static_cast<double>(entry.multiplier));
        text += "\n";
    }
}

void ModifierContainer::AppendDebugText(std::string& text) const
{
    std::ostringstream stream;
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const ModifierEntry& entry = m_entries[i];
        if (entry.IsNeutral())
        {
            continue;
        }
        stream << "Modifier "
               << "(enabled)"
               << " type# " << i << " -- mul: " << entry.multiplier << " add: " << entry.addition
               << " enable count: " << entry.enableCount << "\n";
    }
    text += stream.str();
}

// Writes the entry count, then for each entry its number of modifiers and 8 bytes for each of
// them. Two entries, the first with one modifier, take 4 + 4 + 8 + 4 = 20 bytes. The totals are
// left out, as Load computes them again.
void ModifierContainer::Save(fs::ByteStreamAdapter& out, const ModifierManager& manager) const
{
    out.WriteUInt32(static_cast<uint32_t>(m_entries.size()));
    for (const ModifierEntry& entry : m_entries)
    {
        out.WriteUInt32(static_cast<uint32_t>(entry.applied.size()));
        for (const auto& [id, modifier] : entry.applied)
        {
            out.WriteUInt32(id);
            out.WriteUInt32(manager.GetIdentity(modifier));
        }
    }
}

void ModifierContainer::Load(fs::ByteStreamAdapter& in, size_t bytesLeft,
                             const ModifierManager& manager)
{
    // Called before each read. The argument is 64 bits wide because a damaged count of 536870912,
    // times 8, would wrap to 0 in 32 bits and pass.
    const auto take = [&bytesLeft](uint64_t bytes)
    {
        if (bytes > bytesLeft)
        {
            throw fs::ByteStream::Exception("modifier container beyond its chunk");
        }
        bytesLeft -= static_cast<size_t>(bytes);
    };
    take(4);
    const uint32_t count = in.ReadUInt32();
    // Sized by this container, not by the saved count: missing entries stay neutral, and surplus
    // ones are still read, to keep the stream in step, but dropped.
    std::vector<ModifierEntry> entries(m_entries.size());
    for (uint32_t kind = 0; kind < count; ++kind)
    {
        take(4);
        const uint32_t applied = in.ReadUInt32();
        take(static_cast<uint64_t>(applied) * 8);
        for (uint32_t i = 0; i < applied; ++i)
        {
            const uint32_t id = in.ReadUInt32();
            const Modifier* modifier = manager.FindModifierByLoadID(in.ReadUInt32());
            if (modifier != nullptr && kind < entries.size())
            {
                // Appended directly because AddModifier would take a new id; whoever kept the
                // saved id can still remove the modifier.
                entries[kind].applied.emplace_back(id, modifier);
            }
        }
    }
    // The new entries are finished before m_entries is replaced, so a throw while reading leaves
    // the container as it was.
    for (ModifierEntry& entry : entries)
    {
        entry.Recompute();
    }
    m_entries = std::move(entries);
}

void ModifierContainer::Save(fs::Chunky& chunky) const
{
    Save(chunky.GetAdapter(), SaveManager());
}

void ModifierContainer::Load(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader* chunk = chunky.GetCurrentChunk();
    const uint64_t read = chunky.GetStream().Tell();
    const uint64_t size = chunk != nullptr ? chunk->GetSize() : 0;
    // With a size of 100 and 40 read, 60 bytes are left. Past the end, or without a current chunk,
    // it is 0 and the first take in Load throws.
    Load(chunky.GetAdapter(), static_cast<size_t>(size > read ? size - read : 0), SaveManager());
}

namespace
{
constexpr uint32_t kTablesVersion = 2;
constexpr uint32_t kTablesWithoutSimVarsVersion = 1;
}  // namespace

void SaveModifierTables(fs::Chunky& chunky, uint32_t chunkID,
                        std::initializer_list<const ModifierContainer*> tables,
                        const SimVarCont& simVars)
{
    chunky.WriteDataChunk(chunkID, kTablesVersion);
    // The number of tables is not stored, so loading must be given the same tables in the same
    // order.
    for (const ModifierContainer* table : tables)
    {
        table->Save(chunky);
    }
    simVars.SaveValues(chunky);
    chunky.PopChunk();
}

bool LoadModifierTables(fs::Chunky& chunky, uint32_t chunkID,
                        std::initializer_list<ModifierContainer*> tables, SimVarCont& simVars)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId(chunkID))
    {
        return false;
    }
    const uint32_t version = chunky.ReadDataChunk(chunkID, kTablesVersion).GetVersion();
    if (version != kTablesVersion && version != kTablesWithoutSimVarsVersion)
    {
        throw fs::Chunky::Exception(fs::ChunkId(chunkID).ToString() + ": unknown version");
    }
    std::vector<ModifierContainer> loaded;
    loaded.reserve(tables.size());
    for (const ModifierContainer* table : tables)
    {
        loaded.emplace_back(table->GetCount());
        loaded.back().Load(chunky);
    }
    SimVarCont loadedSimVars;
    if (version == kTablesVersion)
    {
        loadedSimVars.LoadValues(chunky);
    }
    chunky.PopChunk();
    // Nothing reads the stream from here on. The move assignment below also drops the cached
    // derived values.
    size_t i = 0;
    for (ModifierContainer* table : tables)
    {
        *table = std::move(loaded[i++]);
    }
    if (version == kTablesVersion)
    {
        simVars = std::move(loadedSimVars);
    }
    return true;
}

/*
 * Keeps float values and targets under numeric variable keys and writes them to the sync token,
 * the debug text and saves. Values may be appended unsorted; the next lookup calls Normalise,
 * which sorts them and drops duplicates so that a binary search works. Targets are neither sorted
 * nor made unique here. The const methods do not normalise but go through both lists in their
 * present order.
 */
#include "game/gamemod/simulation/propertybags/simvarcont.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
constexpr uint32_t kSaveVersion = 1;
// The size of one record, a key and a float, which bounds the count that ReadCount accepts: 40
// bytes hold at most 5 values.
constexpr uint64_t kValueBytes = 4 + 4;
// A key and the size field that WriteSavedTarget puts first. The packed bytes come on top, so this
// is a lower bound.
constexpr uint64_t kTargetRecordBytes = 4 + 4;

std::string_view VariableName(uint32_t key)
{
    const FamilyManager* families = FamilyManager::Instance();
    if (families == nullptr || key >= families->GetTypeCount(FamilyManager::kSimVariable))
    {
        return "undefined_family_id";  // also the key -1
    }
    return families->GetFamily(FamilyManager::kSimVariable).typeNames[key];
}
}  // namespace

void SimVarCont::AddToSyncToken(CRCBlock& block) const
{
    // The dictionary keys are function statics, looked up on the first call and not again for each
    // token.
    static const Dictionary::Key s_values = keyedCRCEntry::s_dictionary.GetKey("SimVarCont");
    static const Dictionary::Key s_targets =
        keyedCRCEntry::s_dictionary.GetKey("SimVarContTargets");
    static const Dictionary::Key s_key = keyedCRCEntry::s_dictionary.GetKey("key");
    static const Dictionary::Key s_val = keyedCRCEntry::s_dictionary.GetKey("val");

    PushCRCSection(block, s_values);
    for (const auto& [key, value] : values)
    {
        AddCRCValues(block, CRCField{s_key, key}, CRCField{s_val, value});
    }
    PopCRCSection(block);
    PushCRCSection(block, s_targets);
    for (const auto& [key, target] : targets)
    {
        AddCRCValue(block, s_key, key);
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
}

void SimVarCont::AppendDebugString(std::string& text) const
{
    text += "SimVarCont:\n";
    for (const auto& [key, value] : values)
    {
        // Six decimals whatever the process locale says.
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::fixed, 6);
        text += '\t';
        text += VariableName(key);
        text += " : ";
        // The largest float has 39 digits before the point, so with sign, point and six decimals
        // it needs 47 characters and fits the buffer. On an error nothing is appended.
        text.append(buffer, written.ec == std::errc() ? written.ptr : buffer);
        text += '\n';
    }
    for (const auto& [key, target] : targets)
    {
        text += '\t';
        text += VariableName(key);
        text += " : ";
        text += target.GetDebugString();
    }
}

void SimVarCont::Normalise()
{
    // AppendUnsorted and LoadValues set the flag. Code that pushes into values directly leaves it
    // as it was, and lookups may then search an unsorted table.
    if (!m_dirty)
    {
        return;
    }
    m_dirty = false;
    // A stable sort keeps duplicates in the order they were appended, so the last of each run
    // of equal indices is the newest entry.
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ValueList kept;
    kept.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Skips all but the last of a run: (7, 1), (3, 2), (7, 5) sorts to (3, 2), (7, 1), (7, 5)
        // and leaves (3, 2), (7, 5).
        if (i + 1 < values.size() && values[i + 1].first == values[i].first)
        {
            continue;
        }
        kept.push_back(values[i]);
    }
    values = std::move(kept);
}

float SimVarCont::GetSimVar(uint32_t variable)
{
    Normalise();
    const auto found = std::lower_bound(values.begin(), values.end(), variable,
                                        [](const std::pair<uint32_t, float>& entry, uint32_t key)
                                        { return entry.first < key; });
    // lower_bound gives the first entry not below the key, which may belong to another variable,
    // so the key is compared again.
    return found != values.end() && found->first == variable ? found->second : 0.0f;
}

// The reference points into values, so it may be used only until the list next changes, for
// example by another insert or an append. Inserting at the lower bound keeps the order, so the
// table need not be marked dirty.
float& SimVarCont::GetOrInsert(uint32_t variable)
{
    Normalise();
    auto found = std::lower_bound(values.begin(), values.end(), variable,
                                  [](const std::pair<uint32_t, float>& entry, uint32_t key)
                                  { return entry.first < key; });
    if (found == values.end() || found->first != variable)
    {
        found = values.insert(found, {variable, 0.0f});
    }
    return found->second;
}

void SimVarCont::AppendUnsorted(uint32_t variable, float value)
{
    values.push_back({variable, value});
    m_dirty = true;
}

void SimVarCont::SaveValues(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(values.size()));
    for (const auto& [key, value] : values)
    {
        out.WriteUInt32(key);
        out.WriteFloat(value);
    }
    out.WriteUInt32(static_cast<uint32_t>(targets.size()));
    for (const auto& [key, target] : targets)
    {
        out.WriteUInt32(key);
        WriteSavedTarget(out, target);
    }
}

void SimVarCont::LoadValues(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ValueList loadedValues;
    const uint32_t valueCount = chunky.ReadCount(kValueBytes, "simulation variables");
    loadedValues.reserve(valueCount);
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        const uint32_t key = in.ReadUInt32();
        const float value = in.ReadFloat();
        loadedValues.push_back({key, value});
    }
    TargetList loadedTargets;
    const uint32_t targetCount = chunky.ReadCount(kTargetRecordBytes, "simulation targets");
    for (uint32_t i = 0; i < targetCount; ++i)
    {
        const uint32_t key = in.ReadUInt32();
        const Target target = ReadSavedTarget(in, "simulation variables");
        loadedTargets.push_back({key, target});
    }
    values = std::move(loadedValues);
    targets = std::move(loadedTargets);
    // The save holds the writer's order, which may be unsorted and contain duplicates, so lookups
    // must not search it before Normalise has run.
    m_dirty = true;
}

void SimVarCont::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SIMV", kSaveVersion);
    SaveValues(chunky);
    chunky.PopChunk();
}

bool SimVarCont::Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("SIMV"))
    {
        return false;
    }
    if (chunky.ReadDataChunk("SIMV", kSaveVersion).GetVersion() != kSaveVersion)
    {
        throw fs::Chunky::Exception("SIMV: unknown version");
    }
    // Loaded into a separate container, so that an exception before the move leaves this one
    // untouched. The dirty flag comes along with the move.
    SimVarCont loaded;
    loaded.LoadValues(chunky);
    chunky.PopChunk();
    *this = std::move(loaded);
    return true;
}

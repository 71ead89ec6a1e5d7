/*
 * Reads a table of sync kill descriptions into a list whose entries have distinct ids.
 * LoadSyncKillList picks the loaders for each child from its template reference, checks the times
 * and hands the result to AddSyncKillInfo, which drops unusable ids and repeats. The loaders build
 * on each other: the common times are read first, the attach data is judged against them, and the
 * ragdoll start is judged against both. Times are read as seconds and kept as ticks.
 */
#include "game/gamemod/simulation/actions/synckillinfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr int kMessageError = 1;
constexpr int kContentBlueprint = 2;
constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxTemplateLength = 127;

int32_t ReadTicks(const AttributesInterface& attributes, const char* name)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}

// An empty or absent name gives Key::INVALID, which the loaders below test for as "no marker".
dca::Key ReadMarker(const AttributesInterface& attributes, const char* name)
{
    std::string text;
    prop::GetStringWithDefault(attributes, name, "", kMaxNameLength, text);
    return text.empty() ? dca::Key::INVALID : dca::GetKey(text.c_str());
}

void LoadCommon(AttributesInterface& attributes, SyncKillInfo& info)
{
    float percent = 0.0f;
    prop::GetFloatWithDefault(attributes, "chance", 0.0f, 100.0f, 0.0f, percent);
    info.chance = PercentageToProbability()(percent);
    std::string id;
    prop::GetStringWithDefault(attributes, "synckill_id", "", kMaxNameLength, id);
    // The text becomes a number from 1 to kMaxID, or 0 when it is empty or unknown;
    // AddSyncKillInfo later drops entries with 0.
    info.id = FindSyncKillId(&attributes, id);
    info.interpolationTime = ReadTicks(attributes, "interpolation_time");
    info.interpolationMarker = ReadMarker(attributes, "interpolation_marker");
    info.totalTime = ReadTicks(attributes, "total_time");
    info.hasInterpolationMarker = info.interpolationMarker != dca::Key::INVALID;
    attributes.EnterTable("actions_to_run");
    LoadActionList(info.actionsToRun, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
}

// Needs LoadCommon to have run on the same info, because attachInsideKill compares against the
// interpolation and total times.
void LoadAttach(AttributesInterface& attributes, SyncKillInfo& info)
{
    info.attachTime = ReadTicks(attributes, "attach_time");
    info.detachTime = ReadTicks(attributes, "detach_time");
    info.attachMarker = ReadMarker(attributes, "attach_marker");
    info.attachMarkerVictim = ReadMarker(attributes, "attach_marker_victim");
    info.detachMarker = ReadMarker(attributes, "detach_marker");
    info.throwMarker = ReadMarker(attributes, "throw_marker");
    // The start is inclusive and the end exclusive. With an interpolation of 8 ticks and a total
    // of 40, an attach at 8 or 39 counts as inside and one at 40 does not; without an attach
    // marker it is never inside.
    info.attachInsideKill = info.attachTime >= info.interpolationTime &&
                            info.attachTime < info.totalTime &&
                            info.attachMarker != dca::Key::INVALID;
    info.hasThrowData = true;
}

// Whether a ragdoll starting at `start` starts inside the kill.
bool StartsInside(const SyncKillInfo& info, int32_t start)
{
    return start >= info.interpolationTime && start >= info.attachTime && start < info.totalTime;
}

void AddSyncKillInfo(SyncKillInfo& info, SyncKillList& list, const std::string& source)
{
    // Id 0 covers both an empty and an unknown name. Nothing is logged here, since FindSyncKillId
    // has already reported the unknown one.
    if (info.id <= 0 || info.id > SyncKillInfo::kMaxID)
    {
        return;
    }
    const bool repeated =
        std::any_of(list.begin(), list.end(),
                    [&info](const SyncKillInfo& other) { return other.id == info.id; });
    // The first entry with an id wins; later ones are reported and left out.
    if (repeated)
    {
        dbContent::LogMessage(kMessageError, kContentBlueprint, source.c_str(),
                              "Sync kill info with duplicate id: %i", info.id);
        return;
    }
    // The info is moved from, so the caller must not read it after this call.
    list.push_back(std::move(info));
}
}  // namespace

int32_t FindSyncKillId(const AttributesInterface* attributes, std::string_view text)
{
    if (text.empty())
    {
        return 0;
    }
    // The text must match a generated name exactly, with the number padded to two digits:
    // "sk_id_07" gives 7, while "sk_id_7" matches nothing.
    for (int32_t id = 1; id <= SyncKillInfo::kMaxID; ++id)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "sk_id_%02d", static_cast<int>(id));
        if (text == name)
        {
            return id;
        }
    }
    if (attributes != nullptr)
    {
        // A string_view need not end in a null character, so a copy is made for the %s format.
        const std::string shown(text);
        dbContent::LogMessage(kMessageError, kContentBlueprint,
                              attributes->GetRelativeName().c_str(), "Invalid sync kill ID: %s",
                              shown.c_str());
    }
    return 0;
}

void LoadSyncKillList(AttributesInterface& attributes, std::string_view node, SyncKillList& list)
{
    // Earlier contents are discarded, so a reload does not meet its own old ids as duplicates.
    list.clear();
    attributes.EnterTable(node);
    const size_t count = attributes.GetChildCount();
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string reference;
        attributes.GetString(AttributesInterface::GetReferenceAttributeName(), reference,
                             kMaxTemplateLength);
        SyncKillInfo info;
        bool known = true;
        // None of the three template names contains another, so the order of these tests does not
        // affect the result.
        if (reference.find("synckill_choreographed") != std::string::npos)
        {
            LoadCommon(attributes, info);
        }
        else if (reference.find("synckill_powered_ragdoll_with_attach") != std::string::npos)
        {
            LoadCommon(attributes, info);
            LoadAttach(attributes, info);
            info.ragdollStart = ReadTicks(attributes, "powered_ragdoll_start");
            info.ragdollStartsInsideKill = StartsInside(info, info.ragdollStart);
            // A powered ragdoll that would start outside the kill is not marked as powered.
            info.poweredRagdoll = info.ragdollStartsInsideKill;
        }
        else if (reference.find("synckill_ragdoll_with_attach") != std::string::npos)
        {
            LoadCommon(attributes, info);
            LoadAttach(attributes, info);
            info.ragdollStart = ReadTicks(attributes, "ragdoll_start");
            info.ragdollStartsInsideKill = StartsInside(info, info.ragdollStart);
        }
        else
        {
            prop::Warning(attributes, "synckill_type at index %i is unknown!", static_cast<int>(i));
            known = false;
        }
        if (known)
        {
            // Attach and detach may fall on the last tick: with a total of 40, a detach at 40
            // passes and one at 41 drops the entry. A total of 0 is refused as well.
            if (info.totalTime >= info.detachTime && info.totalTime >= info.attachTime &&
                info.totalTime != 0)
            {
                AddSyncKillInfo(info, list, attributes.GetRelativeName());
            }
            else
            {
                prop::Warning(attributes,
                              "Sync kill attach and detach times must be less than "
                              "the total time!");
            }
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

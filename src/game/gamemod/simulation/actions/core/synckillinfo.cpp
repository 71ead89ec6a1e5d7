/*
 * Reads sync kill descriptions from blueprint tables into SyncKillInfo records and collects the
 * usable ones in a list. LoadSyncKillList picks the readers by each child's template name, and
 * AddSyncKillInfo makes the last check before a record is stored. The readers share one record and
 * must run in the order common, attach, ragdoll, because the later ones compare their times with
 * those already read. Each table or child entered is left again on the same path, so the
 * attributes end at the node where they began.
 */
#include "game/gamemod/simulation/actions/core/synckillinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/blueprintkeys.h"

namespace
{
constexpr size_t kMaxTemplateLength = 127;

// A missing key gives 0 seconds, so an absent time cannot be told from one written as 0.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}

// A name of up to kMaxNameLength characters; a longer one is refused (warned, empty), so a cut
// never turns it into another valid name.
std::string ReadName(const AttributesInterface& attributes, const char* name)
{
    // Reading one character past the limit makes an overlong name visible: with a limit of 64, a
    // 70 character name still arrives with more than 64 and is refused.
    std::string text;
    prop::GetStringWithDefault(attributes, name, "", SyncKillInfo::kMaxNameLength + 1, text);
    if (text.size() > SyncKillInfo::kMaxNameLength)
    {
        prop::Warning(attributes, "%s is longer than %i characters and is ignored", name,
                      static_cast<int>(SyncKillInfo::kMaxNameLength));
        text.clear();
    }
    return text;
}

// No name, or one refused by ReadName, gives INVALID, which the readers use as the test for a
// marker that is not set.
dca::Key ReadMarker(const AttributesInterface& attributes, const char* name)
{
    const std::string text = ReadName(attributes, name);
    return text.empty() ? dca::Key::INVALID : dca::GetKey(text.c_str());
}

// Whether a ragdoll starting at `start` starts inside the kill.
bool StartsInside(const SyncKillInfo& info, int32_t start)
{
    // The start may coincide with the attach but not with the end. With interpolation 5, attach 10
    // and total 30, starts 10 to 29 pass, while 9 and 30 fail.
    return start >= info.interpolationTime && start >= info.attachTime && start < info.totalTime;
}
}  // namespace

int32_t FindSyncKillId(const AttributesInterface* attributes, std::string_view text)
{
    if (attributes == nullptr)
    {
        return GetSyncKillIndex(text, nullptr);
    }
    // The name is kept in a local so that the pointer from c_str() stays valid during the call.
    const std::string source = attributes->GetRelativeName();
    return GetSyncKillIndex(text, source.c_str());
}

// Must run before the other readers: it sets interpolationTime and totalTime, which they use for
// their range tests.
void LoadSyncKillCommon(AttributesInterface& attributes, SyncKillInfo& info)
{
    float percent = 0.0f;
    prop::GetFloatWithDefault(attributes, "chance", 0.0f, 100.0f, 0.0f, percent);
    // The blueprint gives a percentage from 0 to 100, and the record holds a probability: 50
    // becomes 0.5.
    info.chance = PercentageToProbability()(percent);
    std::string id;
    prop::GetStringWithDefault(attributes, "synckill_id", "", SyncKillInfo::kMaxNameLength + 1, id);
    info.id = FindSyncKillId(&attributes, id);
    info.interpolationTime = ReadTicks(attributes, "interpolation_time");
    info.interpolationMarker = ReadMarker(attributes, "interpolation_marker");
    info.totalTime = ReadTicks(attributes, "total_time");
    info.hasInterpolationMarker = info.interpolationMarker != dca::Key::INVALID;
    attributes.EnterTable("actions_to_run");
    LoadActionList(info.actionsToRun, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
}

void LoadSyncKillAttach(AttributesInterface& attributes, SyncKillInfo& info)
{
    info.attachTime = ReadTicks(attributes, "attach_time");
    info.detachTime = ReadTicks(attributes, "detach_time");
    info.attachMarker = ReadMarker(attributes, "attach_marker");
    info.attachMarkerVictim = ReadMarker(attributes, "attach_marker_victim");
    info.detachMarker = ReadMarker(attributes, "detach_marker");
    info.throwMarker = ReadMarker(attributes, "throw_marker");
    // Needs the times from LoadSyncKillCommon. The attach may fall on the end of the interpolation
    // but not on the total time, and a missing marker clears the flag even when the time fits.
    info.attachInsideKill = info.attachTime >= info.interpolationTime &&
                            info.attachTime < info.totalTime &&
                            info.attachMarker != dca::Key::INVALID;
    attributes.EnterTable("throw_data");
    LoadKnockbackSettings(attributes, info.throwData);
    attributes.LeaveTable();
    info.hasThrowData = true;
}

// A start outside the kill leaves both flags at their default of false, though ragdollStart keeps
// the value read. StartsInside needs attachTime, so LoadSyncKillAttach has to come first.
void LoadSyncKillPoweredRagdoll(AttributesInterface& attributes, SyncKillInfo& info)
{
    info.ragdollStart = ReadTicks(attributes, "powered_ragdoll_start");
    if (StartsInside(info, info.ragdollStart))
    {
        info.ragdollStartsInsideKill = true;
        info.poweredRagdoll = true;
    }
}

void AddSyncKillInfo(const SyncKillInfo& info, SyncKillList& list, const char* source)
{
    if (info.id <= 0 || info.id > SyncKillInfo::kMaxID)
    {
        return;
    }
    // Of several records with one id, the first is kept. A linear search is enough, since unique
    // ids from 1 to 30 keep a list filled here at 30 entries or fewer.
    const bool repeated =
        std::any_of(list.begin(), list.end(),
                    [&info](const SyncKillInfo& other) { return other.id == info.id; });
    if (repeated)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                              "Sync kill info with duplicate id: %i", info.id);
        return;
    }
    list.push_back(info);
}

void LoadSyncKillList(AttributesInterface& attributes, std::string_view node, SyncKillList& list)
{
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
        // A fresh record for each child keeps times and flags of one description from leaking into
        // the next, as some readers set only part of the fields.
        SyncKillInfo info;
        bool known = true;
        // The template name is searched for within the reference, so a folder in front of it does
        // not matter. None of the three names contains another, so the order of the tests does not
        // affect the result.
        if (reference.find("synckill_choreographed") != std::string::npos)
        {
            LoadSyncKillCommon(attributes, info);
        }
        else if (reference.find("synckill_powered_ragdoll_with_attach") != std::string::npos)
        {
            LoadSyncKillCommon(attributes, info);
            LoadSyncKillAttach(attributes, info);
            LoadSyncKillPoweredRagdoll(attributes, info);
        }
        else if (reference.find("synckill_ragdoll_with_attach") != std::string::npos)
        {
            LoadSyncKillCommon(attributes, info);
            LoadSyncKillAttach(attributes, info);
            info.ragdollStart = ReadTicks(attributes, "ragdoll_start");
            // The same timing test as for the powered kind, but poweredRagdoll stays false, which
            // tells the two kinds apart.
            info.ragdollStartsInsideKill = StartsInside(info, info.ragdollStart);
        }
        else
        {
            prop::Warning(attributes, "synckill_type at index %i is unknown!", static_cast<int>(i));
            known = false;
        }
        if (known)
        {
            // Attach or detach may equal the total time: 30 of 30 passes, 31 does not. A
            // choreographed kill has both at 0, so for it the test only asks for a total above 0.
            if (info.totalTime >= info.detachTime && info.totalTime >= info.attachTime &&
                info.totalTime != 0)
            {
                AddSyncKillInfo(info, list, attributes.GetRelativeName().c_str());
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

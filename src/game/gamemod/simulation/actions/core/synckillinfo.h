#pragma once

// Sync kills: choreographed kills in which attacker and victim play matching animations. A
// description says which kill it is ("sk_id_01" to "sk_id_30"), its timing in ticks, the
// markers that place, attach and throw the victim, its chance and the actions it runs. Weapon
// blueprints ("sync_kills") and the sync-kill extension ("synckill_types") hold lists of them.
//
//   synckill_types = {
//       <types\synckill_choreographed> { synckill_id = "sk_id_01", chance = 50,
//                                       interpolation_time = 0.5, total_time = 3,
//                                       actions_to_run = { ... } },
//       <types\synckill_ragdoll_with_attach> { ..., attach_time = 1, detach_time = 2,
//                                             attach_marker = "hand", ragdoll_start = 2.5 },
//   }
//
// The knock-back that throws the victim ("throw_data") is read as the knock-back action reads its
// settings; its flight distance is how far the thrown victim is placed from the attacker.
// Names longer than kMaxNameLength characters are refused (an invalid id or marker), never cut.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/knockbacksettings.h"

class AttributesInterface;

struct SyncKillInfo
{
    static constexpr int32_t kMaxID = 30;
    static constexpr size_t kMaxNameLength = 64;

    int32_t id = 0;  // 1..kMaxID; 0 for none
    int32_t interpolationTime = 0;
    int32_t totalTime = 0;
    int32_t detachTime = 0;
    int32_t attachTime = 0;
    int32_t ragdollStart = 0;
    int32_t reserved = 0;  // never set by the reader
    KnockbackSettings throwData;
    dca::Key throwMarker;
    dca::Key attachMarker;
    dca::Key attachMarkerVictim;
    dca::Key interpolationMarker;
    dca::Key detachMarker;
    dca::Key reservedMarker;  // never set by the reader
    bool hasInterpolationMarker = false;
    bool ragdollStartsInsideKill = false;
    bool poweredRagdoll = false;
    bool attachInsideKill = false;
    bool hasThrowData = false;
    float chance = 0.0f;  // 0..1
    ActionList actionsToRun;
};

using SyncKillList = std::vector<SyncKillInfo>;

// The index of the text's key among the keys of "" and "sk_id_01".."sk_id_30" (the table of
// GetBlueprintKeys); 0, with a content message naming the attributes' blueprint when given, for
// any other text.
int32_t FindSyncKillId(const AttributesInterface* attributes, std::string_view text);

// The readers of one description at the current node: the keys every kind has; attach, detach,
// the markers and the throw; the powered ragdoll start.
void LoadSyncKillCommon(AttributesInterface& attributes, SyncKillInfo& info);
void LoadSyncKillAttach(AttributesInterface& attributes, SyncKillInfo& info);
void LoadSyncKillPoweredRagdoll(AttributesInterface& attributes, SyncKillInfo& info);

// Appends the record unless its id is outside 1..kMaxID (dropped silently) or already listed
// ("Sync kill info with duplicate id: %i", naming `source`).
void AddSyncKillInfo(const SyncKillInfo& info, SyncKillList& list, const char* source);

// Empties the list and reads one description per child of the table `node`, by its template
// ("synckill_choreographed", "synckill_ragdoll_with_attach",
// "synckill_powered_ragdoll_with_attach"). Unknown templates, times beyond the total time, ids
// outside 1..30 and repeated ids are skipped (reported); the rest load.
void LoadSyncKillList(AttributesInterface& attributes, std::string_view node, SyncKillList& list);

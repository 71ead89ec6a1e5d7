/*
 * Scans around an entity at staggered intervals and announces a sighting worth the player's
 * notice. The execute event picks the ticks on which Scan runs, and Scan compares what it finds
 * with the tick and weight of the last recorded sighting. Those two fields are the only state
 * carried between scans, so they go into both the sync token and the saved chunk. A sighting is
 * recorded before it is decided whether an event is sent.
 */
#include "game/gamemod/simulation/extensions/attentionext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Checks the group type before querying, so a null blueprint or one of another type yields null
// instead of reaching the query.
const SightExtInfo* SightOf(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr && blueprint->GetType() == SightExtInfo::kGroupType
               ? QuerySightExtInfo(*blueprint)
               : nullptr;
}
}  // namespace

AttentionExt::AttentionExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
}

std::unique_ptr<Extension> AttentionExt::Make(EntityController& controller,
                                              const EntityExtensionEntry&)
{
    return std::make_unique<AttentionExt>(controller);
}

bool AttentionExt::IsWanted(const PropertyBagGroup* blueprint)
{
    const SightExtInfo* sight = SightOf(blueprint);
    return sight != nullptr && sight->entityLevelSpotting;
}

int32_t AttentionExt::GetExtensionID() const
{
    return EXTID_Attention;
}

void AttentionExt::OnEvent(const SimEvent& event)
{
    if (event.code != SimEvent::SE_Execute || g_World == nullptr)
    {
        return;
    }
    const AttentionTuning& tuning = AttentionTuning::Current();
    const Entity& entity = GetEntity();
    const int32_t now = static_cast<int32_t>(g_World->GetTick());
    // Adding the entity id staggers the scans: with an interval of 8, entity 5 scans on ticks 3,
    // 11 and 19, entity 6 on 2, 10 and 18. The sum is 64-bit so that it cannot overflow.
    const int64_t phase = static_cast<int64_t>(now) + entity.GetID();
    // The interval is tested first because a modulo by zero is undefined; zero or less turns
    // scanning off. The owner test comes last and ensures that Scan gets a non-null player.
    if (tuning.updateInterval > 0 && phase % tuning.updateInterval == 0 &&
        g_World->GetPlayerFromID(entity.GetOwnerID()) != nullptr)
    {
        Scan(now, tuning);
    }
}

void AttentionExt::Scan(int32_t now, const AttentionTuning& tuning)
{
    const Entity& entity = GetEntity();
    const SightExtInfo* sight = SightOf(entity.GetBlueprint());
    const Player* player = g_World->GetPlayerFromID(entity.GetOwnerID());
    // Without sight data the search runs with a radius of 0.
    const SpottedEntity found =
        FindSpottedEntity(entity.GetPosition(), sight != nullptr ? sight->sightRadius : 0.0f,
                          player, kAttentionUnits, tuning);
    if (found.entity == nullptr)
    {
        return;
    }
    // Strictly greater: with a timer of 40 and a last sighting at tick 100, tick 140 is not yet
    // due and 141 is.
    const bool due = now - m_lastSpottedUnitTick > tuning.unitTimer;
    // Before the timer has run out only a heavier unit passes; one of equal weight is held back.
    // Once due, any found unit passes, even a lighter one, and its weight becomes the new mark to
    // beat.
    if (!due && m_lastSpottedUnitWeight >= found.weight)
    {
        return;
    }
    // Recorded ahead of the combat test, so a sighting made during a fight sends nothing yet still
    // restarts the timer. An equally heavy unit seen just after the fight then waits for the timer
    // too.
    m_lastSpottedUnitTick = now;
    m_lastSpottedUnitWeight = found.weight;
    const Squad* squad = GetEntitySquad(entity);
    // For a squad member the squad's combat history decides in place of the entity's own, so a
    // fight involving the squad silences members that took no part.
    const bool engaged = squad != nullptr
                             ? WasSquadAttackedWithin(squad, tuning.updateInterval) ||
                                   DidSquadAttackWithin(squad, tuning.updateInterval)
                             : WasEntityAttackedWithin(&entity, tuning.updateInterval) ||
                                   DidEntityAttackWithin(&entity, tuning.updateInterval);
    if (engaged)
    {
        return;
    }
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(EntityGameEvent(GameEventSys::GE_EntitySpottedTarget, player,
                                          entity.GetID(), found.entity->GetID()));
    }
}

void AttentionExt::GetSyncToken(CRCBlock& block) const
{
    // The dictionary keys are looked up on the first call and then kept, as the token may be built
    // often.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: AttentionExt");
    static const Dictionary::Key s_tick =
        keyedCRCEntry::s_dictionary.GetKey("m_lastSpottedUnitTick");
    static const Dictionary::Key s_weight =
        keyedCRCEntry::s_dictionary.GetKey("m_lastSpottedUnitWeight");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_tick, m_lastSpottedUnitTick},
                 CRCField{s_weight, m_lastSpottedUnitWeight});
    PopCRCSection(block);
}

std::string AttentionExt::GetDebugString() const
{
    const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    // Clamped at zero once the timer has passed: with a timer of 40 and a last sighting at 100,
    // tick 115 leaves 25 and tick 160 leaves 0.
    const int32_t left =
        std::max(AttentionTuning::Current().unitTimer - (now - m_lastSpottedUnitTick), 0);
    return db::Format("Spotting Unit Countdown: %.1f\nLast spotted unit weight: %d\n",
                      static_cast<double>(TicksToSeconds()(left)), m_lastSpottedUnitWeight);
}

void AttentionExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("ATNE", kSaveVersion);
    chunky.GetAdapter().WriteInt32(m_lastSpottedUnitTick);
    chunky.GetAdapter().WriteInt32(m_lastSpottedUnitWeight);
    chunky.PopChunk();
}

bool AttentionExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("ATNE", kSaveVersion);
    // Two 32-bit values need at least 8 bytes; a longer chunk is accepted and its rest ignored.
    // The failing path pops the chunk as well, and leaves both fields untouched.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < 2 * sizeof(int32_t))
    {
        chunky.PopChunk();
        return false;
    }
    // Tick first, then weight, as SaveExt writes them.
    m_lastSpottedUnitTick = chunky.GetAdapter().ReadInt32();
    m_lastSpottedUnitWeight = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    return true;
}

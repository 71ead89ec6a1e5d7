/*
 * Keeps a per-entity countdown in simulation steps and has the extension executed only while there
 * is something to count. Restart sets the countdown and switches execution to match, and each
 * execute event takes one step off until it reaches zero. Loading goes through Restart as well, so
 * that timer and execution state agree afterwards.
 */
#include "game/gamemod/simulation/extensions/attentiongenext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"

AttentionGenExt::AttentionGenExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> AttentionGenExt::Make(EntityController& controller,
                                                 const EntityExtensionEntry&)
{
    return std::make_unique<AttentionGenExt>(controller);
}

int32_t AttentionGenExt::GetExtensionID() const
{
    return EXTID_AttentionGen;
}

// Gives null for an entity without a controller, so callers must test the result.
AttentionGenExt* AttentionGenExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<AttentionGenExt*>(controller->QI(EXTID_AttentionGen))
               : nullptr;
}

void AttentionGenExt::Restart(int32_t countdown)
{
    m_spottedTimer = countdown;
    const bool running = GetController().IsExtensionExecuteEnabled(EXTID_AttentionGen);
    // Switches execution only when the wanted state differs from the current one. Restart(5)
    // during a running countdown just replaces the timer, while Restart(0) stops execution at
    // once.
    if ((m_spottedTimer > 0) != running)
    {
        if (m_spottedTimer > 0)
        {
            GetController().EnableExtensionExecute(EXTID_AttentionGen);
        }
        else
        {
            GetController().DisableExtensionExecute(EXTID_AttentionGen);
        }
    }
}

void AttentionGenExt::OnEvent(const SimEvent& event)
{
    if (event.code != SimEvent::SE_Execute)
    {
        return;
    }
    // Execution ends one step after the timer reaches zero: from 2, two executes bring it to 0 and
    // the third disables the extension.
    if (m_spottedTimer > 0)
    {
        --m_spottedTimer;
    }
    else if (GetController().IsExtensionExecuteEnabled(EXTID_AttentionGen))
    {
        GetController().DisableExtensionExecute(EXTID_AttentionGen);
    }
}

void AttentionGenExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: AttentionGenExt");
    static const Dictionary::Key s_timer = keyedCRCEntry::s_dictionary.GetKey("m_spottedTimer");
    // The base's entries come first, and the section pushed next must be popped again to keep the
    // block balanced.
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_timer, m_spottedTimer);
    PopCRCSection(block);
}

std::string AttentionGenExt::GetDebugString() const
{
    return db::Format("Spotted Countdown: %.1f\n",
                      static_cast<double>(TicksToSeconds()(m_spottedTimer)));
}

void AttentionGenExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("ATGN", kSaveVersion);
    chunky.GetAdapter().WriteInt32(m_spottedTimer);
    chunky.PopChunk();
}

bool AttentionGenExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("ATGN", kSaveVersion);
    // The chunk is popped on failure too, and the current timer stays as it was.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < sizeof(int32_t))
    {
        chunky.PopChunk();
        return false;
    }
    // A negative saved value counts as no countdown, so -5 becomes 0.
    const int32_t timer = std::max(chunky.GetAdapter().ReadInt32(), 0);
    chunky.PopChunk();
    // The chunk holds the timer alone; assigning it directly would leave a loaded countdown
    // without the execution that steps it.
    Restart(timer);
    return true;
}

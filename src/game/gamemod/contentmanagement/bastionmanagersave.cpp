// The survival-mode manager's save of the progress before and after a survival match, and the
// state kept over a mod unload.

#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr size_t kInitialSaveSize = 4096;
}  // namespace

void BastionManager::Save()
{
    if (m_state == nullptr || !m_active)
    {
        return;
    }
    // Progress means that some hero has prestige or experience. Without any, nothing is sent, so a
    // state that started empty after a failed load does not replace the stored save with a blank
    // one.
    bool progress = false;
    for (int32_t row = 0; row < m_state->GetHeroCount() && !progress; ++row)
    {
        const BastionHeroRecord* hero = m_state->GetHeroRecord(row);
        progress = hero->GetPrestigeLevel() > 0 || hero->GetExperience() > 0.0f;
    }
    if (!progress)
    {
        return;
    }
    std::vector<uint8_t> payload;
    if (!SerializeState(payload))
    {
        return;
    }
    // The payload is wrapped with its length and CRC-32, the form that Unwrap checks on the next
    // load.
    const std::vector<uint8_t> file = BastionSaveFile::Wrap(payload);
    Net::GetAccountInterface().SetUserTitleData(BastionSaveFile::kFileName, file.data(),
                                                static_cast<uint32_t>(file.size()));
}

// The caller must have checked m_state, which is used here without a test. `payload` is written
// only after the whole state has been serialized, so a failure leaves it as it was.
bool BastionManager::SerializeState(std::vector<uint8_t>& payload) const
{
    fs::RamStream stream;
    if (!stream.Open(kInitialSaveSize))
    {
        dbTracef("BastionManager -- no memory to save the progress.");
        return false;
    }
    try
    {
        fs::ByteStreamAdapter out(stream);
        m_state->Serialize(out);
    }
    catch (const fs::ByteStream::Exception&)
    {
        dbTracef("BastionManager -- the progress could not be written.");
        return false;
    }
    // Copied because the buffer belongs to the local stream and ends with it.
    payload.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}

void BastionManager::OnBlueprintsUnloading()
{
    if (m_state == nullptr)
    {
        return;
    }
    // A load under way brings the save again; otherwise the state's own form stands in for it.
    std::vector<uint8_t> payload;
    // Serialized before the reset below destroys the state. In any load state but kLoaded nothing
    // is kept.
    const bool kept = m_loadState == kLoaded && SerializeState(payload);
    dbTracef("BastionManager -- the blueprints unload: the state is %s.",
             kept ? "kept as its save form" : "dropped");
    SetActive(false);
    m_state.reset();
    if (m_loadState == kLoaded)
    {
        m_titleData = std::move(payload);
        // The kept bytes take the place of a loaded save: the next Activate finds no state,
        // creates one and reads m_titleData through ActivateFromTitleData. If nothing could be
        // kept, the failed bit makes it start empty. The statistics bits and m_heroStats stay, so
        // their merge applies again.
        m_loadFlags &= ~(kTitleDataLoaded | kTitleDataFailed);
        m_loadFlags |= kept ? kTitleDataLoaded : kTitleDataFailed;
    }
}

// The survival-mode manager's save file "Bastion.sav": its wrapper around the state's save
// form, and the save before and after a survival match.

#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr uint32_t kChecksumLength = 4;
constexpr size_t kInitialSaveSize = 4096;
}  // namespace

std::vector<uint8_t> BastionManager::WrapSaveData(std::span<const uint8_t> payload)
{
    std::vector<uint8_t> file;
    file.reserve(payload.size() + 12);
    base::ByteWriter out(file);
    out.WriteU32(static_cast<uint32_t>(payload.size()));
    out.WriteBytes(payload);
    out.WriteU32(kChecksumLength);
    out.WriteU32(CRC32Update(0, payload.data(), payload.size()));
    return file;
}

bool BastionManager::UnwrapSaveData(std::span<const uint8_t> file, std::vector<uint8_t>& payload)
{
    base::ByteReader in(file);
    uint32_t payloadLength = 0;
    std::span<const uint8_t> body;
    uint32_t checksumLength = 0;
    std::span<const uint8_t> checksum;
    // Each length is checked against the bytes that remain before anything is taken.
    if (!in.ReadU32(payloadLength) || !in.Take(payloadLength, body) ||
        !in.ReadU32(checksumLength) || checksumLength < kChecksumLength ||
        !in.Take(checksumLength, checksum))
    {
        return false;
    }
    base::ByteReader stored(checksum);
    uint32_t crc = 0;
    if (!stored.ReadU32(crc) || crc != CRC32Update(0, body.data(), body.size()))
    {
        return false;
    }
    payload.assign(body.begin(), body.end());
    return true;
}

void BastionManager::Save()
{
    if (m_state == nullptr || !m_active)
    {
        return;
    }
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
    const std::vector<uint8_t> file = WrapSaveData(payload);
    Net::GetAccountInterface().SetUserTitleData(kSaveFileName, file.data(),
                                                static_cast<uint32_t>(file.size()));
}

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
    const bool kept = m_loadState == kLoaded && SerializeState(payload);
    dbTracef("BastionManager -- the blueprints unload: the state is %s.",
             kept ? "kept as its save form" : "dropped");
    SetActive(false);
    m_state.reset();
    if (m_loadState == kLoaded)
    {
        m_titleData = std::move(payload);
        m_loadFlags &= ~(kTitleDataLoaded | kTitleDataFailed);
        m_loadFlags |= kept ? kTitleDataLoaded : kTitleDataFailed;
    }
}

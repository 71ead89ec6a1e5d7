/*
 * Keeps one entry of load progress and checksum per match member, so that the session can tell who
 * is still loading and whether the results agree. Local progress enters through SendProgress,
 * which also broadcasts it, and remote progress through OnNetworkEvent and OnMessage; both end in
 * UpdateLoadProgress, which adds and changes entries. DropMissing removes members who have left.
 * SetLocalLoadingDone works only after SendProgress has created the local entry.
 */
#include "game/game/src/gameobj/network/loadarbitrator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "shared/network/core/messageevent.h"

LoadArbitrator::LoadArbitrator(Network& network)
    : m_network(network), m_lastDoneTime(network.GetTimeSeconds())
{
}

// Takes ownership of the network. m_ownedNetwork has to be declared before m_network, because the
// reference is bound to the object it holds.
LoadArbitrator::LoadArbitrator(std::unique_ptr<Network> network)
    : m_ownedNetwork(std::move(network)),
      m_network(*m_ownedNetwork),
      m_lastDoneTime(m_network.GetTimeSeconds())
{
}

// The field order must match ReadMessage. The name is not sent; the receiver looks it up from the
// user id.
std::vector<uint8_t> LoadArbitrator::WriteMessage(const LoadProgressEntry& entry)
{
    std::vector<uint8_t> out;
    out.reserve(kMessageSize);
    base::ByteWriter writer(out);
    writer.WriteU32(kKindProgress);
    writer.WriteU64(entry.userId);
    writer.WriteF32(entry.progress);
    writer.WriteU32(entry.checksum);
    return out;
}

bool LoadArbitrator::ReadMessage(const std::vector<uint8_t>& payload, LoadProgressEntry& entry)
{
    base::ByteReader reader(payload);
    uint32_t kind = 0;
    // Read into a temporary so that a short payload or a wrong kind leaves the caller's entry
    // unchanged.
    LoadProgressEntry read;
    if (!reader.ReadU32(kind) || kind != kKindProgress || !reader.ReadU64(read.userId) ||
        !reader.ReadF32(read.progress) || !reader.ReadU32(read.checksum))
    {
        return false;
    }
    entry.userId = read.userId;
    entry.progress = read.progress;
    entry.checksum = read.checksum;
    return true;
}

void LoadArbitrator::SendProgress(float progress, uint32_t checksum)
{
    const uint64_t local = m_network.GetLocalUser();
    if (local == 0)
    {
        return;
    }
    LoadProgressEntry entry;
    entry.userId = local;
    entry.progress = progress;
    entry.checksum = checksum;
    const uint32_t now = m_network.GetTimeMilliseconds();
    // The first call always sends, and later ones wait out the interval. A nonzero local checksum
    // lifts the limit, so the final message is not held back by a progress message sent just
    // before it.
    if (!m_progressSent || now - m_lastProgressSent > kProgressIntervalMs || m_localChecksum != 0)
    {
        if (m_network.IsMember(local))
        {
            m_network.SendToAll(WriteMessage(entry));
        }
        m_lastProgressSent = now;
        m_progressSent = true;
    }
    // The local entry is updated even when the broadcast was skipped.
    UpdateLoadProgress(entry);
}

void LoadArbitrator::SetLocalLoadingDone(uint32_t checksum)
{
    dbTracef("LoadArbitrator::SetLocalLoadingDone() - checkSum[%d]", static_cast<int>(checksum));
    const uint64_t local = m_network.GetLocalUser();
    float progress = 0.0f;
    if (local == 0 || !GetProgress(local, progress))
    {
        dbTracef("SetLocalLoadingDone - Local user not found, probably signed-out during load.");
        return;
    }
    // Set before SendProgress, which reads it to bypass the interval.
    m_localChecksum = checksum;
    m_lastDoneTime = m_network.GetTimeSeconds();
    SendProgress(progress, checksum);
}

void LoadArbitrator::ResendDone()
{
    const int64_t now = m_network.GetTimeSeconds();
    if (now - m_lastDoneTime >= kResendDoneSeconds)
    {
        SetLocalLoadingDone(m_localChecksum);
        // SetLocalLoadingDone returns early when the local user is not found, without touching the
        // time. Setting it here keeps those failed attempts at the same pace.
        m_lastDoneTime = now;
    }
}

// True means that the message was well formed and described the sender's own user;
// UpdateLoadProgress may still refuse a user who is not a member.
bool LoadArbitrator::OnMessage(uint64_t senderStation, const std::vector<uint8_t>& payload)
{
    LoadProgressEntry entry;
    bool accepted = false;
    if (!ReadMessage(payload, entry))
    {
        dbTracef("LoadArbitrator::OnMessage - warning, malformed load message (%u bytes).",
                 static_cast<unsigned>(payload.size()));
    }
    else if (entry.userId == 0 || m_network.GetUserOfStation(senderStation) != entry.userId)
    {
        dbTracef("LoadArbitrator::OnMessage - warning, load message for another station's user.");
    }
    else if (!std::isfinite(entry.progress))
    {
        // A NaN would fail the "less than 1" test in IsWaitingForOthers and so pass for a finished
        // player.
        dbTracef("LoadArbitrator::OnMessage - warning, load progress is not a number.");
    }
    else
    {
        entry.progress = std::clamp(entry.progress, 0.0f, 1.0f);
        UpdateLoadProgress(entry);
        accepted = true;
    }
    DropMissing();
    return accepted;
}

void LoadArbitrator::OnNetworkEvent(const Net::Event& event)
{
    const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event);
    if (message != nullptr && message->channel == kChannel)
    {
        OnMessage(message->sender, message->body);
    }
}

bool LoadArbitrator::IsWaitingForOthers()
{
    DropMissing();
    // After the drop the entries are all members, so a differing count means that someone has not
    // reported yet: 3 members with 2 entries is still waiting, even if both are at 1.0.
    if (m_network.GetMemberCount() != m_entries.size())
    {
        return true;
    }
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const LoadProgressEntry& e) { return e.progress < 1.0f; });
}

bool LoadArbitrator::GetProgress(uint64_t userId, float& progress)
{
    DropMissing();
    if (const LoadProgressEntry* entry = FindEntry(userId))
    {
        progress = entry->progress;
        return true;
    }
    progress = 0.0f;
    return false;
}

// Zero means no checksum yet and is skipped. Checksums 0, 7, 7, 9 give a mismatch at the 9, while
// 0, 7, 0 give none.
bool LoadArbitrator::HasChecksumMismatch() const
{
    uint32_t seen = 0;
    for (const LoadProgressEntry& entry : m_entries)
    {
        if (entry.checksum == 0)
        {
            continue;
        }
        if (seen != 0 && entry.checksum != seen)
        {
            return true;
        }
        seen = entry.checksum;
    }
    return false;
}

void LoadArbitrator::UpdateLoadProgress(const LoadProgressEntry& entry)
{
    if (!m_network.IsMember(entry.userId))
    {
        dbTracef(
            "LoadArbitrator::UpdateLoadProgress - warning, trying to add a player that the "
            "network doesn't know about.");
        DropMissing();
        return;
    }
    const std::u16string name = m_network.GetMemberName(entry.userId);
    if (entry.checksum != 0)
    {
        dbTracef(
            "LoadArbitrator::UpdateLoadProgress - info, player \"%ws\" finished loading with "
            "checksum [%lu].",
            name.c_str(), entry.checksum);
    }
    if (LoadProgressEntry* existing = FindEntry(entry.userId))
    {
        existing->progress = entry.progress;
        existing->name = name;
        // A later progress message with checksum 0 must not erase one already reported.
        if (entry.checksum != 0)
        {
            existing->checksum = entry.checksum;
        }
        return;
    }
    dbTracef(
        "LoadArbitrator::UpdateLoadProgress - player \"%ws\" has started loading with checksum "
        "[%lu].",
        name.c_str(), entry.checksum);
    LoadProgressEntry added = entry;
    added.name = name;
    m_entries.push_back(added);
    DropMissing();
}

void LoadArbitrator::DropMissing()
{
    // A partition, unlike std::remove_if, keeps the dropped entries intact behind the kept ones,
    // so their names can still be traced before the erase.
    auto gone = std::stable_partition(m_entries.begin(), m_entries.end(),
                                      [this](const LoadProgressEntry& e)
                                      { return m_network.IsMember(e.userId); });
    for (auto it = gone; it != m_entries.end(); ++it)
    {
        dbTracef("LoadArbitrator::UpdateLoadProgress - info, player \"%ws\" dropped during load.",
                 it->name.c_str());
    }
    m_entries.erase(gone, m_entries.end());
}

LoadArbitrator::LoadProgressEntry* LoadArbitrator::FindEntry(uint64_t userId)
{
    for (LoadProgressEntry& entry : m_entries)
    {
        if (entry.userId == userId)
        {
            return &entry;
        }
    }
    return nullptr;
}

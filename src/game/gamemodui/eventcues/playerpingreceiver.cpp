/*
 * Turns ping messages into blips on the map and, for some of them, terrain actions. Update drains
 * the message source and passes each message through parsing, a world bounds test and a flood
 * limit per sender before OnPing acts on it. A message is a little-endian type and three floats,
 * followed by a tag byte at the end; WritePingMessage builds the same layout that ParseMessage
 * reads. Dropped pings are only counted.
 */
#include "game/gamemodui/eventcues/playerpingreceiver.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/corvane/player.h"
#include "engine/math/matrix.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/dynamics/worldbounds.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/eventcues/uiblipmanager.h"

namespace
{
// Only these three types can start a terrain action; the others just place a blip.
constexpr int32_t kAttackHerePing = 8;
constexpr int32_t kDefendHerePing = 9;
constexpr int32_t kCaptureHerePing = 10;
constexpr double kFloodWindowSeconds = 1.0;

uint32_t ReadU32(const uint8_t* bytes)
{
    // Lowest byte first, whatever the host's byte order: 01 02 00 00 gives 1 + 2 * 256 = 513. The
    // casts come before the shifts so that the top byte is not shifted into the sign bit of an
    // int.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

float ReadF32(const uint8_t* bytes)
{
    const uint32_t bits = ReadU32(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void WriteU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void WriteF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(out, bits);
}

bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

PlayerPingReceiver::PlayerPingReceiver(MessageSource source, UIBlipManager& blips,
                                       std::optional<LocalPlayer> local, Services services)
    : m_source(std::move(source)), m_blips(blips), m_local(local), m_services(std::move(services))
{
    // Missing services get defaults here, because Update and AdmitFromSender call them without a
    // test.
    if (!m_services.insideWorld)
    {
        m_services.insideWorld = [](const Math::Vector3f& p) { return IsPointInsideWorld3D(p); };
    }
    if (!m_services.clock)
    {
        m_services.clock = SteadySeconds;
    }
}

bool PlayerPingReceiver::ReadPing(const uint8_t* body, size_t size, int32_t& type,
                                  Math::Vector3f& position)
{
    // The size must match exactly, and the outputs stay untouched on failure.
    if (body == nullptr || size != kPingBodySize)
    {
        return false;
    }
    type = static_cast<int32_t>(ReadU32(body));
    position = {ReadF32(body + 4), ReadF32(body + 8), ReadF32(body + 12)};
    return true;
}

PlayerPingReceiver::MessageKind PlayerPingReceiver::ParseMessage(
    const std::vector<uint8_t>& message, Ping& out)
{
    if (message.empty())
    {
        return MessageKind::kMalformed;
    }
    // The tag is the last byte, so the empty test has to come first. A foreign tag is reported
    // apart from a malformed ping, and Update does not count it as a drop.
    if (message.back() != kPingTag)
    {
        return MessageKind::kOtherTag;
    }
    Ping ping;
    // The type arrives as unsigned bits, so FF FF FF FF becomes -1 and needs the lower bound. The
    // output is written only after every test has passed.
    if (!ReadPing(message.data(), message.size() - 1, ping.type, ping.position) || ping.type < 0 ||
        ping.type >= ModTuning::UIInfo::kPingTypeCount || !IsFinite(ping.position))
    {
        return MessageKind::kMalformed;
    }
    out = ping;
    return MessageKind::kPing;
}

std::vector<uint8_t> PlayerPingReceiver::WritePingMessage(int32_t type,
                                                          const Math::Vector3f& position)
{
    std::vector<uint8_t> out;
    out.reserve(kPingBodySize + 1);
    WriteU32(out, static_cast<uint32_t>(type));
    WriteF32(out, position.x);
    WriteF32(out, position.y);
    WriteF32(out, position.z);
    out.push_back(kPingTag);
    return out;
}

void PlayerPingReceiver::Update()
{
    if (!m_source)
    {
        return;
    }
    const uint32_t player = m_local ? m_local->id : Player::InvalidID;
    uint32_t sender = Player::InvalidID;
    while (m_source(player, m_buffer, sender))
    {
        Ping ping;
        switch (ParseMessage(m_buffer, ping))
        {
            case MessageKind::kPing:
                // Bounds come before the flood test, so a ping outside the world does not use up
                // its sender's allowance.
                if (!m_services.insideWorld(ping.position))
                {
                    ++m_droppedInvalid;
                }
                else if (AdmitFromSender(sender))
                {
                    OnPing(ping.type, ping.position, sender);
                }
                break;
            case MessageKind::kMalformed:
                ++m_droppedInvalid;
                break;
            case MessageKind::kOtherTag:
                break;
        }
    }
    // Clearing alone would keep the capacity; shrinking asks for the memory of a large message to
    // be released between updates.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

bool PlayerPingReceiver::AdmitFromSender(uint32_t sender)
{
    const double now = m_services.clock();
    SenderWindow& window = m_senders[sender];
    // Times are appended in clock order, so the oldest is in front. With a window of 1.0, a ping
    // from 10.0 still counts at 10.9 and is removed at 11.0. Refused pings are not recorded, so
    // they don't prolong the block.
    while (!window.times.empty() && window.times.front() <= now - kFloodWindowSeconds)
    {
        window.times.pop_front();
    }
    if (window.times.size() >= kMaxPingsPerSecond)
    {
        ++window.dropped;
        ++m_droppedFlood;
        return false;
    }
    window.times.push_back(now);
    return true;
}

uint64_t PlayerPingReceiver::GetDroppedFloodCount(uint32_t sender) const
{
    const auto found = m_senders.find(sender);
    return found != m_senders.end() ? found->second.dropped : 0;
}

void PlayerPingReceiver::OnPing(int32_t type, const Math::Vector3f& position, uint32_t sender)
{
    ++m_pings;
    // The blip is placed for every admitted ping, even if no action follows because the sender or
    // local player is unknown or the key is invalid.
    const int32_t id = m_blips.AddBlip(type);
    m_blips.SetBlipPosition(id, position);
    if (sender == Player::InvalidID || !m_local)
    {
        return;
    }
    const dca::Key key = GetPingActionKey(&*m_local, m_services.alliance, sender, type);
    if (!key.IsValid() || m_services.actions == nullptr)
    {
        return;
    }
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation(position);
    m_services.actions->PostStartAction(key, transform, 0, false, nullptr, 0.0f);
}

dca::Key GetPingActionKey(const PlayerPingReceiver::LocalPlayer* local, const ModAlliance* alliance,
                          uint32_t sender, int32_t type)
{
    if (local == nullptr || local->race == nullptr || sender == Player::InvalidID)
    {
        return dca::Key::INVALID;
    }
    const RaceBag& race = *local->race;
    // The player's own pings are settled before the alliance is needed, so they work without one.
    // Other senders must be allies.
    if (sender == local->id)
    {
        switch (type)
        {
            case kAttackHerePing:
                return race.selfAttackHereActionName;
            case kDefendHerePing:
                return race.selfDefendHereActionName;
            case kCaptureHerePing:
                return race.selfCaptureHereActionName;
            default:
                return dca::Key::INVALID;
        }
    }
    if (alliance == nullptr ||
        alliance->GetRelationshipByID(local->id, sender) != ModAlliance::R_ALLY)
    {
        return dca::Key::INVALID;
    }
    switch (type)
    {
        case kAttackHerePing:
            return race.allyAttackHereActionName;
        case kDefendHerePing:
            return race.allyDefendHereActionName;
        case kCaptureHerePing:
            return race.allyCaptureHereActionName;
        default:
            return dca::Key::INVALID;
    }
}

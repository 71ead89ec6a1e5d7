// Fuzz target: the team-ping receiver over arbitrary player-to-player messages. Each input is
// split at 0xFF 0xFE into messages that three senders (the local player, an ally, a player of
// no known team) send in turn within one second. Every message must be consumed; a message read
// as a ping must be 17 bytes with tag 0, a type of 0-45 and a finite position, and must write
// back to the same bytes; every blip placed must be such a ping's, inside the world; no sender
// gets more than ten pings through; and the counts must add up to the messages sent.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "engine/corvane/player.h"
#include "fuzzcheck.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/eventcues/playerpingreceiver.h"
#include "game/gamemodui/eventcues/uiblipmanager.h"
#include "game/gamemodui/uiworld.h"

namespace
{
using fuzzsupport::Check;

constexpr uint32_t kLocal = Player::Base_PlayerID;
constexpr uint32_t kSenders[] = {kLocal, kLocal + 1, Player::InvalidID};
constexpr float kWorldHalf = 256.0f;

bool Inside(const Math::Vector3f& p)
{
    return p.x >= -kWorldHalf && p.x < kWorldHalf && p.z >= -kWorldHalf && p.z < kWorldHalf;
}

void CheckParse(const std::vector<uint8_t>& message, size_t& otherTags)
{
    PlayerPingReceiver::Ping ping;
    switch (PlayerPingReceiver::ParseMessage(message, ping))
    {
        case PlayerPingReceiver::MessageKind::kPing:
            Check(message.size() == PlayerPingReceiver::kPingBodySize + 1);
            Check(ping.type >= 0 && ping.type < ModTuning::UIInfo::kPingTypeCount);
            Check(std::isfinite(ping.position.x) && std::isfinite(ping.position.y) &&
                  std::isfinite(ping.position.z));
            Check(PlayerPingReceiver::WritePingMessage(ping.type, ping.position) == message);
            break;
        case PlayerPingReceiver::MessageKind::kOtherTag:
            Check(!message.empty() && message.back() != PlayerPingReceiver::kPingTag);
            ++otherTags;
            break;
        case PlayerPingReceiver::MessageKind::kMalformed:
            Check(message.empty() || message.back() == PlayerPingReceiver::kPingTag);
            break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::deque<std::pair<std::vector<uint8_t>, uint32_t>> queue;
    std::vector<uint8_t> message;
    size_t otherTags = 0;
    auto deliver = [&]
    {
        CheckParse(message, otherTags);
        queue.emplace_back(message, kSenders[queue.size() % 3]);
        message.clear();
    };
    for (size_t i = 0; i < size; ++i)
    {
        if (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE)
        {
            deliver();
            ++i;
            continue;
        }
        message.push_back(data[i]);
    }
    deliver();
    const size_t sent = queue.size();

    ModTuning::UIInfo tuning;
    for (size_t type = 0; type < tuning.pings.size(); ++type)
    {
        tuning.pings[type].repeatTime = static_cast<float>(type % 4);
    }
    RaceBag race;
    race.selfAttackHereActionName = dca::GetKey("self_attack");
    race.selfDefendHereActionName = dca::GetKey("self_defend");
    TerrainActorQueue actions;
    UIBlipManager blips(&tuning);
    double now = 10.0;
    PlayerPingReceiver::Services services;
    services.actions = &actions;
    services.insideWorld = Inside;
    services.clock = [&now]
    {
        now += 1e-6;
        return now;
    };
    PlayerPingReceiver receiver(
        [&queue](uint32_t player, std::vector<uint8_t>& out, uint32_t& sender)
        {
            Check(player == kLocal);
            if (queue.empty())
            {
                return false;
            }
            out = std::move(queue.front().first);
            sender = queue.front().second;
            queue.pop_front();
            return true;
        },
        blips, PlayerPingReceiver::LocalPlayer{kLocal, &race}, std::move(services));
    receiver.Update();

    Check(queue.empty());
    Check(receiver.GetPingCount() + receiver.GetDroppedInvalidCount() +
              receiver.GetDroppedFloodCount() + otherTags ==
          sent);
    Check(receiver.GetPingCount() <= PlayerPingReceiver::kMaxPingsPerSecond * 3);
    Check(blips.GetBlipCount() == receiver.GetPingCount());
    for (const UIBlip& blip : blips.CopyBlips())
    {
        Check(blip.pingType >= 0 && blip.pingType < ModTuning::UIInfo::kPingTypeCount);
        Check(Inside(blip.position));
        Check(blip.flags == (UIBlip::kTimed | UIBlip::kAtPosition));
    }
    UIWorld world;
    blips.Update(world, 1.0f);
    for (const UIBlip& blip : blips.CopyBlips())
    {
        Check(blip.lifetime > 1.0f);
    }
    return 0;
}

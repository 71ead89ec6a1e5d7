// Fuzz target: the "SYNC" channel's readers and the peer-to-peer strategy over arbitrary
// bodies. Each input is split at 0xFF 0xFE into bodies that a registered remote station sends
// one after the other; every reader must accept or refuse a body without reading past it, a
// sync command read must write back to the same body, and the strategy's queue of the sender
// must stay inside its receive window.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "shared/network/core/messageevent.h"

namespace
{
using fuzzsupport::Check;

constexpr uint64_t kLocal = 1;
constexpr uint64_t kRemote = 2;

void ReadEveryWay(const std::vector<uint8_t>& body)
{
    const SynchronizationStrategyMessage message(body);
    SyncCommand command;
    if (message.ReadSyncCmd(command))
    {
        Check(command.items.size() == 1);
        SynchronizationStrategyMessage copy;
        Check(copy.WriteSyncCmd(command));
        Check(copy.GetBody().size() <= body.size());
        Check(std::equal(copy.GetBody().begin(), copy.GetBody().end(), body.begin()));
    }
    bool paused = false;
    uint32_t frame = 0;
    message.ReadPause(paused);
    message.ReadKick(frame);
    message.ReadQuitSession(frame);
    SynchronizationStrategyMessage::LagComplaint complaint;
    if (message.ReadLagComplaint(kRemote, complaint))
    {
        Check(complaint.reporter == kRemote);
    }
    SynchronizationStrategyMessage::ConsolidationVote vote;
    message.ReadConsolidationVote(vote);
    uint64_t departed = 0;
    SyncCommand consolidated;
    message.ReadConsolidationSyncCmd(departed, consolidated);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    P2PNetworkSynchronization sync(P2PServices{});
    sync.RegisterPeer(kLocal, true);
    sync.RegisterPeer(kRemote, false);
    sync.PushChecksum(1);

    std::vector<uint8_t> body;
    auto deliver = [&]
    {
        ReadEveryWay(body);
        Net::MessageEvent event;
        event.channel = kSyncChannel;
        event.sender = kRemote;
        event.body = body;
        sync.OnMessageEvent(event);
        const ReceiveQueue* queue = sync.FindQueue(kRemote);
        if (queue != nullptr)
        {
            Check(queue->received.size() <=
                  static_cast<size_t>(P2PNetworkSynchronization::kReceiveWindow));
        }
        SyncCommand local;
        local.frame = static_cast<uint32_t>(sync.GetLastFrame() + 1);
        if (sync.SendSyncCommand(local))
        {
            SyncCommand out;
            if (sync.GetSyncCommand(out))
            {
                sync.PushChecksum(1);
            }
        }
        body.clear();
    };
    for (size_t i = 0; i < size; ++i)
    {
        if (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE)
        {
            deliver();
            ++i;
            continue;
        }
        body.push_back(data[i]);
    }
    deliver();
    return 0;
}

#pragma once

// A series of events of one kind: the event controller owns one channel whose key kind is the
// kind of the events it holds. It fires nothing itself; the executors walk its channel.
//
// Chunk: FOLD 'Evnt' 1000 { DATA 'DATA' 1000: string name, int32 key kind; the channel's
// 'CHNL' folder }.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/util/dictionary.h"
#include "game/nis/channel.h"
#include "game/nis/controller.h"

namespace NIS
{
class EventController final : public Controller
{
public:
    static constexpr size_t kMaxNameLength = 1023;

    // Made without a channel; Init or Load gives it one.
    explicit EventController(int32_t id) : Controller(id) {}
    // The same name and a copy of `other`'s channel (its key ids when `keepIds`, else fresh).
    EventController(int32_t id, const EventController& other, bool keepIds);

    // Sets the name and gives the controller a new empty channel of `keyKind`.
    void Init(Dictionary::Key name, uint32_t keyKind);

    // Common controller operations
    const char* GetName() const override;
    int32_t GetKind() const override { return kControllerEvent; }
    const Channel* GetChannel() const override { return channel_.get(); }
    using Controller::GetChannel;
    void Save(fs::Chunky& chunky) const override;

    // Reads the controller's folder, replacing name and channel; the events take their ids
    // from EventIdCounter. On a malformed chunk it throws and the controller is unchanged.
    void Load(fs::Chunky& chunky);
    // A new controller with `id` read from the folder that is next.
    static std::unique_ptr<EventController> Load(int32_t id, fs::Chunky& chunky);

    Dictionary::Key GetNameKey() const { return name_; }

private:
    Dictionary::Key name_;  // a key of the process-wide dictionary
    std::unique_ptr<Channel> channel_;
};
}  // namespace NIS

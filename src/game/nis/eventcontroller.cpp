#include "game/nis/eventcontroller.h"

#include <string>
#include <string_view>
#include <utility>

#include "engine/filesystem/chunky.h"
#include "game/nis/event.h"

namespace NIS
{
namespace
{
constexpr uint32_t kEventControllerVersion = 1000;

void ExpectVersion(const fs::Chunky::ChunkHeader& header, const char* what)
{
    if (header.GetVersion() != kEventControllerVersion)
    {
        throw fs::Chunky::Exception(std::string(what) + ": unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}
}  // namespace

EventController::EventController(int32_t id, const EventController& other, bool keepIds)
    : Controller(id), name_(other.name_)
{
    if (other.channel_)
    {
        channel_ = std::make_unique<Channel>(other.channel_->GetKeyKind());
        channel_->CopyFrom(*other.channel_, keepIds);
    }
}

void EventController::Init(Dictionary::Key name, uint32_t keyKind)
{
    name_ = name;
    channel_ = std::make_unique<Channel>(keyKind);
}

const char* EventController::GetName() const
{
    return Dictionary::Instance().GetString(name_);
}

void EventController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("Evnt", kEventControllerVersion);
    chunky.WriteDataChunk("DATA", kEventControllerVersion);
    chunky.GetAdapter().WriteString(std::string_view(GetName()));
    chunky.GetAdapter().WriteInt32(channel_ ? static_cast<int32_t>(channel_->GetKeyKind()) : 0);
    chunky.PopChunk();
    // A controller not yet given a channel saves an empty one, so that its chunk reads back.
    if (channel_)
    {
        channel_->Save(chunky);
    }
    else
    {
        Channel(0).Save(chunky);
    }
    chunky.PopChunk();
}

void EventController::Load(fs::Chunky& chunky)
{
    ExpectVersion(chunky.ReadFolderChunk("Evnt", kEventControllerVersion), "Evnt");
    ExpectVersion(chunky.ReadDataChunk("DATA", kEventControllerVersion), "Evnt DATA");
    std::string name;
    chunky.GetAdapter().ReadString(name, kMaxNameLength);
    const uint32_t keyKind = static_cast<uint32_t>(chunky.GetAdapter().ReadInt32());
    chunky.PopChunk();
    auto channel = std::make_unique<Channel>(keyKind);
    LoadChannel(chunky, *channel, EventIdCounter::Get());
    chunky.PopChunk();
    name_ = Dictionary::Instance().GetKey(name);
    channel_ = std::move(channel);
}

std::unique_ptr<EventController> EventController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<EventController>(id);
    controller->Load(chunky);
    return controller;
}
}  // namespace NIS

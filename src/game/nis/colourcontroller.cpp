/*
 * Animates a colour by splitting it into three float channels and joining them again. Values
 * coming in are cut into bytes, scaled to [0, 1] and handed to the channels; Evaluate samples the
 * channels at one time and packs the results. A newly constructed controller has no channels: the
 * factory supplies them through SetChannels, a copy clones them and Load reads them, so
 * InitDefault and the value setters have an effect only after that. A null channel is skipped when
 * values are set and counts as 0 when sampled.
 */
#include "game/nis/colourcontroller.h"

#include "engine/math/colourpacking.h"
#include "game/nis/controllerchunks.h"
#include "game/nis/controllerfactory.h"

namespace NIS
{
namespace
{
namespace chunks = ControllerChunks;

constexpr uint32_t kFolderVersion = 1001;
constexpr float kByteToUnit = 0.003921569f;  // 1 / 255
constexpr const char* kChannelNames[3] = {"R", "G", "B"};

// The red, green and blue bytes of a colour, in that order.
float ChannelOf(uint32_t colour, int i)
{
    // The shift is 16, 8 and 0 for i = 0, 1 and 2. For 0xFF804020 and i = 0 that leaves 0x80, or
    // 128, which becomes about 0.502; the alpha byte is not read.
    const int shift = 16 - 8 * i;
    return static_cast<float>((colour >> shift) & 0xFFu) * kByteToUnit;
}
}  // namespace

ColourRGBController::ColourRGBController(int32_t id)
    : ColourController(id), name_(Dictionary::Instance().GetKey("Colour"))
{
}

ColourRGBController::ColourRGBController(int32_t id, const ColourRGBController& other, bool keepIds)
    : ColourController(id), name_(other.name_)
{
    for (int i = 0; i < 3; ++i)
    {
        channels_[i] = CloneAs<FloatController>(other.channels_[i].get(), keepIds);
    }
}

const char* ColourRGBController::GetName() const
{
    return Dictionary::Instance().GetString(name_);
}

const Controller* ColourRGBController::GetSubController(uint32_t index) const
{
    return index < 3 ? channels_[index].get() : nullptr;
}

void ColourRGBController::SetChannels(std::unique_ptr<FloatController> red,
                                      std::unique_ptr<FloatController> green,
                                      std::unique_ptr<FloatController> blue)
{
    channels_[0] = std::move(red);
    channels_[1] = std::move(green);
    channels_[2] = std::move(blue);
}

void ColourRGBController::InitDefault(Dictionary::Key name)
{
    name_ = name;
    for (int i = 0; i < 3; ++i)
    {
        if (channels_[i])
        {
            channels_[i]->InitDefault(Dictionary::Instance().GetKey(kChannelNames[i]), 0.0f, 1.0f);
        }
    }
}

void ColourRGBController::SetInitialValue(uint32_t colour)
{
    for (int i = 0; i < 3; ++i)
    {
        if (channels_[i])
        {
            channels_[i]->SetInitialValue(ChannelOf(colour, i));
        }
    }
}

void ColourRGBController::SetValueAtTime(float t, uint32_t colour)
{
    for (int i = 0; i < 3; ++i)
    {
        if (channels_[i])
        {
            channels_[i]->SetValueAtTime(t, ChannelOf(colour, i));
        }
    }
}

uint32_t ColourRGBController::Evaluate(float t) const
{
    float v[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        v[i] = channels_[i] ? channels_[i]->Evaluate(t) : 0.0f;
    }
    return Math::MakeColour(v[0], v[1], v[2], 1.0f).Packed();
}

void ColourRGBController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CRGB", kFolderVersion);
    chunky.WriteDataChunk("DATA", chunks::kVersion);
    chunks::WriteName(chunky.GetAdapter(), name_);
    chunky.PopChunk();
    for (const auto& channel : channels_)
    {
        if (channel)
        {
            channel->Save(chunky);
        }
    }
    chunky.PopChunk();
}

std::unique_ptr<ColourRGBController> ColourRGBController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<ColourRGBController>(id);
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk("CRGB", kFolderVersion);
    // Both layouts are accepted because they differ only in the name's data chunk; without that
    // chunk the name set by the constructor stays.
    if (folder.GetVersion() != kFolderVersion && folder.GetVersion() != chunks::kVersion)
    {
        throw fs::Chunky::Exception("CRGB: unknown version");
    }
    if (folder.GetVersion() >= kFolderVersion)
    {
        chunks::ReadData(chunky, "DATA");
        controller->name_ = chunks::ReadName(chunky.GetAdapter());
        chunky.PopChunk();
    }
    for (auto& channel : controller->channels_)
    {
        // The chunks carry no mark of their colour, so position alone decides which channel each
        // one fills, and this order has to match the one in Save. A null result leaves the channel
        // empty.
        channel = LoadControllerAs<FloatController>(chunky, "colour channel");
    }
    chunky.PopChunk();
    return controller;
}
}  // namespace NIS

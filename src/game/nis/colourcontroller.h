#pragma once

// The colour controller: red, green and blue float controllers over [0, 1]; alpha is always
// opaque. Colours are 32-bit values, bytes blue, green, red, alpha in memory (0xAARRGGBB).
//
// Chunk: FOLD 'CRGB' 1001 { DATA 'DATA' 1000: string name; the red, green and blue
// controllers }; a folder of version 1000 has no data chunk and the name "Colour".

#include <cstdint>
#include <memory>

#include "game/nis/controller.h"

namespace NIS
{
class ColourRGBController final : public ColourController
{
public:
    explicit ColourRGBController(int32_t id);
    // A copy with `id`: the name and clones of the three channels, in the order red, green,
    // blue.
    ColourRGBController(int32_t id, const ColourRGBController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override;
    int32_t GetKind() const override { return kControllerColourRGB; }
    int32_t GetSubControllerCount() const override { return 3; }
    const Controller* GetSubController(uint32_t index) const override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<ColourRGBController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault(Dictionary::Key name) override;
    void SetInitialValue(uint32_t colour) override;
    void SetValueAtTime(float t, uint32_t colour) override;
    uint32_t Evaluate(float t) const override;

    // The factory's parts: red, green, blue (index 0 to 2).
    void SetChannels(std::unique_ptr<FloatController> red, std::unique_ptr<FloatController> green,
                     std::unique_ptr<FloatController> blue);

private:
    Dictionary::Key name_;
    std::unique_ptr<FloatController> channels_[3];  // red, green, blue
};
}  // namespace NIS

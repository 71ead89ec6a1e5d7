// Fuzz target: a cinematic controller of any kind read from a chunk by its id, with its parts,
// channels and keys. Bad input may only be refused with the stream or chunk exception; what
// loads must evaluate at any time and save to bytes that load and save again unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Evaluates the controller by its family at times inside and outside any key range.
bool Evaluates(const NIS::Controller& c)
{
    for (const float t : {-1.0f, 0.0f, 0.37f, 2.5f, 1.0e4f})
    {
        if (const auto* f = dynamic_cast<const NIS::FloatController*>(&c))
        {
            (void)f->Evaluate(t);
        }
        else if (const auto* colour = dynamic_cast<const NIS::ColourController*>(&c))
        {
            (void)colour->Evaluate(t);
        }
        else if (const auto* position = dynamic_cast<const NIS::PositionController*>(&c))
        {
            Math::Vector3f p;
            position->Evaluate(t, p);
        }
        else if (const auto* rotation = dynamic_cast<const NIS::RotationController*>(&c))
        {
            Math::Matrix33f m;
            rotation->EvaluateMatrix(t, {1.0f, 2.0f, 3.0f}, m);
        }
        else if (const auto* transform = dynamic_cast<const NIS::TransformController*>(&c))
        {
            Math::Matrix43f m;
            transform->Evaluate(t, m);
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NIS::EventIdCounter::Reset();
    return fuzzsupport::RoundTrip(
        data, size,
        [](fs::Chunky& chunky) { return NIS::CurrentControllerFactory().LoadController(chunky); },
        [](const NIS::Controller& c, fs::Chunky& chunky) { c.Save(chunky); }, Evaluates);
}

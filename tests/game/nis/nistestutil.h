#pragma once

// Small builders for the cinematics tests: curve keys and channels made through the public
// operations, and chunk round trips.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "game/nis/curvechannel.h"
#include "game/nis/curvekey.h"
#include "support/chunkbytes.h"

namespace nistest
{
using testsupport::Bytes;

struct KeySpec
{
    float time;
    float value;
    float inDt = -1.0f;
    float inDv = 0.0f;
    float outDt = 1.0f;
    float outDv = 0.0f;
    int32_t inMode = NIS::TangentSmooth;
    int32_t outMode = NIS::TangentSmooth;
};

inline std::unique_ptr<NIS::EventCurveKey> MakeKey(const KeySpec& spec)
{
    auto key = std::make_unique<NIS::EventCurveKey>(NIS::EventIdCounter::Next(), spec.time);
    key->value = spec.value;
    key->inTangent = {spec.inDt, spec.inDv};
    key->outTangent = {spec.outDt, spec.outDv};
    key->inMode = spec.inMode;
    key->outMode = spec.outMode;
    return key;
}

// A channel holding the keys as given: the tangents are set after every key is in, so the
// channel's own tangent rules do not change them.
inline std::unique_ptr<NIS::CurveChannel> MakeCurve(std::initializer_list<KeySpec> keys,
                                                    float minimum = -1.0e6f, float maximum = 1.0e6f)
{
    auto channel = std::make_unique<NIS::CurveChannel>(minimum, maximum);
    for (const KeySpec& spec : keys)
    {
        channel->AddKey(MakeKey(spec));
    }
    size_t i = 0;
    for (const KeySpec& spec : keys)
    {
        NIS::EventCurveKey* key = channel->GetCurveKey(i++);
        key->inTangent = {spec.inDt, spec.inDv};
        key->outTangent = {spec.outDt, spec.outDv};
    }
    return channel;
}

template <class T>
Bytes SaveBytes(const T& object)
{
    return testsupport::Write([&](fs::Chunky& c) { object.Save(c); });
}
}  // namespace nistest

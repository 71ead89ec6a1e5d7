#pragma once

// A time-varying curve member of an effect class as a field of its binary lists, written and
// read whole through the binary format's curve helpers.

#include <cstdint>
#include <memory>

#include "shared/fx/bytestream.h"
#include "shared/fx/fxreflect.h"

namespace fx
{
template <class Owner, class Curve, Curve Owner::*Member>
void AddCurveField(Reflect::FieldList& list, const char* name)
{
    list.Add(std::make_unique<Reflect::DataAccessWrapped>(
        name,
        [](ByteStreamAdapterExt& adapter, const void* object)
        { WriteCurve(adapter, static_cast<const Owner*>(object)->*Member); },
        [](ByteStreamAdapterExt& adapter, void* object, uint32_t)
        { ReadCurve(adapter, static_cast<Owner*>(object)->*Member); }));
}
}  // namespace fx

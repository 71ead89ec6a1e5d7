/*
 * Copies a curve key and writes and reads it as a chunk. Save and Load must agree on field order
 * and widths, because the data carries no field names. The id is not stored: Load and Clone both
 * give the new key one from outside.
 */
#include "game/nis/curvekey.h"

#include <cmath>
#include <string>

#include "engine/filesystem/chunky.h"

namespace NIS
{
namespace
{
constexpr uint32_t kKeyVersion = 2000;

float ReadFiniteFloat(fs::ByteStreamAdapter& adapter, const char* what)
{
    const float v = adapter.ReadFloat();
    if (!std::isfinite(v))
    {
        // The text names the field, as in "CKEY: value is not a finite number". A NaN or infinity
        // let in here would spread into chord lengths and cubics.
        throw fs::Chunky::Exception(std::string("CKEY: ") + what + " is not a finite number");
    }
    return v;
}
}  // namespace

void EventCurveKey::CopyFrom(const Event& other)
{
    // The cast below is valid only for the same type; a key of another type leaves this one
    // unchanged.
    if (other.GetType() != GetType())
    {
        return;
    }
    const auto& key = static_cast<const EventCurveKey&>(other);
    value = key.value;
    inTangent = key.inTangent;
    outTangent = key.outTangent;
    flag = key.flag;
    inMode = key.inMode;
    outMode = key.outMode;
}

std::unique_ptr<Event> EventCurveKey::Clone(int32_t id) const
{
    // CopyFrom carries neither id nor time, so both are set by the constructor.
    auto copy = std::make_unique<EventCurveKey>(id, GetTime());
    copy->CopyFrom(*this);
    return copy;
}

void EventCurveKey::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CKEY", kKeyVersion);
    chunky.WriteDataChunk("DATA", kKeyVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteFloat(GetTime());
    out.WriteFloat(value);
    out.WriteFloat(inTangent.x);
    out.WriteFloat(inTangent.y);
    out.WriteFloat(outTangent.x);
    out.WriteFloat(outTangent.y);
    out.WriteUInt8(flag);
    out.WriteInt32(inMode);
    out.WriteInt32(outMode);
    chunky.PopChunk();
    chunky.PopChunk();
}

std::unique_ptr<Event> EventCurveKey::Load(fs::Chunky& chunky, int32_t* counter)
{
    if (chunky.ReadFolderChunk("CKEY", kKeyVersion).GetVersion() != kKeyVersion ||
        chunky.ReadDataChunk("DATA", kKeyVersion).GetVersion() != kKeyVersion)
    {
        throw fs::Chunky::Exception("CKEY: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    const float value = ReadFiniteFloat(in, "value");
    const float inDt = ReadFiniteFloat(in, "tangent");
    const float inDv = ReadFiniteFloat(in, "tangent");
    const float outDt = ReadFiniteFloat(in, "tangent");
    const float outDv = ReadFiniteFloat(in, "tangent");
    const uint8_t flag = in.ReadUInt8();
    // The modes are taken as stored. For a value outside TangentMode, RecomputeSegment falls to
    // its default case and leaves that handle as it was loaded.
    const int32_t inMode = in.ReadInt32();
    const int32_t outMode = in.ReadInt32();
    chunky.PopChunk();
    chunky.PopChunk();

    // The id is taken last, after every read and check that can throw, so a refused chunk uses
    // none up.
    auto key = std::make_unique<EventCurveKey>(TakeEventId(counter), time);
    key->value = value;
    key->inTangent = {inDt, inDv};
    key->outTangent = {outDt, outDv};
    key->flag = flag;
    key->inMode = inMode;
    key->outMode = outMode;
    return key;
}
}  // namespace NIS

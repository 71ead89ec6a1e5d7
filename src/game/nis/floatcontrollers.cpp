/*
 * Evaluates, edits, copies and serialises curve, noise and curve-plus-noise values over time.
 * Curve edits go through SetCurveValue and OffsetCurveValues, which also log the change under the
 * controller's id; noise comes from NoiseValue, computed afresh from seed, period, amplitude and
 * time. A curve setter does nothing until the controller holds a curve, and the noise kinds need
 * their amplitude controller in place before InitDefault can pass it a name and range. Each Load
 * reads fields and chunks in the order the matching Save writes them.
 */
#include "game/nis/floatcontrollers.h"

#include <algorithm>
#include <cmath>

#include "engine/math/scalar.h"
#include "engine/util/random.h"
#include "game/nis/controllerchunks.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/curvesegment.h"
#include "game/nis/eventeditlog.h"

namespace NIS
{
namespace
{
namespace chunks = ControllerChunks;

// The generator every noise controller shares, re-seeded and re-positioned on each use.
Random& NoiseControllerGenerator()
{
    static Random generator(0);
    return generator;
}

std::unique_ptr<CurveChannel> CopyCurve(const CurveChannel* source, bool keepIds)
{
    // A controller without a curve copies to one without a curve.
    if (source == nullptr)
    {
        return nullptr;
    }
    // The shape flags go with the keys: without them a Bezier or clipped curve's copy would
    // evaluate differently from its source.
    auto copy = std::make_unique<CurveChannel>(source->minimum, source->maximum);
    copy->bezierMode = source->bezierMode;
    copy->constant = source->constant;
    copy->clipBefore = source->clipBefore;
    copy->clipAfter = source->clipAfter;
    copy->CopyFrom(*source, keepIds);
    return copy;
}

// Unlike SetCurveValue, this neither looks for an existing key at 0 nor records an edit: it serves
// initial values, not changes on the time line.
void AddKeyAtZero(CurveChannel& channel, float v)
{
    auto key = std::make_unique<EventCurveKey>(EventIdCounter::Next(), 0.0f);
    key->value = v;
    channel.AddKey(std::move(key));
}

const char* TextOf(Dictionary::Key key)
{
    return Dictionary::Instance().GetString(key);
}
}  // namespace

void SetCurveValue(CurveChannel& channel, float t, float v, int32_t controllerId)
{
    if (!std::isfinite(t))
    {
        return;  // a key needs a place on the time line
    }
    const int32_t index = channel.FindKeyAtTime(t);
    if (index >= 0)
    {
        // The stored key is not written through this const reference; a changed clone is handed to
        // SetKeyValue instead.
        const EventCurveKey& key = *channel.GetCurveKey(static_cast<size_t>(index));
        std::unique_ptr<Event> copy = CloneEvent(&key, 0);
        static_cast<EventCurveKey&>(*copy).value = v;
        // Logged before SetKeyValue runs, while `key` still shows the old value that serves as the
        // "before" state.
        RecordEventEdit(controllerId, key.GetId(), &key, copy.get());
        channel.SetKeyValue(static_cast<uint32_t>(index), *copy);
        return;
    }
    // The slope is sampled before the key is added, so it describes the curve as it was without
    // the new key.
    Math::Vector2f slope;
    (void)EvaluateCurve(channel, t, &slope);
    // Only the key's time is capped at kMaxEventTime; the slope above was taken at the uncapped
    // `t`.
    auto key = std::make_unique<EventCurveKey>(EventIdCounter::Next(), std::min(t, kMaxEventTime));
    key->value = v;
    // The two tangents are opposite, so the curve passes straight through the key: a slope of (1,
    // 2) gives (-1, -2) inward and (1, 2) outward.
    key->inTangent = {-slope.x, -slope.y};
    key->outTangent = slope;
    // Ownership moves into the channel on the next line, so the raw pointer is taken first and
    // used only if AddKey reports an index.
    const EventCurveKey* added = key.get();
    if (channel.AddKey(std::move(key)) >= 0)
    {
        // A null "before" marks an added key. A rejected key, with a negative index, leaves no log
        // entry.
        RecordEventEdit(controllerId, added->GetId(), nullptr, added);
    }
}

void OffsetCurveValues(CurveChannel& channel, float delta, int32_t controllerId)
{
    for (size_t i = 0; i < channel.GetKeyCount(); ++i)
    {
        const EventCurveKey& key = *channel.GetCurveKey(i);
        // Here the edit is logged after the change, so the old state needs a clone of its own; the
        // id is likewise read before SetKeyValue, and nothing reads through `key` afterwards.
        std::unique_ptr<Event> before = CloneEvent(&key, 0);
        std::unique_ptr<Event> after = CloneEvent(&key, 0);
        static_cast<EventCurveKey&>(*after).value += delta;
        const int32_t id = key.GetId();
        channel.SetKeyValue(static_cast<uint32_t>(i), *after);
        RecordEventEdit(controllerId, id, before.get(), after.get());
    }
}

void GatherCurveKeyTimes(const CurveChannel* channel, std::vector<float>& times)
{
    if (channel != nullptr)
    {
        for (size_t i = 0; i < channel->GetKeyCount(); ++i)
        {
            times.push_back(channel->GetKey(i)->GetTime());
        }
    }
    // The whole vector is sorted, including times that were there on entry, so several curves can
    // be gathered into one list: {2, 0} plus keys at 0 and 1 becomes {0, 1, 2}. Only exactly equal
    // times merge, and std::unique needs the sorted order to find them.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
}

// The time line is cut into stretches of `period` seconds, and the value is blended between a
// random number for each end. With period 0.05 and t 0.06, c is 1.2, so knot 1 is used with
// fraction 0.2 and w of about 0.095: nearly all of the first number and a little of the second.
float NoiseValue(uint32_t seed, float period, const FloatController* amplitude, float t)
{
    if (amplitude == nullptr)
    {
        return 0.0f;
    }
    const float c = t / period;
    // floor, not truncation, keeps the fraction in 0 to 1 for negative times too: c = -0.2 gives
    // knot -1 and fraction 0.8.
    const float knot = std::floor(c);
    // The knot's number as a 64-bit integer whose low 32 bits index the generator; a place
    // that is not finite (period 0) or beyond that integer uses knot 0.
    const bool inRange = std::isfinite(knot) && std::fabs(knot) < 9.0e18f;
    // The conversion to 32 bits wraps, so knot -1 uses index 4294967295. The 9.0e18 limit lies
    // below 2^63, which keeps the int64_t cast defined.
    const auto index = static_cast<uint32_t>(inRange ? static_cast<int64_t>(knot) : 0);
    Random& generator = NoiseControllerGenerator();
    // Seed and index are set on each call because the generator is shared; without that, the
    // result would depend on who drew last and not just on the arguments.
    generator.SetSeed(seed);
    generator.SetIndex(index);
    const float u0 = generator.GetUnitInclusive();
    // The noise joins up across a knot as long as this second draw equals the first draw made with
    // the next index.
    const float u1 = generator.GetUnitInclusive();
    // Out of range, the fraction is 0 and the first draw gets full weight, so a period of 0 yields
    // a constant times the amplitude instead of NaN.
    const float fraction = inRange ? c - knot : 0.0f;
    // The cosine weight runs from 0 to 1 and is flat at both ends, so the blend has no kink at a
    // knot; halfway it is 0.5.
    const float w = (1.0f - Math::CosF(Math::kPi * fraction)) * 0.5f;
    // Each unit draw is mapped to -1..1 before blending, so 0.75 counts as 0.5 and the noise
    // swings to both sides of 0.
    const float noise = (2.0f * u0 - 1.0f) * (1.0f - w) + (2.0f * u1 - 1.0f) * w;
    return amplitude->Evaluate(t) * noise;
}

// Curve

CurveController::CurveController(int32_t id, const CurveController& other, bool keepIds)
    : FloatController(id), name_(other.name_), channel_(CopyCurve(other.channel_.get(), keepIds))
{
}

const char* CurveController::GetName() const
{
    return TextOf(name_);
}

void CurveController::InitDefault(Dictionary::Key name, float minimum, float maximum)
{
    name_ = name;
    // A new channel replaces the old one, so calling this again drops the existing keys.
    channel_ = std::make_unique<CurveChannel>(minimum, maximum);
}

void CurveController::SetInitialValue(float v)
{
    if (channel_)
    {
        AddKeyAtZero(*channel_, v);
    }
}

void CurveController::SetValueAtTime(float t, float v)
{
    if (channel_)
    {
        SetCurveValue(*channel_, t, v, GetId());
    }
}

void CurveController::OffsetValues(float delta)
{
    if (channel_)
    {
        OffsetCurveValues(*channel_, delta, GetId());
    }
}

float CurveController::Evaluate(float t) const
{
    return channel_ ? EvaluateCurve(*channel_, t) : 0.0f;
}

void CurveController::GatherKeyTimes(std::vector<float>& times) const
{
    GatherCurveKeyTimes(channel_.get(), times);
}

void CurveController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("Curv", chunks::kVersion);
    chunky.WriteDataChunk("DATA", chunks::kVersion);
    chunks::WriteName(chunky.GetAdapter(), name_);
    // The range goes into 'DATA', ahead of the keys, because Load needs it to construct the
    // channel they are read into. Without a curve it is written as 0, 0.
    chunky.GetAdapter().WriteFloat(channel_ ? channel_->minimum : 0.0f);
    chunky.GetAdapter().WriteFloat(channel_ ? channel_->maximum : 0.0f);
    chunky.PopChunk();
    chunks::SaveCurve(chunky, channel_.get());
    chunky.PopChunk();
}

std::unique_ptr<CurveController> CurveController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<CurveController>(id);
    chunks::ReadFolder(chunky, "Curv");
    chunks::ReadData(chunky, "DATA");
    const Dictionary::Key name = chunks::ReadName(chunky.GetAdapter());
    const float minimum = chunks::ReadFinite(chunky.GetAdapter(), "curve minimum");
    const float maximum = chunks::ReadFinite(chunky.GetAdapter(), "curve maximum");
    chunky.PopChunk();
    // Creates the channel that the next line dereferences, so it has to come before LoadChannel.
    controller->InitDefault(name, minimum, maximum);
    LoadChannel(chunky, *controller->channel_, EventIdCounter::Get());
    chunky.PopChunk();
    return controller;
}

// Float noise

FloatNoiseController::FloatNoiseController(int32_t id, const FloatNoiseController& other,
                                           bool keepIds)
    : FloatController(id),
      seed(other.seed),
      period(other.period),
      name_(other.name_),
      amplitude_(CloneAs<FloatController>(other.amplitude_.get(), keepIds))
{
}

const char* FloatNoiseController::GetName() const
{
    return TextOf(name_);
}

const Controller* FloatNoiseController::GetSubController(uint32_t index) const
{
    return index == 0 ? amplitude_.get() : nullptr;
}

bool FloatNoiseController::SetSubController(uint32_t index, std::unique_ptr<Controller>&& c)
{
    // dynamic_cast of null gives null, so a null controller is refused as well and an amplitude
    // cannot be cleared this way. On refusal `c` is left untouched and the caller still owns it.
    if (index != 0 || dynamic_cast<FloatController*>(c.get()) == nullptr)
    {
        return false;
    }
    amplitude_.reset(static_cast<FloatController*>(c.release()));
    return true;
}

void FloatNoiseController::InitDefault(Dictionary::Key name, float minimum, float maximum)
{
    name_ = name;
    if (amplitude_)
    {
        // The range belongs to the amplitude, since this kind has no curve; without an amplitude
        // it is not kept anywhere.
        amplitude_->InitDefault(Dictionary::Instance().GetKey("Amplitude"), minimum, maximum);
    }
}

// The requested value is ignored because noise has no base level to set; an amplitude of 1 gives
// noise between -1 and 1.
void FloatNoiseController::SetInitialValue(float /*v*/)
{
    if (amplitude_)
    {
        amplitude_->SetInitialValue(1.0f);
    }
}

float FloatNoiseController::Evaluate(float t) const
{
    return NoiseValue(seed, period, amplitude_.get(), t);
}

void FloatNoiseController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("FNoz", chunks::kVersion);
    chunky.WriteDataChunk("DATA", chunks::kVersion);
    chunks::WriteName(chunky.GetAdapter(), name_);
    chunky.GetAdapter().WriteUInt32(seed);
    chunky.GetAdapter().WriteFloat(period);
    chunky.PopChunk();
    if (amplitude_)
    {
        amplitude_->Save(chunky);
    }
    chunky.PopChunk();
}

std::unique_ptr<FloatNoiseController> FloatNoiseController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<FloatNoiseController>(id);
    chunks::ReadFolder(chunky, "FNoz");
    chunks::ReadData(chunky, "DATA");
    controller->name_ = chunks::ReadName(chunky.GetAdapter());
    controller->seed = chunky.GetAdapter().ReadUInt32();
    controller->period = chunks::ReadFinite(chunky.GetAdapter(), "noise period");
    chunky.PopChunk();
    controller->amplitude_ = LoadControllerAs<FloatController>(chunky, "noise amplitude");
    chunky.PopChunk();
    return controller;
}

// Curve noise

CurveNoiseController::CurveNoiseController(int32_t id, const CurveNoiseController& other,
                                           bool keepIds)
    : FloatController(id),
      seed(other.seed),
      period(other.period),
      name_(other.name_),
      curve_(CopyCurve(other.curve_.get(), keepIds)),
      amplitude_(CloneAs<FloatController>(other.amplitude_.get(), keepIds))
{
}

const char* CurveNoiseController::GetName() const
{
    return TextOf(name_);
}

const Controller* CurveNoiseController::GetSubController(uint32_t index) const
{
    return index == 0 ? amplitude_.get() : nullptr;
}

bool CurveNoiseController::SetSubController(uint32_t index, std::unique_ptr<Controller>&& c)
{
    if (index != 0 || dynamic_cast<FloatController*>(c.get()) == nullptr)
    {
        return false;
    }
    amplitude_.reset(static_cast<FloatController*>(c.release()));
    return true;
}

void CurveNoiseController::InitDefault(Dictionary::Key name, float minimum, float maximum)
{
    name_ = name;
    curve_ = std::make_unique<CurveChannel>(minimum, maximum);
    if (amplitude_)
    {
        // The amplitude gets a fixed range of its own, while the caller's minimum and maximum
        // apply to the curve alone.
        amplitude_->InitDefault(Dictionary::Instance().GetKey("Noise Amplitude"), -1000.0f,
                                1000.0f);
    }
}

void CurveNoiseController::SetInitialValue(float v)
{
    if (amplitude_)
    {
        amplitude_->SetInitialValue(1.0f);
    }
    if (curve_)
    {
        // The key takes `v` as it is, without subtracting noise as SetValueAtTime does, so
        // Evaluate(0) answers `v` plus the noise there.
        AddKeyAtZero(*curve_, v);
    }
}

void CurveNoiseController::SetValueAtTime(float t, float v)
{
    if (curve_)
    {
        // With noise of 0.3 at `t` and a wanted value of 2, the key stores 1.7 and Evaluate adds
        // the 0.3 back.
        SetCurveValue(*curve_, t, v - NoiseValue(seed, period, amplitude_.get(), t), GetId());
    }
}

void CurveNoiseController::OffsetValues(float delta)
{
    if (curve_)
    {
        // Since the noise is added to the curve, shifting the curve's keys moves the whole output
        // by `delta` and leaves the amplitude alone.
        OffsetCurveValues(*curve_, delta, GetId());
    }
}

float CurveNoiseController::Evaluate(float t) const
{
    // A missing curve or amplitude counts as 0, so either part works without the other.
    const float curve = curve_ ? EvaluateCurve(*curve_, t) : 0.0f;
    return curve + NoiseValue(seed, period, amplitude_.get(), t);
}

void CurveNoiseController::GatherKeyTimes(std::vector<float>& times) const
{
    // Only the curve's keys are reported; those of the amplitude are not included.
    GatherCurveKeyTimes(curve_.get(), times);
}

void CurveNoiseController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CNoz", chunks::kVersion);
    chunky.WriteDataChunk("DATA", chunks::kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    chunks::WriteName(out, name_);
    out.WriteUInt32(seed);
    out.WriteFloat(period);
    out.WriteFloat(curve_ ? curve_->minimum : 0.0f);
    out.WriteFloat(curve_ ? curve_->maximum : 0.0f);
    chunky.PopChunk();
    chunks::SaveCurve(chunky, curve_.get());
    if (amplitude_)
    {
        amplitude_->Save(chunky);
    }
    chunky.PopChunk();
}

std::unique_ptr<CurveNoiseController> CurveNoiseController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<CurveNoiseController>(id);
    chunks::ReadFolder(chunky, "CNoz");
    chunks::ReadData(chunky, "DATA");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    controller->name_ = chunks::ReadName(in);
    controller->seed = in.ReadUInt32();
    controller->period = chunks::ReadFinite(in, "noise period");
    const float minimum = chunks::ReadFinite(in, "curve minimum");
    const float maximum = chunks::ReadFinite(in, "curve maximum");
    chunky.PopChunk();
    // Built from the stored range first, because LoadChannel fills an existing channel.
    controller->curve_ = std::make_unique<CurveChannel>(minimum, maximum);
    LoadChannel(chunky, *controller->curve_, EventIdCounter::Get());
    controller->amplitude_ = LoadControllerAs<FloatController>(chunky, "noise amplitude");
    chunky.PopChunk();
    return controller;
}
}  // namespace NIS

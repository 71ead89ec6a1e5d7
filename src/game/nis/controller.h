#pragma once

// Controllers: the animated values of a cinematic's streams. Every kind answers the common
// operations of `Controller`; the families (float, colour, position, rotation, transform) add
// their own. A controller owns its sub-controllers and channel; an operation that replaces one
// deletes the old one.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
class Channel;

// Controller kinds (what `Controller::GetKind` answers).
enum ControllerKind : int32_t
{
    kControllerPRS = 0,
    kControllerLink = 1,
    kControllerPositionXYZ = 2,
    kControllerEulerXYZ = 3,
    kControllerLookAt = 4,
    kControllerColourRGB = 5,
    kControllerCurve = 6,
    kControllerEvent = 7,
    kControllerFloatNoise = 8,
    kControllerCurveNoise = 9,
};

class Controller
{
public:
    explicit Controller(int32_t id) : id_(id) {}
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The name's text for the named kinds, the fixed display name for the others.
    virtual const char* GetName() const = 0;
    virtual int32_t GetKind() const = 0;
    // Curve and event controllers: their channel; curve noise: its curve; others: null.
    virtual const Channel* GetChannel() const { return nullptr; }
    Channel* GetChannel() { return const_cast<Channel*>(std::as_const(*this).GetChannel()); }
    virtual int32_t GetSubControllerCount() const { return 0; }
    // Null when `index` is not below the count.
    virtual const Controller* GetSubController(uint32_t /*index*/) const { return nullptr; }
    Controller* GetSubController(uint32_t index)
    {
        return const_cast<Controller*>(std::as_const(*this).GetSubController(index));
    }
    // Replaces a sub-controller, taking `c` (moving from it); false leaves `c` with the caller.
    virtual bool SetSubController(uint32_t /*index*/, std::unique_ptr<Controller>&& /*c*/)
    {
        return false;
    }
    // Writes the kind's folder chunk.
    virtual void Save(fs::Chunky& chunky) const = 0;

    int32_t GetId() const { return id_; }

private:
    int32_t id_;
};

// A number over time (curve, float noise, curve noise).
class FloatController : public Controller
{
public:
    using Controller::Controller;

    virtual void InitDefault(Dictionary::Key name, float minimum, float maximum) = 0;
    virtual void SetInitialValue(float v) = 0;
    virtual void SetValueAtTime(float t, float v) = 0;
    virtual void OffsetValues(float delta) = 0;
    virtual float Evaluate(float t) const = 0;
    // Appends the key times, then sorts `times` and drops repeated values.
    virtual void GatherKeyTimes(std::vector<float>& times) const = 0;
};

// A colour over time: 32-bit values, bytes blue, green, red, alpha in memory.
class ColourController : public Controller
{
public:
    using Controller::Controller;

    virtual void InitDefault(Dictionary::Key name) = 0;
    virtual void SetInitialValue(uint32_t colour) = 0;
    virtual void SetValueAtTime(float t, uint32_t colour) = 0;
    virtual uint32_t Evaluate(float t) const = 0;
};

// A position over time.
class PositionController : public Controller
{
public:
    using Controller::Controller;

    virtual void InitDefault() = 0;
    virtual void SetInitialValue(const Math::Vector3f& p) = 0;
    virtual void SetValueAtTime(float t, const Math::Vector3f& p) = 0;
    virtual void OffsetValues(const Math::Vector3f& d) = 0;
    // Every key time's position p becomes p x m.
    virtual void TransformKeys(const Math::Matrix43f& m) = 0;
    virtual void Evaluate(float t, Math::Vector3f& out) const = 0;
    virtual void GatherKeyTimes(std::vector<float>& times) const = 0;
};

// An orientation over time; `eye` is the position of the controlled object at that time.
class RotationController : public Controller
{
public:
    using Controller::Controller;

    virtual void InitDefault() = 0;
    virtual void SetInitialValue(const Math::Quaternionf& q) = 0;
    virtual void SetValueAtTime(float t, const Math::Vector3f& delta,
                                const Math::Quaternionf& q) = 0;
    virtual void RotateKeys(const Math::Vector3f& delta, const Math::Quaternionf& q) = 0;
    virtual void EvaluateMatrix(float t, const Math::Vector3f& eye, Math::Matrix33f& out) const = 0;
    // Degrees.
    virtual void EvaluateAngles(float t, const Math::Vector3f& eye, Math::Vector3f& out) const = 0;
    virtual bool IsLookAt() const = 0;
    virtual void GatherKeyTimes(std::vector<float>& times) const = 0;
};

// A whole transform (rotation rows, then translation) over time.
class TransformController : public Controller
{
public:
    using Controller::Controller;

    virtual void InitDefault() = 0;
    virtual void SetInitialValue(const Math::Matrix43f& m) = 0;
    virtual void SetValueAtTime(float t, const Math::Matrix43f& world) = 0;
    virtual void SetPositionAtTime(float t, const Math::Vector3f& p) = 0;
    virtual void SetRotationAtTime(float t, const Math::Vector3f& delta,
                                   const Math::Quaternionf& q) = 0;
    virtual void TransformKeys(const Math::Matrix43f& m) = 0;
    virtual void OffsetPosition(const Math::Vector3f& d) = 0;
    virtual void OffsetRotation(const Math::Vector3f& delta, const Math::Quaternionf& q) = 0;
    virtual void Evaluate(float t, Math::Matrix43f& out) const = 0;
    virtual void EvaluatePosition(float t, Math::Vector3f& out) const = 0;
    virtual void EvaluateRotation(float t, Math::Quaternionf& out) const = 0;
    virtual void GetParentTransform(float t, Math::Matrix43f& out) const = 0;
    // Empties `times`, then gathers the position's and the rotation's key times.
    virtual void GatherKeyTimes(std::vector<float>& times) const = 0;
};
}  // namespace NIS

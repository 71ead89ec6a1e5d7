/*
 * Implements the controllers that animate a stream's position, rotation and whole transform, with
 * their chunk reading and writing. Transform controllers own a position and a rotation part and
 * pass each call on to them; the XYZ parts split it further into three float curves. Position is
 * evaluated before rotation, because a look-at rotation needs the eye point. Matrices use row
 * vectors with the translation in row 3, and angle curves hold degrees while the matrix functions
 * take radians. A linked transform stores its parts relative to a parent stream and converts from
 * and to world space.
 */
#include "game/nis/transformcontrollers.h"

#include <algorithm>
#include <cmath>

#include "engine/math/basis.h"
#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/math/scalartrig.h"
#include "engine/math/transform.h"
#include "game/nis/controllerchunks.h"
#include "game/nis/controllerfactory.h"

namespace NIS
{
namespace
{
namespace chunks = ControllerChunks;

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

Math::Vector3f Degrees(const Math::Vector3f& radians)
{
    return {radians.x * kRadToDeg, radians.y * kRadToDeg, radians.z * kRadToDeg};
}

Math::Matrix33f RotationOf(const Math::Quaternionf& q)
{
    Math::Matrix33f m;
    Math::Matrix33FromQuaternion(m, q);
    return m;
}

// The Hamilton product a (x) b.
Math::Quaternionf Multiply(const Math::Quaternionf& a, const Math::Quaternionf& b)
{
    // Components are stored x, y, z, w. The product applies b first and then a, the reverse of the
    // reading order of the row-vector matrices used elsewhere here.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Math::Matrix43f WithTranslation(const Math::Matrix33f& r, const Math::Vector3f& t)
{
    Math::Matrix43f m;
    m.Set33(r);
    m.SetRow(3, t);
    return m;
}

const Math::Vector3f kOrigin{0.0f, 0.0f, 0.0f};
}  // namespace

// Builds Ry * Rx * Rz from radians, so a row vector is turned about Y, then X, then Z.
// MatrixToEuler solves exactly this product, so the order and the signs must change in both
// together.
Math::Matrix33f EulerToMatrix(float x, float y, float z)
{
    const float cx = Math::CosF(x);
    const float sx = Math::SinF(x);
    const float cy = Math::CosF(y);
    const float sy = Math::SinF(y);
    const float cz = Math::CosF(z);
    const float sz = Math::SinF(z);
    // Only the four elements that differ from identity are set in each factor, which relies on a
    // default Matrix33f being the identity.
    Math::Matrix33f m;
    Math::Matrix33f ry;
    ry.m[0][0] = cy;
    ry.m[0][2] = -sy;
    ry.m[2][0] = sy;
    ry.m[2][2] = cy;
    Math::Matrix33f rx;
    rx.m[1][1] = cx;
    rx.m[1][2] = sx;
    rx.m[2][1] = -sx;
    rx.m[2][2] = cx;
    Math::Matrix33f rz;
    rz.m[0][0] = cz;
    rz.m[0][1] = sz;
    rz.m[1][0] = -sz;
    rz.m[1][1] = cz;
    Math::Matrix33MultiplyInPlace(m, ry);
    Math::Matrix33MultiplyInPlace(m, rx);
    Math::Matrix33MultiplyInPlace(m, rz);
    return m;
}

// Reads the angles back from the product EulerToMatrix builds, where m[1][2] is sin x, m[0][2] and
// m[2][2] are -sin y and cos y times cos x, and m[1][0] and m[1][1] are -sin z and cos z times cos
// x. The common factor cos x cancels inside each arctangent.
Math::Vector3f MatrixToEuler(const Math::Matrix33f& matrix)
{
    const float(&m)[3][3] = matrix.m;
    const float m5 = m[1][2];
    if (m5 > -1.0f && m5 < 1.0f)
    {
        return {Math::AsinF(m5), -Math::Atan2F(m[0][2], m[2][2]), -Math::Atan2F(m[1][0], m[1][1])};
    }
    // At x = -90 degrees cos x is 0, and Y and Z turn about the same axis, so just y - z can be
    // recovered. It all goes into y and z becomes 0: y = 30, z = 10 comes back as y = 20. The
    // comparison also catches a value rounded slightly past -1, which has no arcsine.
    if (m5 <= -1.0f)
    {
        return {-1.5707964f, -Math::Atan2F(m[0][1], m[0][0]), -0.0f};
    }
    // At x = +90 degrees the sum y + z is what survives: y = 30, z = 10 comes back as y = 40, z =
    // 0.
    return {1.5707964f, -Math::Atan2F(-m[0][1], m[0][0]), -0.0f};
}

// Shifts an angle in degrees by whole turns so that it lies within half a turn of `current`. For
// value -170 and current 170, the difference of -340 becomes 20 and the result is 190. For current
// 530 the remainder is again 170 and the result is 550.
float Unwrap(float value, float current)
{
    // The negated test also returns the value unchanged when the difference is NaN.
    if (!(std::fabs(value - current) > 180.0f))
    {
        return value;
    }
    float o = std::fmod(current, 360.0f);
    if (o > 180.0f)
    {
        o -= 360.0f;
    }
    float w = value - o;
    if (std::fabs(w) > 180.0f)
    {
        // One correction is enough for a value between -180 and 180, the range MatrixToEuler
        // yields once converted to degrees.
        w = w < 0.0f ? w + 360.0f : w - 360.0f;
    }
    return w + current;
}

// Shared axes

bool XYZControllerBase::SetAxis(uint32_t index, std::unique_ptr<Controller>&& c)
{
    // A null pointer fails the cast too. The caller keeps ownership on refusal, because the
    // pointer is released only after this test.
    if (index >= 3 || dynamic_cast<FloatController*>(c.get()) == nullptr)
    {
        return false;
    }
    axes_[index].reset(static_cast<FloatController*>(c.release()));
    return true;
}

void XYZControllerBase::SetAxes(std::unique_ptr<FloatController> x,
                                std::unique_ptr<FloatController> y,
                                std::unique_ptr<FloatController> z)
{
    axes_[0] = std::move(x);
    axes_[1] = std::move(y);
    axes_[2] = std::move(z);
}

void XYZControllerBase::CopyAxes(const XYZControllerBase& other, bool keepIds)
{
    for (int i = 0; i < 3; ++i)
    {
        axes_[i] = CloneAs<FloatController>(other.axes_[i].get(), keepIds);
    }
}

void XYZControllerBase::InitAxes(float minimum, float maximum)
{
    static constexpr const char* kNames[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
    {
        if (axes_[i])
        {
            axes_[i]->InitDefault(Dictionary::Instance().GetKey(kNames[i]), minimum, maximum);
        }
    }
}

void XYZControllerBase::GatherAxisKeyTimes(std::vector<float>& times) const
{
    for (const auto& axis : axes_)
    {
        if (axis)
        {
            axis->GatherKeyTimes(times);
        }
    }
}

// The axes are written in the order X, Y, Z with no index beside them, and LoadAxes fills the
// slots by that order alone.
void XYZControllerBase::SaveAxes(fs::Chunky& chunky, fs::ChunkId id) const
{
    chunky.WriteFolderChunk(id, chunks::kVersion);
    for (const auto& axis : axes_)
    {
        if (axis)
        {
            axis->Save(chunky);
        }
    }
    chunky.PopChunk();
}

void XYZControllerBase::LoadAxes(fs::Chunky& chunky, fs::ChunkId id)
{
    chunks::ReadFolder(chunky, id);
    for (auto& axis : axes_)
    {
        axis = LoadControllerAs<FloatController>(chunky, "axis");
    }
    chunky.PopChunk();
}

// Position XYZ

PositionXYZController::PositionXYZController(int32_t id, const PositionXYZController& other,
                                             bool keepIds)
    : PositionController(id)
{
    CopyAxes(other, keepIds);
}

std::unique_ptr<PositionXYZController> PositionXYZController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<PositionXYZController>(id);
    controller->LoadAxes(chunky, "PXYZ");
    return controller;
}

void PositionXYZController::SetInitialValue(const Math::Vector3f& p)
{
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
    {
        if (axes_[i])
        {
            axes_[i]->SetInitialValue(v[i]);
        }
    }
}

void PositionXYZController::SetValueAtTime(float t, const Math::Vector3f& p)
{
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
    {
        if (axes_[i])
        {
            axes_[i]->SetValueAtTime(t, v[i]);
        }
    }
}

void PositionXYZController::OffsetValues(const Math::Vector3f& d)
{
    const float v[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i)
    {
        if (axes_[i])
        {
            axes_[i]->OffsetValues(v[i]);
        }
    }
}

// Moves the curve by evaluating the whole point at each key time, transforming it and storing it
// back. All three axes are written at each time, even where one of them had no key, because a
// rotation in the matrix mixes the components.
void PositionXYZController::TransformKeys(const Math::Matrix43f& m)
{
    std::vector<float> times;
    GatherKeyTimes(times);
    std::vector<Math::Vector3f> moved;
    moved.reserve(times.size());
    // Every point is computed before the first write; storing along the way would change the
    // curves that later times are evaluated from.
    for (const float t : times)
    {
        Math::Vector3f p;
        Evaluate(t, p);
        moved.push_back(Math::TransformPoint43(p, m));
    }
    for (size_t i = 0; i < times.size(); ++i)
    {
        SetValueAtTime(times[i], moved[i]);
    }
}

void PositionXYZController::Evaluate(float t, Math::Vector3f& out) const
{
    out = {AxisValue(0, t), AxisValue(1, t), AxisValue(2, t)};
}

// Euler XYZ

EulerXYZController::EulerXYZController(int32_t id, const EulerXYZController& other, bool keepIds)
    : RotationController(id)
{
    CopyAxes(other, keepIds);
}

std::unique_ptr<EulerXYZController> EulerXYZController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<EulerXYZController>(id);
    controller->LoadAxes(chunky, "EXYZ");
    return controller;
}

// Goes through a matrix to reach the Euler angles, then converts to degrees, the unit of the
// curves.
void EulerXYZController::SetInitialValue(const Math::Quaternionf& q)
{
    const Math::Vector3f a = Degrees(MatrixToEuler(RotationOf(q)));
    const float v[3] = {a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i)
    {
        if (axes_[i])
        {
            axes_[i]->SetInitialValue(v[i]);
        }
    }
}

void EulerXYZController::StoreAngles(float t, const Math::Vector3f& degrees, const bool (&axes)[3])
{
    const float v[3] = {degrees.x, degrees.y, degrees.z};
    for (int i = 0; i < 3; ++i)
    {
        if (axes[i] && axes_[i])
        {
            // A matrix yields angles within one turn, whereas the curve may have passed beyond it.
            // Unwrapping against the present value stops interpolation from spinning the long way
            // round: going from 170 to -170 stores 190, a step of 20 degrees and not of 340.
            axes_[i]->SetValueAtTime(t, Unwrap(v[i], axes_[i]->Evaluate(t)));
        }
    }
}

void EulerXYZController::SetValueAtTime(float t, const Math::Vector3f& /*delta*/,
                                        const Math::Quaternionf& q)
{
    StoreAngles(t, Degrees(MatrixToEuler(RotationOf(q))), {true, true, true});
}

// Turns the rotation at each existing key without giving an axis a value at a time where it had no
// key. It first merges the key times of the three curves into sorted records that note which axes
// own a key there, and then writes the results. With X keys at 0 and 1 and a Y key at 1, time 0
// stores X alone and time 1 stores X and Y.
void EulerXYZController::RotateKeys(const Math::Vector3f& /*delta*/, const Math::Quaternionf& q)
{
    struct Record
    {
        float time;
        Math::Matrix33f rotation;
        bool axes[3];
    };
    const Math::Matrix33f turn = RotationOf(q);
    std::vector<Record> records;  // sorted by time
    for (int axis = 0; axis < 3; ++axis)
    {
        const Channel* channel = axes_[axis] ? axes_[axis]->GetChannel() : nullptr;
        if (channel == nullptr)
        {
            continue;
        }
        for (size_t k = 0; k < channel->GetKeyCount(); ++k)
        {
            const float t = channel->GetKey(k)->GetTime();
            auto at = std::lower_bound(records.begin(), records.end(), t,
                                       [](const Record& r, float time) { return r.time < time; });
            // Times are matched exactly, so keys that differ by the smallest amount get separate
            // records.
            if (at != records.end() && at->time == t)
            {
                at->axes[axis] = true;
                continue;
            }
            Record record{t, turn, {false, false, false}};
            Math::Matrix33f current;
            EvaluateMatrix(t, kOrigin, current);
            // The turn stands on the left of the current rotation, so with row vectors it acts
            // first, in the space of the object itself.
            Math::Matrix33MultiplyInPlace(record.rotation, current);
            record.axes[axis] = true;
            records.insert(at, record);
        }
    }
    // Writing starts after all records are complete, since each record was evaluated from the
    // unchanged curves.
    for (const Record& record : records)
    {
        StoreAngles(record.time, Degrees(MatrixToEuler(record.rotation)), record.axes);
    }
}

void EulerXYZController::EvaluateMatrix(float t, const Math::Vector3f& /*eye*/,
                                        Math::Matrix33f& out) const
{
    out = EulerToMatrix(AxisValue(0, t) * kDegToRad, AxisValue(1, t) * kDegToRad,
                        AxisValue(2, t) * kDegToRad);
}

void EulerXYZController::EvaluateAngles(float t, const Math::Vector3f& /*eye*/,
                                        Math::Vector3f& out) const
{
    out = {AxisValue(0, t), AxisValue(1, t), AxisValue(2, t)};
}

// Look-at

LookAtController::LookAtController(int32_t id, const LookAtController& other, bool keepIds)
    : RotationController(id),
      target(other.target),
      roll_(CloneAs<FloatController>(other.roll_.get(), keepIds))
{
}

bool LookAtController::SetSubController(uint32_t index, std::unique_ptr<Controller>&& c)
{
    if (index != 0 || dynamic_cast<FloatController*>(c.get()) == nullptr)
    {
        return false;
    }
    roll_.reset(static_cast<FloatController*>(c.release()));
    // The new curve gets the same key and range as in InitDefault, so a later replacement behaves
    // like the initial roll.
    roll_->InitDefault(Dictionary::Instance().GetKey("Roll"), -5000.0f, 5000.0f);
    return true;
}

void LookAtController::InitDefault()
{
    if (roll_)
    {
        roll_->InitDefault(Dictionary::Instance().GetKey("Roll"), -5000.0f, 5000.0f);
    }
}

void LookAtController::SetInitialValue(const Math::Quaternionf& /*q*/)
{
    if (roll_)
    {
        roll_->SetInitialValue(0.0f);
    }
}

// The direction follows from the target, which leaves roll as the one thing to edit here. The
// quaternion is therefore ignored and the z part of `delta` is added to the roll at t: a roll of
// 10 with delta.z = 5 stores 15.
void LookAtController::SetValueAtTime(float t, const Math::Vector3f& delta,
                                      const Math::Quaternionf& /*q*/)
{
    if (roll_)
    {
        roll_->SetValueAtTime(t, roll_->Evaluate(t) + delta.z);
    }
}

void LookAtController::RotateKeys(const Math::Vector3f& delta, const Math::Quaternionf& /*q*/)
{
    if (roll_)
    {
        roll_->OffsetValues(delta.z);
    }
}

// Aims from `eye` at the target stream's position at time t, then applies the roll by tilting the
// up vector and aiming a second time.
void LookAtController::EvaluateMatrix(float t, const Math::Vector3f& eye,
                                      Math::Matrix33f& out) const
{
    Math::Matrix43f targetTransform;
    FindStreamTransform(target, t, targetTransform);
    const Math::Vector3f point = targetTransform.Row(3);
    Math::Matrix43f aim;
    Math::Matrix43LookAt(point, aim, eye, {0.0f, 1.0f, 0.0f});
    const float a = -(roll_ ? roll_->Evaluate(t) : 0.0f) * kDegToRad;
    const float c = Math::CosF(a);
    const float s = Math::SinF(a);
    const Math::Vector3f x = aim.Row(0);
    const Math::Vector3f y = aim.Row(1);
    // Turns the first aim's y axis towards its x axis by the negated roll. A roll of 90 gives
    // cosine 0 and sine -1, so the new up vector is minus x.
    const Math::Vector3f up{y.x * c + x.x * s, y.y * c + x.y * s, y.z * c + x.z * s};
    Math::Matrix43f rolled;
    // Aiming again with the tilted up vector keeps the view direction and rebuilds the other axes
    // around it.
    Math::Matrix43LookAt(point, rolled, eye, up);
    out = rolled.Get33();
}

void LookAtController::EvaluateAngles(float t, const Math::Vector3f& eye, Math::Vector3f& out) const
{
    Math::Matrix33f m;
    EvaluateMatrix(t, eye, m);
    out = Degrees(MatrixToEuler(m));
}

void LookAtController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("LOOK", chunks::kVersion);
    chunky.WriteDataChunk("DATA", chunks::kVersion);
    chunky.GetAdapter().WriteUInt32(target);
    chunky.PopChunk();
    if (roll_)
    {
        roll_->Save(chunky);
    }
    chunky.PopChunk();
}

std::unique_ptr<LookAtController> LookAtController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<LookAtController>(id);
    chunks::ReadFolder(chunky, "LOOK");
    chunks::ReadData(chunky, "DATA");
    // The target is kept as an id and looked up on each evaluation, so loading does not need the
    // target stream.
    controller->target = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    controller->roll_ = LoadControllerAs<FloatController>(chunky, "roll");
    chunky.PopChunk();
    return controller;
}

// Position and rotation parts

void PositionRotationPair::SetParts(std::unique_ptr<PositionController> position,
                                    std::unique_ptr<RotationController> rotation)
{
    position_ = std::move(position);
    rotation_ = std::move(rotation);
}

void PositionRotationPair::CopyParts(const PositionRotationPair& other, bool keepIds)
{
    position_ = CloneAs<PositionController>(other.position_.get(), keepIds);
    rotation_ = CloneAs<RotationController>(other.rotation_.get(), keepIds);
}

// The order must match SaveParts, which writes position before rotation without marking which is
// which.
void PositionRotationPair::LoadParts(fs::Chunky& chunky)
{
    position_ = LoadControllerAs<PositionController>(chunky, "position");
    rotation_ = LoadControllerAs<RotationController>(chunky, "rotation");
}

void PositionRotationPair::SaveParts(fs::Chunky& chunky) const
{
    if (position_)
    {
        position_->Save(chunky);
    }
    if (rotation_)
    {
        rotation_->Save(chunky);
    }
}

const Controller* PositionRotationPair::Part(uint32_t index) const
{
    if (index == 0)
    {
        return position_.get();
    }
    return index == 1 ? rotation_.get() : nullptr;
}

Math::Vector3f PositionRotationPair::PositionAt(float t) const
{
    Math::Vector3f p;
    if (position_)
    {
        position_->Evaluate(t, p);
    }
    return p;
}

void PositionRotationPair::InitParts()
{
    if (position_)
    {
        position_->InitDefault();
    }
    if (rotation_)
    {
        rotation_->InitDefault();
    }
}

void PositionRotationPair::TransformPartKeys(const Math::Matrix43f& m)
{
    if (position_)
    {
        position_->TransformKeys(m);
    }
    // Only the turn of the matrix concerns the rotation part. The zero delta means a look-at part
    // keeps its roll, as its RotateKeys uses delta.z alone.
    RotatePartKeys(kOrigin, Math::QuaternionFromMatrix(m.Get33()));
}

void PositionRotationPair::OffsetPartPositions(const Math::Vector3f& d)
{
    if (position_)
    {
        position_->OffsetValues(d);
    }
}

void PositionRotationPair::RotatePartKeys(const Math::Vector3f& delta, const Math::Quaternionf& q)
{
    if (rotation_)
    {
        rotation_->RotateKeys(delta, q);
    }
}

void PositionRotationPair::GatherPartKeyTimes(std::vector<float>& times) const
{
    // The caller's old content is dropped here, because the parts append their times.
    times.clear();
    if (position_)
    {
        position_->GatherKeyTimes(times);
    }
    if (rotation_)
    {
        rotation_->GatherKeyTimes(times);
    }
    // Sorting must come first, as unique removes equal neighbours only: times 0, 2 and 1, 2 become
    // 0, 1, 2.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
}

// PRS

PRSController::PRSController(int32_t id, const PRSController& other, bool keepIds)
    : TransformController(id)
{
    CopyParts(other, keepIds);
}

void PRSController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("PRSC", chunks::kVersion);
    SaveParts(chunky);
    chunky.PopChunk();
}

std::unique_ptr<PRSController> PRSController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<PRSController>(id);
    chunks::ReadFolder(chunky, "PRSC");
    controller->LoadParts(chunky);
    chunky.PopChunk();
    return controller;
}

void PRSController::SetInitialValue(const Math::Matrix43f& m)
{
    if (position_)
    {
        position_->SetInitialValue(m.Row(3));
    }
    if (rotation_)
    {
        rotation_->SetInitialValue(Math::QuaternionFromMatrix(m.Get33()));
    }
}

void PRSController::SetValueAtTime(float t, const Math::Matrix43f& world)
{
    SetPositionAtTime(t, world.Row(3));
    // With a zero delta, a look-at rotation stores the roll it already has at t, while an Euler
    // rotation takes the quaternion.
    SetRotationAtTime(t, kOrigin, Math::QuaternionFromMatrix(world.Get33()));
}

void PRSController::SetPositionAtTime(float t, const Math::Vector3f& p)
{
    if (position_)
    {
        position_->SetValueAtTime(t, p);
    }
}

void PRSController::SetRotationAtTime(float t, const Math::Vector3f& delta,
                                      const Math::Quaternionf& q)
{
    if (rotation_)
    {
        rotation_->SetValueAtTime(t, delta, q);
    }
}

void PRSController::Evaluate(float t, Math::Matrix43f& out) const
{
    const Math::Vector3f p = PositionAt(t);
    Math::Matrix33f r;
    if (rotation_)
    {
        // The position is passed as the eye point, which a look-at rotation aims from and an Euler
        // rotation ignores.
        rotation_->EvaluateMatrix(t, p, r);
    }
    out = WithTranslation(r, p);
}

void PRSController::EvaluatePosition(float t, Math::Vector3f& out) const
{
    out = PositionAt(t);
}

void PRSController::EvaluateRotation(float t, Math::Quaternionf& out) const
{
    Math::Matrix43f m;
    // The full transform is evaluated because a look-at rotation depends on the position as well.
    Evaluate(t, m);
    out = Math::QuaternionFromMatrix(m.Get33());
}

void PRSController::GetParentTransform(float /*t*/, Math::Matrix43f& out) const
{
    // Without a parent the stored values are already world values, hence the identity.
    out = Math::Matrix43f::Identity();
}

// Link

LinkController::LinkController(int32_t id, const LinkController& other, bool keepIds)
    : TransformController(id), links(other.links)
{
    CopyParts(other, keepIds);
}

void LinkController::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("LINK", chunks::kVersion);
    chunky.WriteDataChunk("Link", chunks::kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(static_cast<int32_t>(links.size()));
    for (const Link& link : links)
    {
        out.WriteUInt32(link.parent);
        out.WriteFloat(link.start);
    }
    chunky.PopChunk();
    SaveParts(chunky);
    chunky.PopChunk();
}

std::unique_ptr<LinkController> LinkController::Load(int32_t id, fs::Chunky& chunky)
{
    auto controller = std::make_unique<LinkController>(id);
    chunks::ReadFolder(chunky, "LINK");
    chunks::ReadData(chunky, "Link");
    // A link takes 8 bytes: a 32-bit parent id and a 32-bit float start, as read below.
    const uint32_t count = chunky.ReadCount(8, "links");
    controller->links.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Link link;
        link.parent = chunky.GetAdapter().ReadUInt32();
        link.start = chunks::ReadFinite(chunky.GetAdapter(), "link start");
        controller->links.push_back(link);
    }
    chunky.PopChunk();
    controller->LoadParts(chunky);
    chunky.PopChunk();
    return controller;
}

// Finds the parent in force at t and the time to evaluate it at; the links must be sorted by
// start. With starts 0, 2 and 5, t = 3 selects the link at 2, t = 9 the one at 5, and t = -1 the
// first. A single link holds at every time, whatever its start.
void LinkController::ParentAt(float t, uint32_t& parent, float& parentTime) const
{
    parent = 0;
    parentTime = t;
    if (links.empty())
    {
        return;
    }
    if (links.size() == 1)
    {
        parent = links[0].parent;
        return;
    }
    size_t i = links.size() - 1;
    for (size_t k = 0; k < links.size(); ++k)
    {
        // Finds the first link that starts at or after t; if there is none, the last link stays
        // selected.
        if (!(links[k].start < t))
        {
            i = k;
            break;
        }
    }
    // The link found may still lie ahead of t, in which case the one before it is in force. When t
    // equals the start exactly, the new link already counts.
    if (t < links[i].start && i > 0)
    {
        --i;
    }
    parent = links[i].parent;
    // Parent 0 means released. The object then stays with the previous parent, frozen at the
    // moment of release: with parent 7 from 0 and parent 0 from 2, t = 3 gives parent 7 at time 2.
    // This avoids a jump to the world origin's frame.
    if (parent == 0 && i > 0)
    {
        parent = links[i - 1].parent;
        parentTime = links[i].start;
    }
}

void LinkController::GetParentTransform(float t, Math::Matrix43f& out) const
{
    uint32_t parent = 0;
    float parentTime = t;
    ParentAt(t, parent, parentTime);
    if (parent == 0)
    {
        out = Math::Matrix43f::Identity();
        return;
    }
    FindStreamTransform(parent, parentTime, out);
}

// Also hands back the parent transform, so that Evaluate can reuse it for the rotation without a
// second lookup.
void LinkController::WorldPosition(float t, Math::Matrix43f& parent, Math::Vector3f& world) const
{
    GetParentTransform(t, parent);
    world = Math::TransformPoint43(PositionAt(t), parent);
}

void LinkController::Evaluate(float t, Math::Matrix43f& out) const
{
    Math::Matrix43f parent;
    Math::Vector3f world;
    WorldPosition(t, parent, world);
    Math::Matrix33f r;
    if (rotation_)
    {
        rotation_->EvaluateMatrix(t, world, r);
        // A look-at aims from a world position at a world position, so its result is already in
        // world space; multiplying by the parent would turn it twice. Other rotations are local
        // and are followed by the parent's.
        if (!rotation_->IsLookAt())
        {
            Math::Matrix33MultiplyInPlace(r, parent.Get33());
        }
    }
    else
    {
        r = parent.Get33();
    }
    out = WithTranslation(r, world);
}

void LinkController::EvaluatePosition(float t, Math::Vector3f& out) const
{
    Math::Matrix43f parent;
    WorldPosition(t, parent, out);
}

void LinkController::EvaluateRotation(float t, Math::Quaternionf& out) const
{
    Math::Matrix43f m;
    Evaluate(t, m);
    out = Math::QuaternionFromMatrix(m.Get33());
}

// The given matrix is ignored: the parts are relative to the parent, and a zero offset places the
// object on the parent itself.
void LinkController::SetInitialValue(const Math::Matrix43f& /*m*/)
{
    if (position_)
    {
        position_->SetInitialValue(kOrigin);
    }
    if (rotation_)
    {
        rotation_->SetInitialValue(Math::Quaternionf{});
    }
}

// Converts the world transform to the parent's space at t before storing it. For a parent moved by
// (10, 0, 0) without a turn, a world position of (11, 0, 0) is stored as (1, 0, 0).
void LinkController::SetValueAtTime(float t, const Math::Matrix43f& world)
{
    Math::Matrix43f inverse;
    GetParentTransform(t, inverse);
    inverse.Invert();
    const Math::Matrix43f local = Math::Matrix43Multiply(inverse, world);  // world then inverse
    if (position_)
    {
        position_->SetValueAtTime(t, local.Row(3));
    }
    if (rotation_)
    {
        // The quaternion product applies its right factor first, so this is world and then
        // inverse, the same order as the matrix product above.
        rotation_->SetValueAtTime(t, kOrigin,
                                  Multiply(Math::QuaternionFromMatrix(inverse.Get33()),
                                           Math::QuaternionFromMatrix(world.Get33())));
    }
}

void LinkController::SetPositionAtTime(float t, const Math::Vector3f& p)
{
    Math::Matrix43f inverse;
    GetParentTransform(t, inverse);
    inverse.Invert();
    if (position_)
    {
        position_->SetValueAtTime(t, Math::TransformPoint43(p, inverse));
    }
}

void LinkController::SetRotationAtTime(float t, const Math::Vector3f& delta,
                                       const Math::Quaternionf& q)
{
    Math::Matrix43f parent;
    GetParentTransform(t, parent);
    const Math::Quaternionf qp = Math::QuaternionFromMatrix(parent.Get33());
    if (rotation_)
    {
        // Negating w alone gives minus the conjugate. A quaternion and its negative describe the
        // same rotation, so for a unit quaternion this is the parent's inverse turn, and it brings
        // the world rotation q into the parent's space.
        rotation_->SetValueAtTime(t, delta, Multiply({qp.x, qp.y, qp.z, -qp.w}, q));
    }
}

}  // namespace NIS

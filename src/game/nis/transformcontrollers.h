#pragma once

// Positions, rotations and whole transforms over time: the position XYZ controller, the Euler
// XYZ and look-at rotations, and the PRS and link transforms. Row vectors: a point p maps to
// p x R + T; angles in the channels are degrees.
//
// Chunks (no data chunk unless given): FOLD 'PXYZ' 1000 { x, y, z }; FOLD 'EXYZ' 1000
// { x, y, z }; FOLD 'LOOK' 1000 { DATA 'DATA' 1000: uint32 target; roll }; FOLD 'PRSC' 1000
// { position, rotation }; FOLD 'LINK' 1000 { DATA 'Link' 1000: int32 n, n x {uint32 parent,
// float start}; position, rotation }.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/nis/controller.h"

namespace NIS
{
// Rotations of three angles in radians: a row vector turns about y, then x, then z.
Math::Matrix33f EulerToMatrix(float x, float y, float z);
// The angles (radians) that EulerToMatrix turns back into `m`.
Math::Vector3f MatrixToEuler(const Math::Matrix33f& m);
// `value` (degrees) moved by whole turns to within half a turn of `current`.
float Unwrap(float value, float current);

// Three float controllers "X", "Y", "Z" shared by the position and Euler controllers.
class XYZControllerBase
{
public:
    const Controller* Axis(uint32_t index) const
    {
        return index < 3 ? axes_[index].get() : nullptr;
    }
    bool SetAxis(uint32_t index, std::unique_ptr<Controller>&& c);
    void SetAxes(std::unique_ptr<FloatController> x, std::unique_ptr<FloatController> y,
                 std::unique_ptr<FloatController> z);

protected:
    XYZControllerBase() = default;
    void CopyAxes(const XYZControllerBase& other, bool keepIds);
    void InitAxes(float minimum, float maximum);
    float AxisValue(int i, float t) const { return axes_[i] ? axes_[i]->Evaluate(t) : 0.0f; }
    void GatherAxisKeyTimes(std::vector<float>& times) const;
    void SaveAxes(fs::Chunky& chunky, fs::ChunkId id) const;
    void LoadAxes(fs::Chunky& chunky, fs::ChunkId id);

    std::unique_ptr<FloatController> axes_[3];  // x, y, z
};

class PositionXYZController final : public PositionController, public XYZControllerBase
{
public:
    explicit PositionXYZController(int32_t id) : PositionController(id) {}
    PositionXYZController(int32_t id, const PositionXYZController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override { return "PositionXYZ"; }
    int32_t GetKind() const override { return kControllerPositionXYZ; }
    int32_t GetSubControllerCount() const override { return 3; }
    const Controller* GetSubController(uint32_t index) const override { return Axis(index); }
    bool SetSubController(uint32_t index, std::unique_ptr<Controller>&& c) override
    {
        return SetAxis(index, std::move(c));
    }
    void Save(fs::Chunky& chunky) const override { SaveAxes(chunky, "PXYZ"); }
    static std::unique_ptr<PositionXYZController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault() override { InitAxes(-1000.0f, 1000.0f); }
    void SetInitialValue(const Math::Vector3f& p) override;
    void SetValueAtTime(float t, const Math::Vector3f& p) override;
    void OffsetValues(const Math::Vector3f& d) override;
    void TransformKeys(const Math::Matrix43f& m) override;
    void Evaluate(float t, Math::Vector3f& out) const override;
    void GatherKeyTimes(std::vector<float>& times) const override { GatherAxisKeyTimes(times); }
};

class EulerXYZController final : public RotationController, public XYZControllerBase
{
public:
    explicit EulerXYZController(int32_t id) : RotationController(id) {}
    EulerXYZController(int32_t id, const EulerXYZController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override { return "RotationXYZ"; }
    int32_t GetKind() const override { return kControllerEulerXYZ; }
    int32_t GetSubControllerCount() const override { return 3; }
    const Controller* GetSubController(uint32_t index) const override { return Axis(index); }
    bool SetSubController(uint32_t index, std::unique_ptr<Controller>&& c) override
    {
        return SetAxis(index, std::move(c));
    }
    void Save(fs::Chunky& chunky) const override { SaveAxes(chunky, "EXYZ"); }
    static std::unique_ptr<EulerXYZController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault() override { InitAxes(-5000.0f, 5000.0f); }
    void SetInitialValue(const Math::Quaternionf& q) override;
    void SetValueAtTime(float t, const Math::Vector3f& delta, const Math::Quaternionf& q) override;
    void RotateKeys(const Math::Vector3f& delta, const Math::Quaternionf& q) override;
    void EvaluateMatrix(float t, const Math::Vector3f& eye, Math::Matrix33f& out) const override;
    void EvaluateAngles(float t, const Math::Vector3f& eye, Math::Vector3f& out) const override;
    bool IsLookAt() const override { return false; }
    void GatherKeyTimes(std::vector<float>& times) const override { GatherAxisKeyTimes(times); }

private:
    // Stores angles (degrees), each unwrapped against its axis's value at t.
    void StoreAngles(float t, const Math::Vector3f& degrees, const bool (&axes)[3]);
};

class LookAtController final : public RotationController
{
public:
    explicit LookAtController(int32_t id) : RotationController(id) {}
    LookAtController(int32_t id, const LookAtController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override { return "LookAt (Rotation)"; }
    int32_t GetKind() const override { return kControllerLookAt; }
    int32_t GetSubControllerCount() const override { return 1; }
    const Controller* GetSubController(uint32_t index) const override
    {
        return index == 0 ? roll_.get() : nullptr;
    }
    bool SetSubController(uint32_t index, std::unique_ptr<Controller>&& c) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<LookAtController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault() override;
    void SetInitialValue(const Math::Quaternionf& q) override;
    void SetValueAtTime(float t, const Math::Vector3f& delta, const Math::Quaternionf& q) override;
    void RotateKeys(const Math::Vector3f& delta, const Math::Quaternionf& q) override;
    // Aims from `eye` at the target stream's position, turned by the roll about that line.
    void EvaluateMatrix(float t, const Math::Vector3f& eye, Math::Matrix33f& out) const override;
    void EvaluateAngles(float t, const Math::Vector3f& eye, Math::Vector3f& out) const override;
    bool IsLookAt() const override { return true; }
    void GatherKeyTimes(std::vector<float>&) const override {}

    uint32_t target = 0;  // the id of the stream to look at

private:
    std::unique_ptr<FloatController> roll_;  // "Roll", degrees
};

// The position and rotation parts shared by the two transform controllers.
class PositionRotationPair
{
public:
    PositionController* GetPosition() { return position_.get(); }
    const PositionController* GetPosition() const { return position_.get(); }
    RotationController* GetRotation() { return rotation_.get(); }
    const RotationController* GetRotation() const { return rotation_.get(); }
    void SetParts(std::unique_ptr<PositionController> position,
                  std::unique_ptr<RotationController> rotation);

protected:
    PositionRotationPair() = default;
    void CopyParts(const PositionRotationPair& other, bool keepIds);
    void LoadParts(fs::Chunky& chunky);
    void SaveParts(fs::Chunky& chunky) const;
    const Controller* Part(uint32_t index) const;
    Math::Vector3f PositionAt(float t) const;
    // What the two transform kinds do alike with their parts.
    void InitParts();
    void TransformPartKeys(const Math::Matrix43f& m);
    void OffsetPartPositions(const Math::Vector3f& d);
    void RotatePartKeys(const Math::Vector3f& delta, const Math::Quaternionf& q);
    void GatherPartKeyTimes(std::vector<float>& times) const;

    std::unique_ptr<PositionController> position_;
    std::unique_ptr<RotationController> rotation_;
};

class PRSController final : public TransformController, public PositionRotationPair
{
public:
    explicit PRSController(int32_t id) : TransformController(id) {}
    PRSController(int32_t id, const PRSController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override { return "Position/Rotation (Transform)"; }
    int32_t GetKind() const override { return kControllerPRS; }
    int32_t GetSubControllerCount() const override { return 2; }
    const Controller* GetSubController(uint32_t index) const override { return Part(index); }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<PRSController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault() override { InitParts(); }
    void SetInitialValue(const Math::Matrix43f& m) override;
    void SetValueAtTime(float t, const Math::Matrix43f& world) override;
    void SetPositionAtTime(float t, const Math::Vector3f& p) override;
    void SetRotationAtTime(float t, const Math::Vector3f& delta,
                           const Math::Quaternionf& q) override;
    void TransformKeys(const Math::Matrix43f& m) override { TransformPartKeys(m); }
    void OffsetPosition(const Math::Vector3f& d) override { OffsetPartPositions(d); }
    void OffsetRotation(const Math::Vector3f& delta, const Math::Quaternionf& q) override
    {
        RotatePartKeys(delta, q);
    }
    void Evaluate(float t, Math::Matrix43f& out) const override;
    void EvaluatePosition(float t, Math::Vector3f& out) const override;
    void EvaluateRotation(float t, Math::Quaternionf& out) const override;
    void GetParentTransform(float t, Math::Matrix43f& out) const override;
    void GatherKeyTimes(std::vector<float>& times) const override { GatherPartKeyTimes(times); }
};

class LinkController final : public TransformController, public PositionRotationPair
{
public:
    // From `start` on, the object follows stream `parent` (0: stays where the previous parent
    // had it at that moment).
    struct Link
    {
        uint32_t parent = 0;
        float start = 0.0f;
    };

    explicit LinkController(int32_t id) : TransformController(id) {}
    LinkController(int32_t id, const LinkController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override { return "Link (Transform)"; }
    int32_t GetKind() const override { return kControllerLink; }
    int32_t GetSubControllerCount() const override { return 2; }
    const Controller* GetSubController(uint32_t index) const override { return Part(index); }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<LinkController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault() override { InitParts(); }
    void SetInitialValue(const Math::Matrix43f& m) override;
    void SetValueAtTime(float t, const Math::Matrix43f& world) override;
    void SetPositionAtTime(float t, const Math::Vector3f& p) override;
    void SetRotationAtTime(float t, const Math::Vector3f& delta,
                           const Math::Quaternionf& q) override;
    void TransformKeys(const Math::Matrix43f& m) override { TransformPartKeys(m); }
    void OffsetPosition(const Math::Vector3f& d) override { OffsetPartPositions(d); }
    void OffsetRotation(const Math::Vector3f& delta, const Math::Quaternionf& q) override
    {
        RotatePartKeys(delta, q);
    }
    void Evaluate(float t, Math::Matrix43f& out) const override;
    void EvaluatePosition(float t, Math::Vector3f& out) const override;
    void EvaluateRotation(float t, Math::Quaternionf& out) const override;
    void GetParentTransform(float t, Math::Matrix43f& out) const override;
    void GatherKeyTimes(std::vector<float>& times) const override { GatherPartKeyTimes(times); }

    // The parent stream (0 for none) and the time to evaluate it at, for time t.
    void ParentAt(float t, uint32_t& parent, float& parentTime) const;

    std::vector<Link> links;  // in file order, expected by ascending start

private:
    // The world position and parent transform at t.
    void WorldPosition(float t, Math::Matrix43f& parent, Math::Vector3f& world) const;
};
}  // namespace NIS

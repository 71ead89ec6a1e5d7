#pragma once

// The float controllers: a curve, a noise scaled by an amplitude controller, and a curve with
// such a noise added.
//
// Chunks: FOLD 'Curv' 1000 { DATA 'DATA' 1000: string name, float minimum, float maximum;
// the 'CUCH' channel }; FOLD 'FNoz' 1000 { DATA 'DATA' 1000: string name, uint32 seed, float
// period; the amplitude controller }; FOLD 'CNoz' 1000 { DATA 'DATA' 1000: string name,
// uint32 seed, float period, float minimum, float maximum; the 'CUCH' curve; the amplitude }.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/nis/controller.h"
#include "game/nis/curvechannel.h"

namespace NIS
{
// Sets the curve's value at `t`: the key within 1e-4 of `t` takes the value, or a new smooth
// key at `t` follows the curve's slope there. Recorded in the event edit log.
void SetCurveValue(CurveChannel& channel, float t, float v, int32_t controllerId);
// Adds `delta` to every key's value, recomputing tangents key by key.
void OffsetCurveValues(CurveChannel& channel, float delta, int32_t controllerId);
// Appends the channel's key times to `times`, then sorts it and drops repeated values.
void GatherCurveKeyTimes(const CurveChannel* channel, std::vector<float>& times);

class CurveController final : public FloatController
{
public:
    explicit CurveController(int32_t id) : FloatController(id) {}
    // A copy with `id`: the same name and keys (their ids kept when `keepIds`).
    CurveController(int32_t id, const CurveController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override;
    int32_t GetKind() const override { return kControllerCurve; }
    const Channel* GetChannel() const override { return channel_.get(); }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<CurveController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault(Dictionary::Key name, float minimum, float maximum) override;
    void SetInitialValue(float v) override;
    void SetValueAtTime(float t, float v) override;
    void OffsetValues(float delta) override;
    float Evaluate(float t) const override;
    void GatherKeyTimes(std::vector<float>& times) const override;

    Dictionary::Key GetNameKey() const { return name_; }
    CurveChannel* GetCurve() { return channel_.get(); }
    const CurveChannel* GetCurve() const { return channel_.get(); }

private:
    Dictionary::Key name_;
    std::unique_ptr<CurveChannel> channel_;  // null until InitDefault or a load
};

class FloatNoiseController final : public FloatController
{
public:
    explicit FloatNoiseController(int32_t id) : FloatController(id) {}
    // A copy with `id`: name, seed, period and a clone of the amplitude.
    FloatNoiseController(int32_t id, const FloatNoiseController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override;
    int32_t GetKind() const override { return kControllerFloatNoise; }
    int32_t GetSubControllerCount() const override { return 1; }
    const Controller* GetSubController(uint32_t index) const override;
    bool SetSubController(uint32_t index, std::unique_ptr<Controller>&& c) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<FloatNoiseController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault(Dictionary::Key name, float minimum, float maximum) override;
    void SetInitialValue(float v) override;
    void SetValueAtTime(float, float) override {}
    void OffsetValues(float) override {}
    float Evaluate(float t) const override;
    void GatherKeyTimes(std::vector<float>&) const override {}

    uint32_t seed = 0;
    float period = 0.05f;  // seconds between two random knots

private:
    Dictionary::Key name_;
    std::unique_ptr<FloatController> amplitude_;  // "Amplitude"
};

class CurveNoiseController final : public FloatController
{
public:
    explicit CurveNoiseController(int32_t id) : FloatController(id) {}
    CurveNoiseController(int32_t id, const CurveNoiseController& other, bool keepIds);

    using Controller::GetChannel;
    using Controller::GetSubController;

    const char* GetName() const override;
    int32_t GetKind() const override { return kControllerCurveNoise; }
    const Channel* GetChannel() const override { return curve_.get(); }
    int32_t GetSubControllerCount() const override { return 1; }
    const Controller* GetSubController(uint32_t index) const override;
    bool SetSubController(uint32_t index, std::unique_ptr<Controller>&& c) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<CurveNoiseController> Load(int32_t id, fs::Chunky& chunky);

    void InitDefault(Dictionary::Key name, float minimum, float maximum) override;
    void SetInitialValue(float v) override;
    // Stores v minus the noise at t, so that the controller then answers v there.
    void SetValueAtTime(float t, float v) override;
    void OffsetValues(float delta) override;
    float Evaluate(float t) const override;
    void GatherKeyTimes(std::vector<float>& times) const override;

    CurveChannel* GetCurve() { return curve_.get(); }
    FloatController* GetAmplitude() { return amplitude_.get(); }
    uint32_t seed = 0;
    float period = 0.05f;

private:
    Dictionary::Key name_;
    std::unique_ptr<CurveChannel> curve_;
    std::unique_ptr<FloatController> amplitude_;  // "Noise Amplitude"
};

// The amplitude at t times a smooth blend of two random knots around t, from the noise
// controllers' shared generator; 0 without an amplitude.
float NoiseValue(uint32_t seed, float period, const FloatController* amplitude, float t);
}  // namespace NIS

#pragma once

// The camera the view renders through while a cinematic plays. The player owns one; after a
// seek and after every playback step it follows the camera stream that the cut track names
// (or the first camera stream), placed in the world by the base transform the game sets when
// it starts a cinematic, and tells its listener. Shadow-distance overrides go out through
// `ShadowOverrides`, which the glue implements over the renderer's settings.
//
// Values from the streams are clamped before they reach the camera: a field of view into
// [1, 179] degrees, a near distance into [0.001, 1e6], a far distance beyond the near one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/matrix.h"

namespace NIS
{
class Cinematic;
class Player;
class StreamInstance;

// The renderer's two shadow maps (0 near, 1 far) and their override of start and end.
class ShadowOverrides
{
public:
    virtual ~ShadowOverrides() = default;
    virtual void ClearShadowOverride(int32_t entry) = 0;
    virtual void SetShadowOverride(int32_t entry, float start, float end) = 0;
};

// Called with the listener object and the camera after every update.
using CinematicCameraListener = void (*)(void* object, const Math::Camera& camera);

class CinematicCamera : public Math::Camera
{
public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kMinFovDegrees = 1.0f;
    static constexpr float kMaxFovDegrees = 179.0f;
    static constexpr float kMinNear = 0.001f;
    static constexpr float kMaxNear = 1.0e6f;

    explicit CinematicCamera(Player* owner = nullptr) : owner_(owner) {}

    void SetUpdateListener(void* object, CinematicCameraListener function);
    void SetBaseTransform(const Math::Matrix43f& base) { base_ = base; }
    const Math::Matrix43f& GetBaseTransform() const { return base_; }
    void SetShadowOverrides(ShadowOverrides* shadows) { shadows_ = shadows; }
    // Without an owner the camera follows nothing: false.
    bool SetCutTarget(std::string_view name);
    const std::string& GetCutTarget() const { return cutTarget_; }

    // Follows the live camera stream at `time` when a listener is set, applies its shadow
    // distances when asked, then tells the listener.
    void UpdateAt(float time, bool applyShadows);
    // Both shadow overrides off.
    void ClearShadowOverrides();

private:
    StreamInstance* FindLiveInstance();

    void* listenerObject_ = nullptr;
    CinematicCameraListener listener_ = nullptr;
    Player* owner_;
    Math::Matrix43f base_;
    std::string overrideName_;  // never set by the program; the cut target decides
    std::string cutTarget_;
    ShadowOverrides* shadows_ = nullptr;
    std::vector<StreamInstance*> scratch_;
};

// Field of view in degrees, near and far as they may reach a camera.
struct CameraLens
{
    float fovDegrees = 60.0f;
    float nearDistance = 1.0f;
    float farDistance = 3600.0f;
};
// `minNear`: the least near distance allowed. A non-finite field of view becomes the lower
// bound; a far distance that is not finite or not beyond near becomes near + 1.
CameraLens ClampLens(float fovDegrees, float nearDistance, float farDistance, float minNear);

// `local` (rotation rows, then position) placed by `base`: rows r x B, position p x B + b.
Math::Matrix4f PlaceTransform(const Math::Matrix43f& local, const Math::Matrix43f& base);

// What the cinematic camera shows at the cinematic's start or end time, without a player: the
// cut track's first (last) cut names the camera stream (without cuts, the first camera
// stream's name; an unknown name, the first camera stream). Near and far are at least 1.
// False, the camera untouched, when there is no cut track, no name, no camera stream or no
// transform.
bool CameraAtStart(const Cinematic& cinematic, const Math::Matrix43f& base, Math::Camera& camera);
bool CameraAtEnd(const Cinematic& cinematic, const Math::Matrix43f& base, Math::Camera& camera);

// ASCII letters compared without regard to case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
}  // namespace NIS

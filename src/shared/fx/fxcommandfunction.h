#pragma once

// The effect commands of animation events and actions: "fx_attach" (the effect follows a
// marker of the calling context), "fx_orphan" (the effect stays where it started, held only
// while its action runs) and "fx_inherit" (the effect stays where it started and takes the
// context's motion as its velocity). Each places a new effect through FX_Transformer, from the
// context's markers and optionally one of its targets, and binds an update to the running
// action that keeps the effect following, held by, or inheriting from the context.
//
// The contexts call the bindings' Update every frame and Stop when the action ends; the
// bindings look at the context's visibility on each Update. Main thread (the one that steps
// the data-condition-action contexts and the effects); effects are reached through handles.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/fx/fxmemory.h"

// The parameters of the three commands, by index.
enum FXCommandParameter : int32_t
{
    kFXParamFx = 0,
    kFXParamPosition,
    kFXParamOrientation,
    kFXParamLength,
    kFXParamScale,
    kFXParamSelfMarker,
    kFXParamOther,
    kFXParamOtherMarker,
    kFXParamSpawnOffscreen,
    kFXParamStopWithMarker,
    kFXParamReflectionOff,
    kFXParamCount,
};
// "fx", "position", ... "reflection_off"; null (no name) outside 0 .. 10.
const char* GetFXCommandParameterName(int32_t index);

// Turns the placement arguments of a command into a world transform, a length and a scale,
// from the context's markers and the other object (a target of the context).
class FX_Transformer
{
public:
    enum Position : int32_t
    {
        kPositionSelf = 0,
        kPositionOther,
        kPositionIntersectSelf,
        kPositionIntersectOther,
        kPositionBetween,
    };
    enum Orientation : int32_t
    {
        kOrientSelf = 0,
        kOrientOther,
        kOrientTowardSelf,
        kOrientTowardOther,
        kOrientForward,
        kOrientBackward,
        kOrientUp,
        kOrientDown,
        kOrientLeft,
        kOrientRight,
        kOrientUpLocal,
        kOrientDownLocal,
        kOrientLeftLocal,
        kOrientRightLocal,
    };

    // Reads "position" .. "other_marker" of the call; an unknown position or orientation is
    // reported as content and read as "self".
    void Parse(const dca::CommandCall& call, dca::Context& context);
    // False when a transform it needs cannot be had (the outputs are then unspecified).
    bool GetTransform(dca::Context* context, Math::Matrix43f& out, float& length,
                      float& scale) const;
    // Traces the fields.
    void DebugSpew() const;

    int32_t position = kPositionSelf;
    int32_t orientation = kOrientSelf;
    int32_t selfMarker = -1;
    int32_t other = -1;  // target id of the context; -1 for none
    int32_t otherMarker = -1;
    bool needsSelf = false;
    bool needsOther = false;
    float length = 0.0f;
    float scale = 0.0f;
    bool lengthIsDistance = false;
};

// The binding of "fx_attach": the effect follows its placement every frame while the context
// is visible; with stopWithMarker it hides with the context and is stopped with the action,
// otherwise only a looping effect is stopped then and a one-shot plays to its end.
class FXMarkerUpdate : public dca::Context::UpdateBinding
{
public:
    FXMarkerUpdate(const FXHandle& handle, const FX_Transformer& transformer, bool stopWithMarker,
                   bool visible);
    // Detach.
    ~FXMarkerUpdate() override;

    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override { Detach(); }

    void SetVisible(bool visible);
    void SetSuppressed(bool suppressed);
    void Detach();

    bool IsVisible() const { return m_visible; }

private:
    void ApplyVisibility(bool visible);

    FXHandle m_handle;
    FX_Transformer m_transformer;
    bool m_visible;
    bool m_visibilityPending = false;
    bool m_stopWithMarker;
    bool m_suppressed = false;
};

// The binding of "fx_orphan": keeps its action running while the effect lives; shows the
// effect again when the context is shown; the effect is stopped when the action ends.
class FXHolderUpdate : public dca::Context::UpdateBinding
{
public:
    FXHolderUpdate(const FXHandle& handle, bool visible);

    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override { Detach(); }

    void SetVisible(bool visible);
    // Only switching off is taken: once suppressed the effect stays hidden.
    void SetSuppressed(bool suppressed);
    void Detach();

private:
    void Apply(bool visible);

    FXHandle m_handle;
    bool m_visible;
    bool m_suppressed = false;
};

// The binding of "fx_inherit": the effect is placed every frame and moves with the motion of
// its placement (the change of position over the frame's time as its velocity).
class FXInheritUpdate : public dca::Context::UpdateBinding
{
public:
    FXInheritUpdate(const FXHandle& handle, const FX_Transformer& transformer);

    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override { Detach(); }
    void Detach();

private:
    FXHandle m_handle;
    FX_Transformer m_transformer;
    Math::Vector3f m_lastPosition{0.0f, 0.0f, 0.0f};
    bool m_hasLastPosition = false;
};

// The three commands are one function over the binding they make.
template <class Binding>
class fx_attach : public dca::CommandFunction
{
public:
    // Failed bindings traced before the tracing goes quiet.
    static constexpr int32_t kBindFailureSpew = 10;

    int32_t GetParameterCount() const override { return kFXParamCount; }
    const char* GetParameterName(int32_t index) const override
    {
        return GetFXCommandParameterName(index);
    }
    // Creates the effect named by "fx" at its placement and binds its update; see the unit.
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
    // Asks for the effect's resource ahead; always true.
    bool Precache(const dca::ActionCommand& command, const char* source) override;
    // Non-zero: only looping effects are started.
    void SetByteOption(uint8_t option) override { m_loopingOnly = option != 0; }
    bool ModifiesContext() const override { return false; }

    bool IsLoopingOnly() const { return m_loopingOnly; }
    int32_t GetBindFailures() const { return m_bindFailures; }

private:
    bool m_loopingOnly = false;
    int32_t m_bindFailures = 0;
};

using fx_attach_marker = fx_attach<FXMarkerUpdate>;
using fx_attach_holder = fx_attach<FXHolderUpdate>;
using fx_attach_inherit = fx_attach<FXInheritUpdate>;

// "fx_attach", "fx_orphan" and "fx_inherit" registered with the command blueprint database in
// this order (false when there is none or a blueprint is missing); the ids are kept for
// UnregisterFXCommandFunctions.
bool RegisterFXCommandFunctions();
void UnregisterFXCommandFunctions();

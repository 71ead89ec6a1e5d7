#pragma once

// The one place that numbers controllers, makes a default controller of a kind, clones any
// controller, turns a curve into a noisy curve and reads a controller chunk by its id. One
// factory lives per game session (made and destroyed by the cinematic glue); it also knows
// the current cinematic, through which look-at and link controllers find other streams.

#include <atomic>
#include <cstdint>
#include <memory>

#include "game/nis/controller.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
class CurveNoiseController;

// The streams of a cinematic as the controllers see them: a stream's transform controller by
// the stream's id (null when there is no such stream or it has none).
class StreamTransformLookup
{
public:
    virtual ~StreamTransformLookup() = default;
    virtual const TransformController* FindStreamTransformController(uint32_t streamId) const = 0;
};

class ControllerFactory
{
public:
    // Controllers nest in a file at most this deep; a deeper one refuses the file.
    static constexpr int32_t kMaxLoadDepth = 16;

    static ControllerFactory* Instance();

    // Ids: the current value, then the counter moves on.
    int32_t TakeNextId();
    int32_t PeekNextId() const { return nextId_.load(std::memory_order_relaxed); }

    void SetCurrentCinematic(const StreamTransformLookup* cinematic) { current_ = cinematic; }
    const StreamTransformLookup* GetCurrentCinematic() const { return current_; }

    // Making. CreateController gives its parts the ids after `id`'s, in the order each kind
    // takes them (a transform: rotation, then position; axes Z, Y, X; colour B, G, R); null
    // for a kind outside 0 to 9.
    std::unique_ptr<Controller> CreateController(int32_t kind, int32_t id);
    std::unique_ptr<Controller> CreateWithNextId(int32_t kind);
    std::unique_ptr<FloatController> CreateFloat();
    // A position XYZ and a look-at rotation in a PRS transform.
    std::unique_ptr<TransformController> CreateCameraTransform();

    // Copying: a controller of the source's class with `id`, its parts cloned with their own
    // ids when `keepIds`, else with the next ids in field order.
    std::unique_ptr<Controller> CloneController(const Controller& source, bool keepIds, int32_t id);
    // The copy's id is the source's when `keepIds`, else the next id.
    std::unique_ptr<Controller> Clone(const Controller& source, bool keepIds);
    // A curve-noise controller holding a copy of a curve controller's keys (fresh ids) and a
    // unit noise amplitude; null (with a trace) for any other kind.
    std::unique_ptr<CurveNoiseController> ConvertToCurveNoise(const Controller& source);

    // Reads the controller whose chunk is next, dispatching on its id; null, with nothing
    // read, for an id no kind has. Deeper than kMaxLoadDepth: fs::Chunky::Exception.
    std::unique_ptr<Controller> LoadController(fs::Chunky& chunky);

    int32_t positionKind = kControllerPositionXYZ;  // position part of new transforms
    int32_t rotationKind = kControllerEulerXYZ;     // rotation part of new transforms
    int32_t floatKind = kControllerCurve;           // every single-value part

private:
    friend bool CreateControllerFactory();
    friend bool DestroyControllerFactory();

    // Taken by the presentation's loads on the main thread and by the simulation's trigger
    // schedule inside a step, which may run on a job worker at the same time.
    std::atomic<int32_t> nextId_{1};
    const StreamTransformLookup* current_ = nullptr;
};

// While it lives, this thread's evaluations (FindStreamTransform) find other streams in
// `cinematic` (may be null: in none), whatever the factory's current cinematic is: the
// simulation's trigger schedule evaluates its own cinematic's streams, never the one the
// presentation plays.
class ThreadCinematicScope
{
public:
    explicit ThreadCinematicScope(const StreamTransformLookup* cinematic);
    ~ThreadCinematicScope();
    ThreadCinematicScope(const ThreadCinematicScope&) = delete;
    ThreadCinematicScope& operator=(const ThreadCinematicScope&) = delete;

private:
    bool previousSet_ = false;
    const StreamTransformLookup* previous_ = nullptr;
};

// Makes the session's factory (replacing one that exists); false when it cannot be made.
bool CreateControllerFactory();
bool DestroyControllerFactory();

// The factory in use: the session's, or, when none was made, one of the process's own, so
// that copies and loads made outside a session still number their controllers.
ControllerFactory& CurrentControllerFactory();

// A clone of `source` (null stays null) as a controller of family T; null when the clone is
// not of that family.
template <class T>
std::unique_ptr<T> CloneAs(const Controller* source, bool keepIds)
{
    if (source == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<Controller> copy = CurrentControllerFactory().Clone(*source, keepIds);
    if (dynamic_cast<T*>(copy.get()) == nullptr)
    {
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(copy.release()));
}

// The next controller of the chunk as one of family T: null when the next chunk is no
// controller; a controller of another family refuses the file (fs::Chunky::Exception).
template <class T>
std::unique_ptr<T> LoadControllerAs(fs::Chunky& chunky, const char* what);

// The transform of another stream of the current cinematic (this thread's scoped one, else the
// factory's) at `t`: the identity when there is no current cinematic, no such stream or no
// transform controller, and when evaluating it would come back to a transform already being
// evaluated (a loop of look-at targets or links) or nest deeper than kMaxLoadDepth.
void FindStreamTransform(uint32_t streamId, float t, Math::Matrix43f& out);
}  // namespace NIS

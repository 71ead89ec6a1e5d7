/*
 * Builds, copies, converts and loads whole trees of controllers, and finds another stream's
 * transform while one is being evaluated. A kind number picks the class when creating or cloning,
 * a folder id when loading. Both creation and loading recurse: composite kinds ask the factory for
 * their parts, and class loaders come back through LoadControllerAs. Ids come from one counter in
 * the factory, so the order in which parts are made decides their numbers. Load depth, the
 * evaluation stack and the scoped cinematic are kept per thread, while the factory itself is
 * shared.
 */
#include "game/nis/controllerfactory.h"

#include <array>
#include <new>
#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/nis/colourcontroller.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/transformcontrollers.h"

namespace NIS
{
namespace
{
// Owned here: null until CreateControllerFactory succeeds and again after
// DestroyControllerFactory.
ControllerFactory* g_factory = nullptr;

// Takes ownership in every case. A controller of another family is destroyed with `c` and null
// comes back; a null `c` also gives null, so callers can pass on a failed creation unchecked.
template <class T>
std::unique_ptr<T> As(std::unique_ptr<Controller> c)
{
    if (dynamic_cast<T*>(c.get()) == nullptr)
    {
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(c.release()));
}

template <class T>
std::unique_ptr<Controller> CopyOf(const Controller& source, int32_t id, bool keepIds)
{
    // The cast is unchecked, so the caller must already have matched T to the source's GetKind.
    return std::make_unique<T>(id, static_cast<const T&>(source), keepIds);
}

// Counts the loads in progress; leaving a load (also by an exception) steps back out.
class LoadDepthGuard
{
public:
    explicit LoadDepthGuard(int32_t& depth) : depth_(depth)
    {
        // The test comes before the increment because a constructor that throws gets no destructor
        // call; counting first would leave the depth one too high for the rest of the thread.
        if (depth_ >= ControllerFactory::kMaxLoadDepth)
        {
            throw fs::Chunky::Exception("cinematic controllers nest deeper than " +
                                        std::to_string(ControllerFactory::kMaxLoadDepth));
        }
        ++depth_;
    }
    ~LoadDepthGuard() { --depth_; }
    LoadDepthGuard(const LoadDepthGuard&) = delete;
    LoadDepthGuard& operator=(const LoadDepthGuard&) = delete;

private:
    int32_t& depth_;
};

// The transforms being evaluated through FindStreamTransform, innermost last.
struct TransformEvaluationStack
{
    // The size limits how many transforms can be in evaluation at once; FindStreamTransform tests
    // against the same constant before it pushes.
    std::array<const TransformController*, ControllerFactory::kMaxLoadDepth> entries{};
    int32_t size = 0;
    // Set at the first loop found and not cleared here, so each thread reports at most once
    // instead of at every evaluation.
    bool traced = false;
};

// Per thread: the presentation and the simulation's trigger schedule evaluate and load at the
// same time on their own threads.
TransformEvaluationStack& EvaluationStack()
{
    thread_local TransformEvaluationStack stack;
    return stack;
}

int32_t& LoadDepth()
{
    thread_local int32_t depth = 0;
    return depth;
}

// The cinematic a ThreadCinematicScope gave this thread's evaluations.
struct ThreadCinematic
{
    // Separates a scope that deliberately gives a null cinematic from having no scope at all; only
    // the latter falls back to the factory's current cinematic.
    bool set = false;
    const StreamTransformLookup* cinematic = nullptr;
};
ThreadCinematic& CurrentThreadCinematic()
{
    thread_local ThreadCinematic current;
    return current;
}
}  // namespace

ControllerFactory* ControllerFactory::Instance()
{
    return g_factory;
}

// Replaces an existing factory, so pointers obtained earlier from Instance are no longer valid. A
// failed allocation leaves no factory and is reported as false rather than thrown.
bool CreateControllerFactory()
{
    delete g_factory;
    g_factory = new (std::nothrow) ControllerFactory();
    return g_factory != nullptr;
}

bool DestroyControllerFactory()
{
    delete g_factory;
    g_factory = nullptr;
    return true;
}

ControllerFactory& CurrentControllerFactory()
{
    // Lets callers work without a created factory. This fallback lives until the program ends and
    // has its own settings and id counter, so ids it hands out can repeat those of a created
    // factory.
    static ControllerFactory standIn;
    return g_factory != nullptr ? *g_factory : standIn;
}

// Returns the value before the increment. Relaxed order is enough because the atomic step alone
// makes concurrent callers get different ids.
int32_t ControllerFactory::TakeNextId()
{
    // Wraps as the unsigned count would.
    return nextId_.fetch_add(1, std::memory_order_relaxed);
}

// `id` is for the top controller only; its parts draw theirs from the counter. With 10 as the next
// id, Euler and XYZ as part kinds and curves as floats, CreateWithNextId for a PRS gives the PRS
// 10, the rotation 11 with z, y, x as 12 to 14, and the position 15 with z, y, x as 16 to 18.
std::unique_ptr<Controller> ControllerFactory::CreateController(int32_t kind, int32_t id)
{
    switch (kind)
    {
        case kControllerPRS:
        case kControllerLink:
        {
            // The rotation is made before the position although SetParts takes them the other way
            // round; swapping these two lines would renumber both parts and their axes.
            auto rotation = As<RotationController>(CreateWithNextId(rotationKind));
            auto position = As<PositionController>(CreateWithNextId(positionKind));
            if (kind == kControllerPRS)
            {
                auto prs = std::make_unique<PRSController>(id);
                prs->SetParts(std::move(position), std::move(rotation));
                return prs;
            }
            auto link = std::make_unique<LinkController>(id);
            link->SetParts(std::move(position), std::move(rotation));
            return link;
        }
        case kControllerPositionXYZ:
        case kControllerEulerXYZ:
        {
            // Separate statements fix the order z, y, x, and with it the ids. As arguments of one
            // call they would be evaluated in an order the language leaves open.
            auto z = CreateFloat();
            auto y = CreateFloat();
            auto x = CreateFloat();
            if (kind == kControllerPositionXYZ)
            {
                auto position = std::make_unique<PositionXYZController>(id);
                position->SetAxes(std::move(x), std::move(y), std::move(z));
                return position;
            }
            auto euler = std::make_unique<EulerXYZController>(id);
            euler->SetAxes(std::move(x), std::move(y), std::move(z));
            return euler;
        }
        case kControllerLookAt:
        {
            auto lookAt = std::make_unique<LookAtController>(id);
            (void)lookAt->SetSubController(0, CreateFloat());
            return lookAt;
        }
        case kControllerColourRGB:
        {
            // Blue takes the lowest id and red the highest, the reverse of the order in which
            // SetChannels receives them.
            auto blue = CreateFloat();
            auto green = CreateFloat();
            auto red = CreateFloat();
            auto colour = std::make_unique<ColourRGBController>(id);
            colour->SetChannels(std::move(red), std::move(green), std::move(blue));
            return colour;
        }
        case kControllerCurve:
            return std::make_unique<CurveController>(id);
        case kControllerEvent:
            return std::make_unique<EventController>(id);  // no channel until Init
        case kControllerFloatNoise:
        {
            auto amplitude = CreateFloat();
            auto noise = std::make_unique<FloatNoiseController>(id);
            (void)noise->SetSubController(0, std::move(amplitude));
            return noise;
        }
        case kControllerCurveNoise:
        {
            auto amplitude = CreateFloat();
            auto noise = std::make_unique<CurveNoiseController>(id);
            (void)noise->SetSubController(0, std::move(amplitude));
            return noise;
        }
        default:
            return nullptr;
    }
}

std::unique_ptr<Controller> ControllerFactory::CreateWithNextId(int32_t kind)
{
    return CreateController(kind, TakeNextId());
}

// `floatKind` has to lead to a kind that needs no float part of its own, such as the curve, since
// the noise kinds come back here for their amplitude. A kind of another family gives null.
std::unique_ptr<FloatController> ControllerFactory::CreateFloat()
{
    return As<FloatController>(CreateWithNextId(floatKind));
}

// Uses fixed position and look-at kinds whatever the configured ones are; only the floats inside
// follow `floatKind`. The whole takes its id last, unlike in CreateWithNextId: with 10 next and
// curves as floats, the position is 10, its axes 11 to 13, the look-at 14, its float 15 and the
// PRS 16.
std::unique_ptr<TransformController> ControllerFactory::CreateCameraTransform()
{
    auto position = As<PositionController>(CreateWithNextId(kControllerPositionXYZ));
    auto rotation = As<RotationController>(CreateWithNextId(kControllerLookAt));
    auto transform = std::make_unique<PRSController>(TakeNextId());
    transform->SetParts(std::move(position), std::move(rotation));
    return transform;
}

std::unique_ptr<Controller> ControllerFactory::CloneController(const Controller& source,
                                                               bool keepIds, int32_t id)
{
    // The kind must name the source's real class, because CopyOf casts on the strength of it. `id`
    // goes to the copy itself, while `keepIds` is handed on for its parts.
    switch (source.GetKind())
    {
        case kControllerPRS:
            return CopyOf<PRSController>(source, id, keepIds);
        case kControllerLink:
            return CopyOf<LinkController>(source, id, keepIds);
        case kControllerPositionXYZ:
            return CopyOf<PositionXYZController>(source, id, keepIds);
        case kControllerEulerXYZ:
            return CopyOf<EulerXYZController>(source, id, keepIds);
        case kControllerLookAt:
            return CopyOf<LookAtController>(source, id, keepIds);
        case kControllerColourRGB:
            return CopyOf<ColourRGBController>(source, id, keepIds);
        case kControllerCurve:
            return CopyOf<CurveController>(source, id, keepIds);
        case kControllerEvent:
            return CopyOf<EventController>(source, id, keepIds);
        case kControllerFloatNoise:
            return CopyOf<FloatNoiseController>(source, id, keepIds);
        case kControllerCurveNoise:
            return CopyOf<CurveNoiseController>(source, id, keepIds);
        default:
            return nullptr;
    }
}

std::unique_ptr<Controller> ControllerFactory::Clone(const Controller& source, bool keepIds)
{
    // Keeping ids leaves the counter untouched here; otherwise the copy takes its id before its
    // parts are cloned.
    const int32_t id = keepIds ? source.GetId() : TakeNextId();
    return CloneController(source, keepIds, id);
}

std::unique_ptr<CurveNoiseController> ControllerFactory::ConvertToCurveNoise(
    const Controller& source)
{
    // Only a plain curve qualifies; a source that is already curve noise is turned down as well.
    // The source is not changed in any case.
    if (source.GetKind() != kControllerCurve)
    {
        dbInternal::TimeStampedTracef(
            "Conversion to Curve Noise from existing controller not supported yet");
        return nullptr;
    }
    const auto& curve = static_cast<const CurveController&>(source);
    auto amplitude = As<FloatController>(CreateWithNextId(floatKind));
    auto noise = std::make_unique<CurveNoiseController>(TakeNextId());
    (void)noise->SetSubController(0, std::move(amplitude));
    const CurveChannel* keys = curve.GetCurve();
    // The new controller takes over the curve's name and limits, or the range 0 to 0 when the
    // source has no channel.
    noise->InitDefault(curve.GetNameKey(), keys ? keys->minimum : 0.0f,
                       keys ? keys->maximum : 0.0f);
    if (keys != nullptr)
    {
        noise->GetCurve()->CopyFrom(*keys, false);
    }
    if (FloatController* part = noise->GetAmplitude())
    {
        // Comes after InitDefault so that 1 is the amplitude that stays, whatever that call sets.
        part->SetInitialValue(1.0f);
    }
    return noise;
}

std::unique_ptr<Controller> ControllerFactory::LoadController(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader header;
    // The chunk is only peeked at, so on a null result it has not been entered and the caller may
    // still read it as something else.
    if (!chunky.PeekNextChunk(header, true) || !header.IsFolder())
    {
        return nullptr;
    }
    using Loader = std::unique_ptr<Controller> (*)(int32_t, fs::Chunky&);
    struct Row
    {
        fs::ChunkId id;
        Loader load;
    };
    // The lambdas are needed because each Load returns a pointer to its own class, which does not
    // fit the common function type; they convert it to the base pointer.
    static const Row kRows[] = {
        {"PRSC",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return PRSController::Load(id, c); }},
        {"LINK",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return LinkController::Load(id, c); }},
        {"PXYZ",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return PositionXYZController::Load(id, c); }},
        {"EXYZ",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return EulerXYZController::Load(id, c); }},
        {"LOOK",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return LookAtController::Load(id, c); }},
        {"CRGB",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return ColourRGBController::Load(id, c); }},
        {"Curv",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return CurveController::Load(id, c); }},
        {"Evnt",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return EventController::Load(id, c); }},
        {"FNoz",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return FloatNoiseController::Load(id, c); }},
        {"CNoz",
         [](int32_t id, fs::Chunky& c) -> std::unique_ptr<Controller>
         { return CurveNoiseController::Load(id, c); }},
    };
    for (const Row& row : kRows)
    {
        if (row.id == header.GetId())
        {
            // Held until the loader returns, since loaders re-enter this function for their parts.
            // This bounds recursion driven by file content.
            const LoadDepthGuard guard(LoadDepth());
            // The id is taken before the content, so parts read inside take later ids.
            return row.load(TakeNextId(), chunky);
        }
    }
    return nullptr;
}

// Null means that no controller chunk came next, which the caller may accept. A controller of the
// wrong family throws instead of being dropped as in `As`, because its chunk has been consumed by
// then.
template <class T>
std::unique_ptr<T> LoadControllerAs(fs::Chunky& chunky, const char* what)
{
    std::unique_ptr<Controller> loaded = CurrentControllerFactory().LoadController(chunky);
    if (!loaded)
    {
        return nullptr;
    }
    if (dynamic_cast<T*>(loaded.get()) == nullptr)
    {
        throw fs::Chunky::Exception(std::string("cinematic controller: the ") + what +
                                    " is a controller of another family");
    }
    return std::unique_ptr<T>(static_cast<T*>(loaded.release()));
}

// The template's body is visible only in this source file, so every family that other files load
// needs an instantiation here or the program will not link.
template std::unique_ptr<FloatController> LoadControllerAs<FloatController>(fs::Chunky&,
                                                                            const char*);
template std::unique_ptr<PositionController> LoadControllerAs<PositionController>(fs::Chunky&,
                                                                                  const char*);
template std::unique_ptr<RotationController> LoadControllerAs<RotationController>(fs::Chunky&,
                                                                                  const char*);

void FindStreamTransform(uint32_t streamId, float t, Math::Matrix43f& out)
{
    // Set first so that each early return, for no cinematic, no such stream or a loop, leaves a
    // usable transform.
    out = Math::Matrix43f::Identity();
    const ThreadCinematic& scoped = CurrentThreadCinematic();
    const StreamTransformLookup* cinematic =
        scoped.set ? scoped.cinematic : CurrentControllerFactory().GetCurrentCinematic();
    const TransformController* transform =
        cinematic != nullptr ? cinematic->FindStreamTransformController(streamId) : nullptr;
    if (transform == nullptr)
    {
        return;
    }
    TransformEvaluationStack& stack = EvaluationStack();
    // A full stack counts as a loop too, which also keeps the push below inside the array.
    bool loop = stack.size >= ControllerFactory::kMaxLoadDepth;
    for (int32_t i = 0; i < stack.size && !loop; ++i)
    {
        // Suppose A looks at B and B is linked to A. Evaluating A directly pushes B, B's
        // evaluation pushes A, and A then asks for B again, which is found here and answered with
        // the identity.
        loop = stack.entries[static_cast<size_t>(i)] == transform;
    }
    if (loop)
    {
        if (!stack.traced)
        {
            stack.traced = true;
            dbInternal::TimeStampedTracef(
                "NIS -- stream %u: look-at targets or links lead back to a transform being "
                "evaluated; the identity is used\n",
                streamId);
        }
        return;
    }
    stack.entries[static_cast<size_t>(stack.size++)] = transform;
    // A destructor does the pop so that the entry also goes away when Evaluate throws; a leftover
    // entry would make later lookups of this transform look like loops.
    struct Pop
    {
        TransformEvaluationStack& stack;
        ~Pop() { --stack.size; }
    } pop{stack};
    transform->Evaluate(t, out);
}
// Saves what was in force before, so scopes can nest. The cinematic is held by plain pointer and
// must outlive the scope.
ThreadCinematicScope::ThreadCinematicScope(const StreamTransformLookup* cinematic)
{
    ThreadCinematic& current = CurrentThreadCinematic();
    previousSet_ = current.set;
    previous_ = current.cinematic;
    current.set = true;
    current.cinematic = cinematic;
}

// Has to run on the thread that opened the scope, with nested scopes closing innermost first;
// otherwise the wrong state is put back.
ThreadCinematicScope::~ThreadCinematicScope()
{
    ThreadCinematic& current = CurrentThreadCinematic();
    current.set = previousSet_;
    current.cinematic = previous_;
}
}  // namespace NIS

/*
 * Lays at most one ground splat for each run of a command and gives it a binding that fades it,
 * hides it and ends it. Execute works out place, size and mirroring from the call's arguments and
 * the shared generator, has the compositor add the splat, then attaches a SplatMarkerUpdate or a
 * SplatHolderUpdate to the context. From then on the binding holds the handle: Update counts
 * m_remaining down, where 0 means no time limit, and Detach cuts it to the fade-out time.
 * Precaches asked for without a compositor wait in g_deferred until StartSplatCommandsOnTerrain,
 * which has to run after the compositor exists.
 */
#include "game/dirt/splatcommandfunction.h"

#include <cmath>
#include <vector>

#include "engine/debug/content.h"
#include "engine/math/vector.h"
#include "engine/util/random.h"
#include "game/dirt/terraingrid.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/renderanim/splatcompositorinterface.h"

namespace Dirt
{
namespace
{
// Indexed by the Parameter values, so the names must keep the order of that enum: kRandomFlip is 9
// and finds "random flip".
constexpr const char* kParameterNames[splat_attach_fixed_pos::kParameterCount] = {
    "image",           "duration",    "size",          "size delta",
    "position",        "orientation", "rotation",      "rotation delta",
    "random rotation", "random flip", "fade out time", "fade in time",
};
constexpr const char* kAttachName = "splat_attach_fixed_pos";
constexpr const char* kOrphanName = "splat_orphan";
// A fade-out time below this counts as no fade-out, and Detach then removes the splat at once.
constexpr float kFadeEpsilon = 0.000001f;
constexpr float kUnitPerDraw = 1.0f / 32767.0f;
constexpr int32_t kDrawMaximum = 32767;
constexpr uint32_t kDefaultSeed = 0x5B1A7u;
constexpr uint32_t kHidden = SplatCompositorInterface::kFlagHidden;

// An id of 0 means not registered; RegisterSplatCommandFunctions tests for it.
int32_t g_attachId = 0;
int32_t g_orphanId = 0;
std::vector<dca::Key> g_deferred;  // precaches made before a compositor existed

SplatCompositorInterface* Compositor()
{
    return SplatCompositorInterface::Instance();
}

// A draw in 0 .. 32767, the range the command's random shares are scaled from.
int32_t Draw()
{
    return GetSplatCommandRandom().GetRange(0, kDrawMaximum);
}

// A number of the call; a text that reads as no finite number ("nan", "inf") gives 0, so that
// no binding is left counting a time that never ends.
float Argument(const dca::CommandCall& call, int32_t index)
{
    const float value = dca::KeyToFloat(dca::GetArgumentKey(call, index));
    return std::isfinite(value) ? value : 0.0f;
}

// Turns a null string into an empty one, so that the result can be passed on without a test.
const char* TextArgument(const dca::CommandCall& call, int32_t index)
{
    const char* text = dca::GetString(dca::GetArgumentKey(call, index));
    return text != nullptr ? text : "";
}

// Clears the handle even without a compositor. A null handle tells Update and the destructors that
// the splat is gone, so it is not removed a second time.
void RemoveSplat(ast::HandleListHandle& splat)
{
    if (SplatCompositorInterface* compositor = Compositor())
    {
        compositor->RemoveSplat(splat);
    }
    splat = ast::NullHandle();
}

bool IsNull(const ast::HandleListHandle& splat)
{
    return splat == ast::NullHandle();
}
}  // namespace

// -------------------------------------------------------------------------------------------
// The command function

const char* splat_attach_fixed_pos::GetParameterName(int32_t index) const
{
    return index >= 0 && index < kParameterCount ? kParameterNames[index] : nullptr;
}

bool splat_attach_fixed_pos::Precache(const dca::ActionCommand& command, const char* source)
{
    dca::CommandCall call;
    call.command = &command;
    const dca::Key image = dca::GetArgumentKey(call, kImage);
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr)
    {
        // True means only that the name is queued here; PrecacheDeferredSplats hands it over
        // later.
        g_deferred.push_back(image);
        return true;
    }
    const char* name = dca::GetString(image);
    if (!compositor->PrecacheTexture(name != nullptr ? name : ""))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, source,
                              "splat_attach_fixed_pos - Unable to precache splat '%s'!",
                              name != nullptr ? name : "");
        return false;
    }
    return true;
}

void splat_attach_fixed_pos::Execute(const dca::CommandCall& call, float /*lateness*/,
                                     dca::Context& context, dca::Data* /*data*/)
{
    // Function statics, so the two keys are looked up on the first call only.
    static const dca::Key kYes = dca::GetKey("yes");
    static const dca::Key kObject = dca::GetKey("object");
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr)
    {
        return;
    }
    // The call is const, so a copy carries the context for the argument reads below.
    dca::CommandCall own = call;
    own.context = &context;

    // Where and how turned.
    const SplatPlacement placement = ReadSplatPlacement(own, context, GetSplatCommandRandom());
    float position[2] = {0.0f, 0.0f};
    float angle = 0.0f;
    ResolveSplatPlacement(context, placement, position, angle);
    if (!std::isfinite(angle))
    {
        angle = 0.0f;  // a rotation that reads as no finite number
    }

    // How large.
    float size = 0.0f;
    // The key is compared before any number is read, because "object" takes the size from the
    // context.
    if (dca::GetArgumentKey(own, kSize) == kObject)
    {
        size = 2.0f * context.GetRadius();
    }
    // Reached with 0 when the key is not "object" or when the radius is 0; the argument is then
    // read as a number.
    if (size == 0.0f)
    {
        size = Argument(own, kSize);
    }
    // The draw is scaled to 0 .. 1 and weights the delta: size 4 and delta 2 give 4 for a draw of
    // 0 and 6 for 32767. A draw is taken even when the delta is 0, so that argument does not shift
    // the later random values.
    size = size + static_cast<float>(Draw()) * kUnitPerDraw * Argument(own, kSizeDelta);

    const float duration = Argument(own, kDuration);
    const float fadeOut = Argument(own, kFadeOutTime);
    const float fadeIn = Argument(own, kFadeInTime);
    bool mirrorU = false;
    bool mirrorV = false;
    if (dca::GetArgumentKey(own, kRandomFlip) == kYes)
    {
        // One draw decides both axes through its two lowest bits: 1 mirrors u, 2 mirrors v, 3 both
        // and 0 neither.
        const int32_t r = Draw();
        mirrorU = (r & 1) != 0;
        mirrorV = (r & 2) != 0;
    }

    ast::HandleListHandle splat;
    compositor->AddSplatAt(splat, TextArgument(own, kImage),
                           Math::Vector2f{position[0], position[1]}, Math::Vector2f{size, size},
                           angle, SplatCompositorInterface::kWhite, mirrorU, mirrorV, true);
    if (IsNull(splat))
    {
        return;  // outside the world
    }
    // A binding with time 0 would never count down, so an orphan without a duration gets none.
    if (!m_attach && duration == 0.0f)
    {
        return;  // stays until something else removes it
    }

    const bool visible = context.IsVisible();
    if (m_attach)
    {
        auto* binding = new SplatMarkerUpdate(splat, placement, duration, fadeIn, fadeOut);
        binding->SetVisible(visible);
        // The flag is true only for an attached splat without a time limit; the orphan branch
        // passes false, as its duration is not 0 here.
        context.AttachUpdateBinding(binding, duration == 0.0f);
    }
    else
    {
        auto* binding = new SplatHolderUpdate(splat, duration, fadeIn, fadeOut, visible);
        binding->SetVisible(visible);
        context.AttachUpdateBinding(binding, false);
    }
}

// -------------------------------------------------------------------------------------------
// The attached splat's binding

SplatMarkerUpdate::SplatMarkerUpdate(const Handle& splat, const SplatPlacement& placement,
                                     float duration, float fadeInTime, float fadeOutTime)
    : ::SplatMarkerUpdate(splat, placement, duration, fadeInTime, fadeOutTime)
{
}

// An attached splat does not outlive its binding, even with fade time left. The handle is already
// null when Update or Detach removed the splat.
SplatMarkerUpdate::~SplatMarkerUpdate()
{
    if (Compositor() != nullptr && !IsNull(m_splat))
    {
        RemoveSplat(m_splat);
    }
}

// Returns false once there is nothing left to update: no compositor, time up, or stopped with the
// splat already removed. Time runs on while the splat is hidden; only the fade is skipped then.
bool SplatMarkerUpdate::Update(dca::Context& context, float dt)
{
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr || (m_stopping && IsNull(m_splat)))
    {
        return false;
    }
    // After a stop the visibility is no longer followed, so a context that turns invisible cannot
    // hide the splat in the middle of its fade-out.
    if (!m_stopping)
    {
        SetVisible(context.IsVisible());
    }
    // Exactly 0 is no limit and skips the countdown. With 0.1 left and a dt of 0.25 the result is
    // -0.15 and the splat goes now. The test below includes 0, because a time that landed on it
    // would read as unlimited in the next update.
    if (m_remaining != 0.0f)
    {
        m_remaining -= dt;
        if (m_remaining <= 0.0f)
        {
            RemoveSplat(m_splat);
            m_stopping = true;
            return false;
        }
    }
    if (m_visible)
    {
        // The fade goes on after a stop: that is when the fade-out plays.
        ApplyFade();
        if (!m_stopping)
        {
            // SetVisible only ever sets the hidden flag; this is where a splat that became visible
            // again loses it.
            compositor->RemoveFlags(m_splat, kHidden);
        }
    }
    return true;
}

// Acts on a change only, and hides at once whatever the fade-out time is. Becoming visible just
// records the state for Update.
void SplatMarkerUpdate::SetVisible(bool visible)
{
    if (visible == m_visible)
    {
        return;
    }
    m_visible = visible;
    if (!visible)
    {
        if (SplatCompositorInterface* compositor = Compositor())
        {
            compositor->AddFlags(m_splat, kHidden);
        }
    }
}

// Leaves three outcomes: removed now, given the fade-out time, or cut to it. With a fade-out of 2,
// 5 left becomes 2, while 1 left stays 1, so a stop never lengthens a limited life.
void SplatMarkerUpdate::Detach()
{
    if (m_fadeOutTime < kFadeEpsilon)
    {
        RemoveSplat(m_splat);
        // With the handle null and m_stopping set below, the next Update returns false.
        m_remaining = 0.0f;
    }
    else if (m_remaining == 0.0f)
    {
        // An unlimited splat fades out from its full colour over the fade-out time.
        m_remaining = m_fadeOutTime;
        m_fadeInEnd = m_remaining;
    }
    else if (m_fadeOutTime < m_remaining)
    {
        m_remaining = m_fadeOutTime;
    }
    m_stopping = true;
}

// -------------------------------------------------------------------------------------------
// The orphan splat's binding

SplatHolderUpdate::SplatHolderUpdate(const Handle& splat, float duration, float fadeInTime,
                                     float fadeOutTime, bool visible)
    : ::SplatMarkerUpdate(splat, SplatPlacement{}, duration, fadeInTime, fadeOutTime)
{
    m_visible = visible;
    if (!visible)
    {
        // Needs a compositor; Execute has checked for one before it creates the binding.
        Compositor()->AddFlags(m_splat, kHidden);
    }
}

// With time and a fade-out left, the splat goes to the compositor's fade list together with its
// remaining times, so the fade can finish without this binding. Otherwise it is removed here. A
// null handle means that Update or Detach has done so already.
SplatHolderUpdate::~SplatHolderUpdate()
{
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr || IsNull(m_splat))
    {
        return;
    }
    if (m_remaining > kFadeEpsilon && m_fadeOutTime > kFadeEpsilon)
    {
        compositor->AddFade(m_splat, m_remaining, m_fadeOutTime, m_fadeInTime, m_fadeInEnd);
    }
    else
    {
        compositor->RemoveSplat(m_splat);
    }
}

// Same countdown as the attached binding, but the hidden flag is left to SetVisible and
// SetSuppressed, which both set and clear it.
bool SplatHolderUpdate::Update(dca::Context& context, float dt)
{
    if (Compositor() == nullptr || (m_stopping && IsNull(m_splat)))
    {
        return false;
    }
    if (!m_stopping)
    {
        SetVisible(context.IsVisible());
    }
    if (m_remaining != 0.0f)
    {
        m_remaining -= dt;
        if (m_remaining <= 0.0f)
        {
            RemoveSplat(m_splat);
            m_stopping = true;
            return false;
        }
    }
    if (m_visible)
    {
        ApplyFade();
    }
    return true;
}

void SplatHolderUpdate::SetVisible(bool visible)
{
    if (visible == m_visible)
    {
        return;
    }
    m_visible = visible;
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr)
    {
        return;
    }
    if (visible)
    {
        compositor->RemoveFlags(m_splat, kHidden);
    }
    else if (m_fadeOutTime < kFadeEpsilon)
    {
        // With a fade-out time the flag is not set here, so the splat stays on the ground when the
        // context turns invisible.
        compositor->AddFlags(m_splat, kHidden);
    }
}

void SplatHolderUpdate::SetSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
    {
        return;
    }
    m_suppressed = suppressed;
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr)
    {
        return;
    }
    if (suppressed)
    {
        compositor->AddFlags(m_splat, kHidden);
    }
    else if (m_visible)
    {
        compositor->RemoveFlags(m_splat, kHidden);
    }
}

// Has no case for unlimited time, since Execute makes no binding for an orphan of duration 0. As
// with the attached splat, 5 left and a fade-out of 2 become 2.
void SplatHolderUpdate::Detach()
{
    if (m_fadeOutTime < kFadeEpsilon)
    {
        RemoveSplat(m_splat);
        m_remaining = 0.0f;
    }
    else if (m_fadeOutTime < m_remaining)
    {
        m_remaining = m_fadeOutTime;
    }
    m_stopping = true;
}

// -------------------------------------------------------------------------------------------
// Registration, deferred precaches, the generator

bool RegisterSplatCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return false;
    }
    // The two commands share one class; the flag decides which binding Execute makes. If one
    // registration fails, the id of the other is still kept for unregistering.
    g_attachId = database->RegisterFunction(kAttachName, new splat_attach_fixed_pos(true));
    g_orphanId = database->RegisterFunction(kOrphanName, new splat_attach_fixed_pos(false));
    return g_attachId != 0 && g_orphanId != 0;
}

void UnregisterSplatCommandFunctions()
{
    if (CommandBPDatabase* database = CommandBPDatabase::Instance())
    {
        database->UnregisterFunction(kAttachName, g_attachId);
        database->UnregisterFunction(kOrphanName, g_orphanId);
    }
    g_attachId = 0;
    g_orphanId = 0;
    g_deferred.clear();
}

void TakeDeferredPrecaches(std::vector<dca::Key>& out)
{
    out.insert(out.end(), g_deferred.begin(), g_deferred.end());
    g_deferred.clear();
}

// The compositor is checked before the list is taken, because taking empties it and the names
// would be lost. The result counts names handed over, not textures found.
size_t PrecacheDeferredSplats()
{
    SplatCompositorInterface* compositor = Compositor();
    if (compositor == nullptr)
    {
        return 0;
    }
    std::vector<dca::Key> names;
    TakeDeferredPrecaches(names);
    for (const dca::Key name : names)
    {
        const char* text = dca::GetString(name);
        compositor->PrecacheTexture(text != nullptr ? text : "");
    }
    return names.size();
}

// Created at the first use with the default seed. Placement, size and flip all draw from this one
// sequence, so the order of the draws in Execute affects the outcome.
Random& GetSplatCommandRandom()
{
    static Random random(kDefaultSeed);
    return random;
}

void SeedSplatCommandRandom(uint32_t seed)
{
    GetSplatCommandRandom().SetSeed(seed);
}

void StartSplatCommandsOnTerrain(const TerrainGrid& grid)
{
    // Each grid number has its own factor, so that exchanging width and height, for instance,
    // gives another seed.
    const uint32_t seed = kDefaultSeed ^ (grid.width * 73856093u) ^ (grid.height * 19349663u) ^
                          (grid.chunksX * 83492791u) ^ (grid.chunksZ * 2654435761u);
    SeedSplatCommandRandom(seed);
    PrecacheDeferredSplats();
}
}  // namespace Dirt

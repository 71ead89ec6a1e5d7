// Off-screen drawing on the render device: render targets, render textures, depth-stencil
// surfaces, the bound targets, their clears, resolves and read-backs, the stencil, wireframe
// and pre-pass state, and the device events. The null device keeps records and counts; the GL
// device makes framebuffer attachments (gl/gltargets.cpp).

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glbackend.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/texture.h"

namespace pm
{
namespace
{
bool IsColourFormat(int32_t format)
{
    return format == kSurfaceRGBA8 || format == kSurfaceRGBA8Texture || format == kSurfaceRGBA16F ||
           format == kSurfaceR32F || format == kSurfaceRGBA16FTexture;
}

bool IsDepthFormat(int32_t format)
{
    return format == kSurfaceDepth || format == kSurfaceD24S8 || format == kSurfaceD16;
}

// The texel type of a render texture's CPU record.
Texture::TexelType TexelTypeOf(int32_t format)
{
    switch (format)
    {
        case kSurfaceRGBA16F:
        case kSurfaceRGBA16FTexture:
            return Texture::kTexelVector4f;
        case kSurfaceRGBA8:
        case kSurfaceRGBA8Texture:
            return Texture::kTexelColour32Alpha;
        default:  // R32F and the depth formats
            return Texture::kTexelFloat32;
    }
}

// 8192 is 2 to the 13th, so 13 halvings reach 1, which with the top level makes 14.
constexpr int32_t kMaxRenderTextureLevels = 14;  // 8192 down to 1
}  // namespace

// A surface can outlive its device. The serial tells the device that made it from a later one,
// which must not be asked to forget it.
RenderSurface::~RenderSurface()
{
    Device* device = Device::Instance();
    if (device != nullptr && device->m_serial == m_deviceSerial)
    {
        device->ForgetSurface(*this);
    }
    // Only a renderbuffer's name is released here. The surface of a render texture merely shares
    // its texture's name, and the frame's surfaces carry names obtained from the back end.
    if (m_glName != 0 && m_owner == nullptr && !m_frame)
    {
        gl::ReleaseName(gl::NameKind::Renderbuffer, m_glName, m_glGeneration);
    }
}

RenderTexture::~RenderTexture()
{
    // The surface goes first: its framebuffers are dropped before the texture's name is freed.
    m_surface.reset();
    m_texture.reset();
}

int32_t RenderTexture::GetWidth() const
{
    return m_surface->GetWidth();
}

int32_t RenderTexture::GetHeight() const
{
    return m_surface->GetHeight();
}

int32_t RenderTexture::GetFormat() const
{
    return m_surface->GetFormat();
}

bool RenderTexture::IsDepth() const
{
    return m_surface->IsDepth();
}

bool Device::IsSurfaceFormatSupported(int32_t format, SurfaceUse use) const
{
    // Both back ends make every format of the table for its uses (GL 4.5 core requires them
    // all as renderable and texturable).
    switch (use)
    {
        case SurfaceUse::kRenderTarget:
        case SurfaceUse::kRenderTexture:
            return IsColourFormat(format);
        case SurfaceUse::kDepthTexture:
        case SurfaceUse::kDepthStencil:
            return IsDepthFormat(format);
    }
    return false;
}

// Fills only the CPU side of a surface. The serial stamped here is what later binds, resolves and
// reads compare to refuse another device's surfaces. The caller adds any GL name, owner or frame
// mark.
std::unique_ptr<RenderSurface> Device::MakeSurfaceRecord(int32_t width, int32_t height,
                                                         int32_t format, bool multisample,
                                                         bool depth)
{
    std::unique_ptr<RenderSurface> surface(new RenderSurface());
    surface->m_width = width;
    surface->m_height = height;
    surface->m_format = format;
    surface->m_multisample = multisample;
    surface->m_depth = depth;
    surface->m_deviceSerial = m_serial;
    return surface;
}

// Returns null when the description is refused or the back end makes no renderbuffer. Only a
// surface that is really handed out raises the count.
std::unique_ptr<RenderSurface> Device::CreateRenderTarget(const RenderTargetDesc& desc)
{
    const int32_t maxSide = GetMaxTextureSide();
    if (!IsUsable() || desc.width < 1 || desc.height < 1 || desc.width > maxSide ||
        desc.height > maxSide || !IsSurfaceFormatSupported(desc.format, SurfaceUse::kRenderTarget))
    {
        dbTracef("PRISMEL -- render target %d x %d of format %d refused", desc.width, desc.height,
                 desc.format);
        return nullptr;
    }
    // Multisampled only where the device offers it (the GL device does not).
    const bool multisample = desc.multisample && m_adapter.info.maxAntiAliasing > 0 && !m_gl;
    std::unique_ptr<RenderSurface> surface =
        MakeSurfaceRecord(desc.width, desc.height, desc.format, multisample, false);
    surface->m_name = desc.name;
    if (m_gl)
    {
        surface->m_glName = m_gl->MakeRenderbuffer(desc.format, desc.width, desc.height);
        // The generation is kept beside the name because a GL name means something only in the
        // context that made it; ForgetSurface compares the two before using the name.
        surface->m_glGeneration = gl::GetContextGeneration();
        // Returning here destroys the record, whose destructor skips the release because the name
        // is 0.
        if (surface->m_glName == 0)
        {
            return nullptr;
        }
    }
    ++m_surfaceCounts.renderTargetsCreated;
    return surface;
}

// Makes two linked objects: a Texture for sampling and a surface record for drawing into it. On GL
// both refer to one texture name.
std::unique_ptr<RenderTexture> Device::CreateRenderTexture(const RenderTextureDesc& desc)
{
    const int32_t maxSide = GetMaxTextureSide();
    const bool depth = IsDepthFormat(desc.format);
    // A format that is neither colour nor depth falls to kRenderTexture here and is refused by the
    // support check below.
    const SurfaceUse use = depth ? SurfaceUse::kDepthTexture : SurfaceUse::kRenderTexture;
    if (!IsUsable() || desc.width < 1 || desc.height < 1 || desc.width > maxSide ||
        desc.height > maxSide || desc.levels < 1 || desc.levels > kMaxRenderTextureLevels ||
        !IsSurfaceFormatSupported(desc.format, use))
    {
        dbTracef("PRISMEL -- render texture %d x %d of format %d refused", desc.width, desc.height,
                 desc.format);
        return nullptr;
    }
    std::unique_ptr<RenderTexture> texture(new RenderTexture());
    Texture::Format format;
    format.width = desc.width;
    format.height = desc.height;
    format.texelType = TexelTypeOf(desc.format);
    format.mipFlag = desc.levels > 1 ? 1 : 0;
    if (!IsValidTextureFormat(format))
    {
        return nullptr;
    }
    // Made directly, not through Device::CreateTexture, so it counts as a render texture and not
    // in m_texturesCreated.
    texture->m_texture = std::make_unique<Texture>(format, desc.name, Texture::kUsageDefault);
    texture->m_surface = MakeSurfaceRecord(desc.width, desc.height, desc.format, false, depth);
    // The owner marks the surface as backed by a texture, which keeps its destructor from
    // releasing the name as a renderbuffer. The pointer stays good because the surface lives
    // inside that owner.
    texture->m_surface->m_owner = texture.get();
    texture->m_surface->m_name = Dictionary::Instance().GetKey(desc.name);
    if (m_gl)
    {
        const uint32_t name =
            m_gl->MakeRenderTexture(desc.format, desc.width, desc.height, desc.levels);
        if (name == 0)
        {
            return nullptr;
        }
        GLBackend::AdoptTexture(*texture->m_texture, name);
        // A second reference to the name the texture has just been given, for use as an attachment
        // and in read-backs.
        texture->m_surface->m_glName = name;
        texture->m_surface->m_glGeneration = gl::GetContextGeneration();
    }
    ++m_surfaceCounts.renderTexturesCreated;
    return texture;
}

// Follows the same steps as CreateRenderTarget, but accepts depth formats only and marks the
// record as depth, so it can never be bound as a colour target.
std::unique_ptr<RenderSurface> Device::CreateDepthStencilSurface(int32_t width, int32_t height,
                                                                 int32_t format, bool multisample)
{
    const int32_t maxSide = GetMaxTextureSide();
    if (!IsUsable() || width < 1 || height < 1 || width > maxSide || height > maxSide ||
        !IsSurfaceFormatSupported(format, SurfaceUse::kDepthStencil))
    {
        dbTracef("PRISMEL -- depth-stencil surface %d x %d of format %d refused", width, height,
                 format);
        return nullptr;
    }
    // The GL device gets single-sampled surfaces whatever was asked for, just as its colour
    // targets do, so the two still match.
    const bool sampled = multisample && m_adapter.info.maxAntiAliasing > 0 && !m_gl;
    std::unique_ptr<RenderSurface> surface =
        MakeSurfaceRecord(width, height, format, sampled, true);
    if (m_gl)
    {
        surface->m_glName = m_gl->MakeRenderbuffer(format, width, height);
        surface->m_glGeneration = gl::GetContextGeneration();
        if (surface->m_glName == 0)
        {
            return nullptr;
        }
    }
    ++m_surfaceCounts.depthStencilsCreated;
    return surface;
}

// Brings the frame's two surface records in line with the current mode. The records are made once
// and then updated in place, so pointers from GetFrameSurface and GetFrameDepthStencil stay valid
// when the mode changes.
void Device::UpdateFrameSurfaces()
{
    if (!m_hasMode)
    {
        return;
    }
    if (!m_frameSurface)
    {
        // Made with size 0 x 0, since the loop below sets the size on the first call as on later
        // ones.
        m_frameSurface = MakeSurfaceRecord(0, 0, kSurfaceRGBA8, false, false);
        // The frame mark stops the destructor from releasing the name, and lets SetRenderTargets
        // recognise the frame's own surfaces.
        m_frameSurface->m_frame = true;
        m_frameDepthStencil = MakeSurfaceRecord(0, 0, kSurfaceD24S8, false, true);
        m_frameDepthStencil->m_frame = true;
    }
    for (RenderSurface* surface : {m_frameSurface.get(), m_frameDepthStencil.get()})
    {
        surface->m_width = m_mode.width;
        surface->m_height = m_mode.height;
    }
    if (m_gl)
    {
        // The frame was made afresh: framebuffers of other targets went with it.
        m_frameSurface->m_glName = m_gl->GetFrameColourName();
        m_frameDepthStencil->m_glName = m_gl->GetFrameDepthStencilName();
        m_targetsBound = false;
        m_boundColour = {};
        m_boundDepth = nullptr;
    }
}

RenderSurface* Device::GetFrameSurface()
{
    return m_hasMode ? m_frameSurface.get() : nullptr;
}

RenderSurface* Device::GetFrameDepthStencil()
{
    return m_hasMode ? m_frameDepthStencil.get() : nullptr;
}

// Tests a pair without binding it. Besides device, kind and size, it compares multisampling. A
// colour target without a depth surface passes.
bool Device::CanUseTogether(const RenderSurface& target, const RenderSurface* depth) const
{
    if (target.m_deviceSerial != m_serial || target.IsDepth())
    {
        return false;
    }
    if (depth == nullptr)
    {
        return true;
    }
    return depth->m_deviceSerial == m_serial && depth->IsDepth() &&
           depth->GetWidth() == target.GetWidth() && depth->GetHeight() == target.GetHeight() &&
           depth->IsMultisampled() == target.IsMultisampled();
}

// Checks the whole request before touching any state, so a refused call leaves the previous
// targets bound.
bool Device::SetRenderTargets(RenderSurface* const* colour, int32_t count, RenderSurface* depth)
{
    if (count < 0 || count > 4 || (count > 0 && colour == nullptr))
    {
        dbTracef("PRISMEL -- %d colour targets refused: at most 4", count);
        return false;
    }
    std::array<RenderSurface*, 4> list{};
    int32_t listed = 0;
    // The list ends at the first null: with a count of 3, the entries A, null, B bind A alone.
    for (int32_t i = 0; i < count && colour[i] != nullptr; ++i)
    {
        list[static_cast<size_t>(listed++)] = colour[i];
    }
    // The size all others must match. It is null only when there is neither a colour target nor a
    // depth surface, and then none of the checks below reads it.
    const RenderSurface* first = listed > 0 ? list[0] : depth;
    for (int32_t i = 0; i < listed; ++i)
    {
        const RenderSurface* target = list[static_cast<size_t>(i)];
        if (target->m_deviceSerial != m_serial || target->IsDepth() ||
            target->GetWidth() != first->GetWidth() || target->GetHeight() != first->GetHeight())
        {
            dbTracef(
                "PRISMEL -- render targets refused: another device's, a depth surface or "
                "sizes that differ");
            return false;
        }
    }
    // With a depth surface alone, first is the depth surface itself, so the size test passes and
    // only device and kind matter.
    if (depth != nullptr &&
        (depth->m_deviceSerial != m_serial || !depth->IsDepth() ||
         depth->GetWidth() != first->GetWidth() || depth->GetHeight() != first->GetHeight()))
    {
        dbTracef(
            "PRISMEL -- depth surface refused: another device's, a colour surface or "
            "another size");
        return false;
    }
    // Nothing, or the frame's own surfaces, bind the frame.
    const bool frame = (listed == 0 && depth == nullptr) ||
                       (listed == 1 && list[0]->m_frame && (depth == nullptr || depth->m_frame));
    // The members below change only after the back end has accepted the targets, so they keep
    // describing what is really bound if it fails.
    if (m_gl && !(frame ? m_gl->BindTargets(nullptr, 0, nullptr)
                        : m_gl->BindTargets(list.data(), listed, depth)))
    {
        return false;
    }
    // The frame is recorded as false with empty pointers; GetBoundRenderTarget and GetTargetSize
    // then answer from the frame and the mode.
    m_targetsBound = !frame;
    m_boundColour = frame ? std::array<RenderSurface*, 4>{} : list;
    m_boundDepth = frame ? nullptr : depth;
    ++m_surfaceCounts.targetBinds;
    return true;
}

// With only a depth surface bound this is null, not the frame's surface.
RenderSurface* Device::GetBoundRenderTarget()
{
    return m_targetsBound ? m_boundColour[0] : GetFrameSurface();
}

bool Device::GetTargetSize(int32_t& width, int32_t& height) const
{
    if (m_targetsBound)
    {
        // One of the two is set here: a bind with neither counts as the frame and leaves
        // m_targetsBound false.
        const RenderSurface* first = m_boundColour[0] != nullptr ? m_boundColour[0] : m_boundDepth;
        width = first->GetWidth();
        height = first->GetHeight();
        return true;
    }
    // Before a mode is set the size is 0 x 0 and the result false.
    width = m_hasMode ? m_mode.width : 0;
    height = m_hasMode ? m_mode.height : 0;
    return m_hasMode;
}

// Called from the surface's destructor, while its fields can still be read, to remove what the
// device holds of it.
void Device::ForgetSurface(const RenderSurface& surface)
{
    bool bound = m_boundDepth == &surface;
    for (RenderSurface* target : m_boundColour)
    {
        bound = bound || target == &surface;
    }
    if (bound)
    {
        // Goes back to the frame even if just one of several bound targets is dying, so that no
        // bound pointer outlives its surface.
        SetRenderTargets(nullptr, 0, nullptr);
    }
    // A name from an earlier context may belong to a different object in the current one, so only
    // names of this generation are forgotten.
    if (m_gl && surface.m_glName != 0 && surface.m_glGeneration == gl::GetContextGeneration())
    {
        // The first argument tells textures from renderbuffers: GL numbers them separately, so the
        // same number can stand for one of each.
        m_gl->ForgetAttachment(surface.m_owner != nullptr, surface.m_glName);
    }
}

// Does nothing outside a scene or with an empty mask; neither case changes the last clear values
// or the count.
void Device::ClearTargets(uint32_t what, uint32_t colour, float depth, uint32_t stencil)
{
    if (!m_inScene || what == 0)
    {
        return;
    }
    m_lastClear = ClearValues{what, colour, depth, stencil};
    if (m_gl)
    {
        m_gl->ClearBound(what, colour, depth, stencil);
    }
    m_clears.fetch_add(1);
}

// Copies between colour surfaces of equal size; CopyScaled is the one for sizes that differ. The
// null device has nothing to copy and only counts the call.
bool Device::ResolveInto(const RenderSurface& from, RenderTexture& to)
{
    const RenderSurface* into = to.GetSurface();
    if (!IsUsable() || from.m_deviceSerial != m_serial || into->m_deviceSerial != m_serial ||
        from.IsDepth() || into->IsDepth() || from.GetWidth() != into->GetWidth() ||
        from.GetHeight() != into->GetHeight())
    {
        dbTracef(
            "PRISMEL -- resolve refused: surfaces of another device, depth or sizes that "
            "differ");
        return false;
    }
    if (m_gl && (!gl::IsContextThread() || !m_gl->Blit(from, *into)))
    {
        return false;
    }
    ++m_surfaceCounts.resolves;
    return true;
}

// Sizes may differ here, but source and destination must be two surfaces.
bool Device::CopyScaled(const RenderTexture& from, RenderTexture& to)
{
    const RenderSurface* source = from.GetSurface();
    const RenderSurface* into = to.GetSurface();
    if (!IsUsable() || source == nullptr || into == nullptr || source->m_deviceSerial != m_serial ||
        into->m_deviceSerial != m_serial || source->IsDepth() || into->IsDepth() || source == into)
    {
        dbTracef("PRISMEL -- scaled copy refused: surfaces of another device, depth or the same");
        return false;
    }
    if (m_gl && (!gl::IsContextThread() || !m_gl->Blit(*source, *into, true)))
    {
        return false;
    }
    // Scaled copies share the counter of plain resolves.
    ++m_surfaceCounts.resolves;
    return true;
}

// The caller gets either a complete grab or an empty one: out is reset on entry and again after a
// failed read, which may have left part of its data there.
bool Device::ReadRenderTexture(const RenderTexture& texture, FrameGrab& out)
{
    out = FrameGrab{};
    const RenderSurface* surface = texture.GetSurface();
    if (surface->m_deviceSerial != m_serial || surface->IsDepth())
    {
        return false;
    }
    if (m_gl)
    {
        if (!gl::IsContextThread() || !m_gl->ReadTexture(surface->m_glName, surface->GetWidth(),
                                                         surface->GetHeight(), out.pixels))
        {
            out = FrameGrab{};
            return false;
        }
        out.width = surface->GetWidth();
        out.height = surface->GetHeight();
        return true;
    }
    // The null device has no pixels: the read-back hook stands in when its grab has the
    // texture's size.
    if (!ReadBackFrame(out) || out.width != surface->GetWidth() ||
        out.height != surface->GetHeight())
    {
        out = FrameGrab{};
        return false;
    }
    return true;
}

// Passed on and counted at each call, even when the state is the same; wireframe and mirroring act
// only on a change.
void Device::SetStencilState(const StencilState& state)
{
    m_stencil = state;
    if (m_gl)
    {
        m_gl->SetStencil(state);
    }
    ++m_surfaceCounts.stencilStates;
}

void Device::SetWireframe(bool on)
{
    if (on != m_wireframe)
    {
        m_wireframe = on;
        if (m_gl)
        {
            m_gl->SetWireframe(on);
        }
        ++m_surfaceCounts.wireframeChanges;
    }
}

bool Device::IsWireframe() const
{
    return m_wireframe;
}

// Mirroring reverses the winding of triangles on screen, so GL is told to swap which side counts
// as the front. Otherwise culling would drop the wrong faces.
void Device::SetMirrored(bool on)
{
    if (on != m_mirrored)
    {
        m_mirrored = on;
        if (m_gl)
        {
            m_gl->SetFrontFaceFlipped(on);
        }
    }
}

bool Device::IsMirrored() const
{
    return m_mirrored;
}

void Device::SetPrePassMode(int32_t mode)
{
    // Anything but 1 means 0, the mode with colour writes on.
    m_prePassMode = mode == 1 ? 1 : 0;
    if (m_gl)
    {
        m_gl->SetColourWrites(m_prePassMode == 0);
    }
}

// Returns the id that RemoveEventCallback takes, or 0 for an empty callback or an unknown event.
int32_t Device::AddEventCallback(int32_t event, std::function<void(int32_t event)> callback)
{
    if (!callback || (event != kDeviceEventShutdown && event != kDeviceEventModeBefore &&
                      event != kDeviceEventModeAfter))
    {
        return 0;
    }
    // Ids count up and are not taken back on removal, so an old id does not hit a newer callback.
    const int32_t id = m_nextEventCallbackId++;
    m_eventCallbacks.push_back({id, event, std::move(callback)});
    return id;
}

// An id that is not in the list changes nothing.
void Device::RemoveEventCallback(int32_t id)
{
    std::erase_if(m_eventCallbacks, [id](const EventCallback& entry) { return entry.id == id; });
}

void Device::SendEvent(int32_t event)
{
    // A copy: a callback that adds or removes callbacks changes the next event's list.
    const std::vector<EventCallback> callbacks = m_eventCallbacks;
    // Walking the copy also means that a callback removed during the event is still called this
    // time.
    for (const EventCallback& entry : callbacks)
    {
        if (entry.event == event)
        {
            entry.callback(event);
            ++m_surfaceCounts.eventsSent;
        }
    }
}

SurfaceCallCounts Device::GetSurfaceCallCounts() const
{
    return m_surfaceCounts;
}
}  // namespace pm

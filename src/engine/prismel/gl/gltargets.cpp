// The GL side of off-screen drawing: renderbuffers and textures drawn into, one framebuffer per
// combination of attachments, clears, blits and read-backs of targets, the stencil, polygon and
// colour-write state, and the samples queries of the statistics blocks.

#include <algorithm>

#include "engine/debug/trace.h"
#include "engine/prismel/gl/glbackend.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/texture.h"

namespace pm
{
namespace
{
struct SurfaceFormat
{
    GLenum internalFormat;
    bool depth;
    bool stencil;
};

SurfaceFormat GLSurfaceFormat(int32_t format)
{
    switch (format)
    {
        case kSurfaceRGBA16F:
        case kSurfaceRGBA16FTexture:
            return {GL_RGBA16F, false, false};
        case kSurfaceR32F:
            return {GL_R32F, false, false};
        case kSurfaceDepth:
            return {GL_DEPTH_COMPONENT24, true, false};
        case kSurfaceD24S8:
            return {GL_DEPTH24_STENCIL8, true, true};
        case kSurfaceD16:
            return {GL_DEPTH_COMPONENT16, true, false};
        default:
            return {GL_RGBA8, false, false};
    }
}

}  // namespace

uint32_t GLBackend::MakeRenderbuffer(int32_t format, int32_t width, int32_t height)
{
    GLuint name = 0;
    glCreateRenderbuffers(1, &name);
    glNamedRenderbufferStorage(name, GLSurfaceFormat(format).internalFormat, width, height);
    if (!gl::CheckErrors("render target"))
    {
        glDeleteRenderbuffers(1, &name);
        return 0;
    }
    return name;
}

uint32_t GLBackend::MakeRenderTexture(int32_t format, int32_t width, int32_t height, int32_t levels)
{
    const SurfaceFormat surface = GLSurfaceFormat(format);
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureStorage2D(name, levels, surface.internalFormat, width, height);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER,
                        levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (surface.depth)
    {
        // Sampled as a shadow map: the hardware compares and filters (PCF).
        glTextureParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (!gl::CheckErrors("render texture"))
    {
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

void GLBackend::AdoptTexture(Texture& texture, uint32_t name)
{
    texture.AdoptGLName(name);
}

bool GLBackend::BindTargets(const RenderSurface* const* colour, int32_t count,
                            const RenderSurface* depth)
{
    if (count == 0 && depth == nullptr)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        m_boundFramebuffer = 0;
        m_targetHeight = m_height;
        gl::ForgetBindings();
        return gl::CheckErrors("frame bind");
    }
    auto keyOf = [](const RenderSurface& surface)
    { return (uint64_t{surface.m_owner != nullptr ? 1u : 0u} << 32) | surface.m_glName; };
    std::vector<uint64_t> attachments;
    for (int32_t i = 0; i < count; ++i)
    {
        attachments.push_back(keyOf(*colour[i]));
    }
    attachments.push_back(depth != nullptr ? keyOf(*depth) : 0);
    auto found = std::find_if(m_targetFramebuffers.begin(), m_targetFramebuffers.end(),
                              [&](const TargetFramebuffer& target)
                              { return target.attachments == attachments; });
    GLuint framebuffer = 0;
    if (found != m_targetFramebuffers.end())
    {
        framebuffer = found->framebuffer;
    }
    else
    {
        glCreateFramebuffers(1, &framebuffer);
        GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
        for (int32_t i = 0; i < count; ++i)
        {
            const RenderSurface& surface = *colour[i];
            const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            if (surface.m_owner != nullptr)
            {
                glNamedFramebufferTexture(framebuffer, point, surface.m_glName, 0);
            }
            else
            {
                glNamedFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER,
                                               surface.m_glName);
            }
            buffers[i] = point;
        }
        if (depth != nullptr)
        {
            const GLenum point = GLSurfaceFormat(depth->GetFormat()).stencil
                                     ? GL_DEPTH_STENCIL_ATTACHMENT
                                     : GL_DEPTH_ATTACHMENT;
            if (depth->m_owner != nullptr)
            {
                glNamedFramebufferTexture(framebuffer, point, depth->m_glName, 0);
            }
            else
            {
                glNamedFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER,
                                               depth->m_glName);
            }
        }
        glNamedFramebufferDrawBuffers(framebuffer, count > 0 ? count : 1, buffers);
        glNamedFramebufferReadBuffer(framebuffer, count > 0 ? GL_COLOR_ATTACHMENT0 : GL_NONE);
        const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE || !gl::CheckErrors("target set-up"))
        {
            dbTracef("PRISMEL -- render targets refused by GL (status 0x%04x)",
                     static_cast<uint32_t>(status));
            glDeleteFramebuffers(1, &framebuffer);
            return false;
        }
        m_targetFramebuffers.push_back({attachments, framebuffer});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_boundFramebuffer = framebuffer;
    m_targetHeight = count > 0 ? colour[0]->GetHeight() : depth->GetHeight();
    gl::ForgetBindings();  // the viewport follows the new target
    return gl::CheckErrors("target bind");
}

void GLBackend::ForgetAttachment(bool texture, uint32_t name)
{
    const uint64_t key = (uint64_t{texture ? 1u : 0u} << 32) | name;
    std::erase_if(m_targetFramebuffers,
                  [&](const TargetFramebuffer& target)
                  {
                      if (std::find(target.attachments.begin(), target.attachments.end(), key) ==
                          target.attachments.end())
                      {
                          return false;
                      }
                      if (m_boundFramebuffer == target.framebuffer)
                      {
                          glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
                          m_boundFramebuffer = 0;
                          m_targetHeight = m_height;
                      }
                      glDeleteFramebuffers(1, &target.framebuffer);
                      return true;
                  });
    gl::CheckErrors("target release");
}

bool GLBackend::Blit(const RenderSurface& from, const RenderSurface& to, bool linear)
{
    GLuint source = 0;
    GLuint destination = 0;
    glCreateFramebuffers(1, &source);
    glCreateFramebuffers(1, &destination);
    if (from.m_owner != nullptr)
    {
        glNamedFramebufferTexture(source, GL_COLOR_ATTACHMENT0, from.m_glName, 0);
    }
    else
    {
        glNamedFramebufferRenderbuffer(source, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       from.m_glName);
    }
    glNamedFramebufferTexture(destination, GL_COLOR_ATTACHMENT0, to.m_glName, 0);
    glNamedFramebufferReadBuffer(source, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(destination, GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(source, destination, 0, 0, from.GetWidth(), from.GetHeight(), 0, 0,
                           to.GetWidth(), to.GetHeight(), GL_COLOR_BUFFER_BIT,
                           linear ? GL_LINEAR : GL_NEAREST);
    glDeleteFramebuffers(1, &source);
    glDeleteFramebuffers(1, &destination);
    return gl::CheckErrors("resolve");
}

bool GLBackend::ReadTexture(uint32_t name, int32_t width, int32_t height,
                            std::vector<uint32_t>& pixels)
{
    if (name == 0)
    {
        return false;
    }
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGetTextureImage(name, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      static_cast<GLsizei>(pixels.size() * sizeof(uint32_t)), pixels.data());
    return gl::CheckErrors("render texture read-back");
}

void GLBackend::SetStencil(const StencilState& state)
{
    m_stencil = state;
    ApplyDrawOverrides();
}

void GLBackend::SetWireframe(bool on)
{
    m_wireframe = on;
    ApplyDrawOverrides();
}

void GLBackend::SetFrontFaceFlipped(bool on)
{
    glFrontFace(on ? GL_CCW : GL_CW);
    gl::CheckErrors("front face");
}

void GLBackend::SetColourWrites(bool on)
{
    m_colourWrites = on;
    gl::SetColourWritesAllowed(on);
}

void GLBackend::ApplyDrawOverrides()
{
    gl::SetDeviceStencil(m_stencil);
    glPolygonMode(GL_FRONT_AND_BACK, m_wireframe ? GL_LINE : GL_FILL);
    gl::CheckErrors("draw state");
}

uint32_t GLBackend::BeginSamplesQuery()
{
    GLuint name = 0;
    glCreateQueries(GL_SAMPLES_PASSED, 1, &name);
    glBeginQuery(GL_SAMPLES_PASSED, name);
    gl::CheckErrors("samples query begin");
    return name;
}

void GLBackend::EndSamplesQuery()
{
    glEndQuery(GL_SAMPLES_PASSED);
    gl::CheckErrors("samples query end");
}

uint32_t GLBackend::ReadSamplesQuery(uint32_t name)
{
    GLuint samples = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &samples);  // waits: a debug tool
    glDeleteQueries(1, &name);
    gl::CheckErrors("samples query result");
    return samples;
}
}  // namespace pm

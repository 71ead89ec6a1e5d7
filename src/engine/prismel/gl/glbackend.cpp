#include "engine/prismel/gl/glbackend.h"

#include <algorithm>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"

namespace pm
{
namespace
{
constexpr int32_t kMaxAttributes = 16;
// Vertices of the immediate draws' ring (1.5 MB): a frame of UI fits before it wraps.
constexpr size_t kImmediateRingVertices = size_t{1} << 16;

GLenum PrimitiveMode(int32_t primitiveCode)
{
    switch (primitiveCode)
    {
        case kPrimitivePointList:
            return GL_POINTS;
        case kPrimitiveLineList:
            return GL_LINES;
        case kPrimitiveLineStrip:
            return GL_LINE_STRIP;
        default:
            return GL_TRIANGLES;
    }
}

// Sets the attribute format of one vertex element (relative offset in the vertex).
void SetAttributeFormat(GLuint array, GLuint location, const VertexElement& element, GLuint offset)
{
    switch (element.dataType)
    {
        case 1:
            glVertexArrayAttribFormat(array, location, 1, GL_FLOAT, GL_FALSE, offset);
            break;
        case 2:
            if (element.kind == kElementBlendIndices)
            {
                glVertexArrayAttribFormat(array, location, 4, GL_UNSIGNED_BYTE, GL_FALSE, offset);
            }
            else
            {
                // 0xAARRGGBB in memory order B, G, R, A: read as (r, g, b, a). Packed blend
                // weights (Math::PackWeights255) are such a colour: weight k in component k.
                glVertexArrayAttribFormat(array, location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                                          offset);
            }
            break;
        case 3:
            glVertexArrayAttribFormat(array, location, 2, GL_FLOAT, GL_FALSE, offset);
            break;
        case 4:
            glVertexArrayAttribFormat(array, location, 3, GL_FLOAT, GL_FALSE, offset);
            break;
        case 5:
            glVertexArrayAttribFormat(array, location, 4, GL_FLOAT, GL_FALSE, offset);
            break;
        case 16:
            glVertexArrayAttribIFormat(array, location, 2, GL_UNSIGNED_INT, offset);
            break;
        default:  // 0, 13 to 15: one 32-bit value
            glVertexArrayAttribIFormat(array, location, 1, GL_UNSIGNED_INT, offset);
            break;
    }
    glVertexArrayAttribBinding(array, location, 0);
    glEnableVertexArrayAttrib(array, location);
}
}  // namespace

std::unique_ptr<GLBackend> GLBackend::Start(std::string& renderer, std::string& error)
{
    if (!gl::StartContext(renderer, error))
    {
        return nullptr;
    }
    std::unique_ptr<GLBackend> backend(new GLBackend());
    // Projections map depth to 0 .. 1.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // The world is left-handed: a face is turned to the camera when (p1 - p0) x (p2 - p0)
    // points at it (the side the ray picker hits), and such a face runs clockwise on the frame.
    glFrontFace(GL_CW);
    glCreateBuffers(1, &backend->m_transformBlock);
    glNamedBufferData(backend->m_transformBlock, gl::kTransformBlockSize, nullptr, GL_DYNAMIC_DRAW);

    glCreateVertexArrays(1, &backend->m_immediateArray);
    const GLuint array = backend->m_immediateArray;
    SetAttributeFormat(array, gl::kAttribPosition, {kElementPosition, kDataFloat3, 0},
                       offsetof(ImmediateVertex, x));
    SetAttributeFormat(array, gl::kAttribColour, {kElementDiffuse, kDataBytes4, 0},
                       offsetof(ImmediateVertex, colour));
    SetAttributeFormat(array, gl::kAttribTexCoord0, {kElementTexCoord0, kDataFloat2, 0},
                       offsetof(ImmediateVertex, u));
    glCreateBuffers(1, &backend->m_immediateBuffer);
    backend->m_immediateCapacity = kImmediateRingVertices;
    glNamedBufferData(backend->m_immediateBuffer,
                      static_cast<GLsizeiptr>(kImmediateRingVertices * sizeof(ImmediateVertex)),
                      nullptr, GL_STREAM_DRAW);
    glVertexArrayVertexBuffer(array, 0, backend->m_immediateBuffer, 0, sizeof(ImmediateVertex));
    glCreateVertexArrays(1, &backend->m_setArray);
    // What a vertex without blend elements reads: bone 0 with all its weight.
    glVertexAttrib4f(
        static_cast<GLuint>(GetAttributeLocation({kElementBlendIndices, kDataBytes4, 0})), 0.0f,
        0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(
        static_cast<GLuint>(GetAttributeLocation({kElementBlendWeights, kDataBytes4, 0})), 1.0f,
        0.0f, 0.0f, 0.0f);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    backend->m_maxTextureSize = maxTextureSize;
    gl::CheckErrors("GL device start");
    return backend;
}

GLBackend::~GLBackend()
{
    gl::ReleasePrograms(true);
    FreeFrame();
    glDeleteBuffers(1, &m_transformBlock);
    glDeleteBuffers(1, &m_immediateBuffer);
    glDeleteVertexArrays(1, &m_immediateArray);
    glDeleteVertexArrays(1, &m_setArray);
    gl::CheckErrors("GL device stop");
    gl::StopContext();
}

void GLBackend::FreeFrame()
{
    // Framebuffers of other targets may attach the frame's depth-stencil.
    for (const TargetFramebuffer& target : m_targetFramebuffers)
    {
        glDeleteFramebuffers(1, &target.framebuffer);
    }
    m_targetFramebuffers.clear();
    m_boundFramebuffer = 0;
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_colour);
    glDeleteRenderbuffers(1, &m_depthStencil);
    m_framebuffer = m_colour = m_depthStencil = 0;
    m_width = m_height = 0;
}

bool GLBackend::SetFrameSize(int32_t width, int32_t height)
{
    FreeFrame();
    glCreateRenderbuffers(1, &m_colour);
    glNamedRenderbufferStorage(m_colour, GL_RGBA8, width, height);
    glCreateRenderbuffers(1, &m_depthStencil);
    glNamedRenderbufferStorage(m_depthStencil, GL_DEPTH24_STENCIL8, width, height);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferRenderbuffer(m_framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glNamedFramebufferRenderbuffer(m_framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   m_depthStencil);
    const GLenum status = glCheckNamedFramebufferStatus(m_framebuffer, GL_FRAMEBUFFER);
    const bool errors = !gl::CheckErrors("frame set-up");
    if (status != GL_FRAMEBUFFER_COMPLETE || errors)
    {
        dbTracef("PRISMEL -- frame of %d x %d refused (status 0x%04x)", width, height,
                 static_cast<uint32_t>(status));
        FreeFrame();
        return false;
    }
    m_width = width;
    m_height = height;
    m_targetHeight = height;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, width, height);
    gl::ForgetBindings();
    return true;
}

void GLBackend::BeginFrame()
{
    // GL work between frames may have bound anything.
    gl::ForgetBindings();
    gl::DeleteReleasedNames();
    glBindFramebuffer(GL_FRAMEBUFFER, m_boundFramebuffer != 0 ? m_boundFramebuffer : m_framebuffer);
    ApplyDrawOverrides();
    gl::CheckErrors("frame start");
}

void GLBackend::Clear(uint32_t what, uint32_t colour, float depth, uint32_t stencil)
{
    if (m_boundFramebuffer != 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    }
    ClearBound(what, colour, depth, stencil);
    if (m_boundFramebuffer != 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_boundFramebuffer);
    }
}

void GLBackend::ClearBound(uint32_t what, uint32_t colour, float depth, uint32_t stencil)
{
    GLbitfield mask = 0;
    // A technique's state may have masked writes; a clear reaches the whole frame (and leaves
    // the draw state as the next bind must set it again).
    gl::ForgetBindings();
    glDisable(GL_SCISSOR_TEST);
    if ((what & kClearColour) != 0)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(colour & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((what & kClearDepth) != 0)
    {
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((what & kClearStencil) != 0)
    {
        glStencilMask(0xFFu);
        glClearStencil(static_cast<GLint>(stencil & 0xFFu));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
    {
        glClear(mask);
    }
    ApplyDrawOverrides();
    gl::CheckErrors("clear");
}

void GLBackend::EndFrame()
{
    glFlush();
    gl::CheckErrors("frame end");
}

void GLBackend::SetTransform(const int32_t viewport[4], const float worldViewProjection[16],
                             const float world[16])
{
    // The viewport's y counts from the top; GL's from the bottom.
    const int32_t glViewportBox[4] = {viewport[0], m_targetHeight - viewport[1] - viewport[3],
                                      viewport[2], viewport[3]};
    // Set as the draw before left them: viewport and binding are not set again.
    const uint32_t epoch = gl::GetBindingEpoch();
    const bool bound = m_transformEpoch == epoch;
    if (!bound || std::memcmp(glViewportBox, m_viewport, sizeof(m_viewport)) != 0)
    {
        glViewport(glViewportBox[0], glViewportBox[1], glViewportBox[2], glViewportBox[3]);
        std::memcpy(m_viewport, glViewportBox, sizeof(m_viewport));
    }
    // Rows of the row-vector matrices become GLSL columns: `m * v` transforms v as v * M.
    float block[32];
    std::memcpy(block, worldViewProjection, sizeof(float) * 16);
    std::memcpy(block + 16, world, sizeof(float) * 16);
    // Unchanged between draws (the usual case): no upload, so no wait for the draws before. The
    // bytes are compared: bytes that differ for equal values (0 and -0) only cost an upload.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (!m_transformKnown || std::memcmp(block, m_transform, sizeof(block)) != 0)
    {
        glNamedBufferSubData(m_transformBlock, 0, sizeof(block), block);
        std::memcpy(m_transform, block, sizeof(block));
        m_transformKnown = true;
    }
    if (!bound)
    {
        glBindBufferBase(GL_UNIFORM_BUFFER, gl::kTransformBinding, m_transformBlock);
        m_transformEpoch = epoch;
    }
    gl::CheckErrors("transform");
}

bool GLBackend::DrawImmediate(const Shader& shader, Dictionary::Key technique,
                              const RunTimeStruct::Buffer* material,
                              const RunTimeStruct::Buffer* instance, int32_t primitiveCode,
                              const ImmediateVertex* vertices, int32_t count)
{
    if (!gl::BindTechnique(shader, technique, material, instance))
    {
        gl::CheckErrors("technique");
        return false;
    }
    // The vertices go into the ring at the next free place; a fresh store (so that no draw
    // still reading the old one is waited for) only when they do not fit before its end.
    const size_t needed = static_cast<size_t>(count);
    if (m_immediateNext + needed > m_immediateCapacity)
    {
        m_immediateCapacity = std::max(m_immediateCapacity, needed);
        glNamedBufferData(m_immediateBuffer,
                          static_cast<GLsizeiptr>(m_immediateCapacity * sizeof(ImmediateVertex)),
                          nullptr, GL_STREAM_DRAW);
        m_immediateNext = 0;
    }
    glNamedBufferSubData(m_immediateBuffer,
                         static_cast<GLintptr>(m_immediateNext * sizeof(ImmediateVertex)),
                         static_cast<GLsizeiptr>(needed * sizeof(ImmediateVertex)), vertices);
    // Bound from here on: binding it again before the next immediate draw costs nothing.
    glBindVertexArray(m_immediateArray);
    glDrawArrays(PrimitiveMode(primitiveCode), static_cast<GLint>(m_immediateNext), count);
    m_immediateNext += needed;
    return gl::CheckErrors("immediate draw");
}

bool GLBackend::DrawSet(const DrawItem& item)
{
    const VertexBuffer& vertices = *item.vertices;
    const IndexBuffer* indices = item.indices;
    const int32_t primitiveCode = item.primitiveCode;
    const int32_t first = item.first;
    const int32_t count = item.count;
    const GLuint vertexName = vertices.GetGLName();
    const GLuint indexName = indices != nullptr ? indices->GetGLName() : 0;
    if (vertexName == 0 || (indices != nullptr && indexName == 0))
    {
        return false;
    }
    if (!gl::BindTechnique(*item.shader, item.technique, item.materialBlock, item.instanceBlock))
    {
        gl::CheckErrors("technique");
        return false;
    }
    gl::BindObjectBlocks(item.paletteBlock, item.lightingBlock);
    const GLuint array = m_setArray;
    for (GLuint location = 0; location < static_cast<GLuint>(kMaxAttributes); ++location)
    {
        glDisableVertexArrayAttrib(array, location);
    }
    const std::vector<VertexElement>& elements = vertices.GetElements();
    for (const VertexElement& element : elements)
    {
        const int32_t location = GetAttributeLocation(element);
        if (location >= 0 && location < kMaxAttributes)
        {
            SetAttributeFormat(
                array, static_cast<GLuint>(location), element,
                static_cast<GLuint>(vertices.GetElementOffset(element.kind, element.index)));
        }
    }
    glVertexArrayVertexBuffer(array, 0, vertexName, 0, vertices.GetStride());
    glVertexArrayElementBuffer(array, indexName);
    glBindVertexArray(array);
    if (indices != nullptr)
    {
        // GL takes the offset into the bound index buffer as a pointer.
        glDrawElements(
            PrimitiveMode(primitiveCode), count, GL_UNSIGNED_SHORT,
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint16_t)));
    }
    else
    {
        glDrawArrays(PrimitiveMode(primitiveCode), first, count);
    }
    glBindVertexArray(0);
    return gl::CheckErrors("vertex set draw");
}

bool GLBackend::ReadFrame(int32_t& width, int32_t& height, std::vector<uint32_t>& pixels)
{
    if (m_framebuffer == 0)
    {
        return false;
    }
    width = m_width;
    height = m_height;
    pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glNamedFramebufferReadBuffer(m_framebuffer, GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return gl::CheckErrors("frame read-back");
}

uint32_t GLBackend::CreateQuery()
{
    GLuint name = 0;
    glCreateQueries(GL_ANY_SAMPLES_PASSED, 1, &name);
    gl::CheckErrors("query creation");
    return name;
}

void GLBackend::BeginQuery(uint32_t name)
{
    glBeginQuery(GL_ANY_SAMPLES_PASSED, name);
    gl::CheckErrors("query begin");
}

void GLBackend::EndQuery()
{
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    gl::CheckErrors("query end");
}

bool GLBackend::GetQueryResult(uint32_t name, bool& anySamplesPassed)
{
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == GL_FALSE)
    {
        gl::CheckErrors("query availability");
        return false;
    }
    GLuint passed = GL_FALSE;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &passed);
    anySamplesPassed = passed != GL_FALSE;
    return gl::CheckErrors("query result");
}

void GLBackend::DeleteQuery(uint32_t name)
{
    glDeleteQueries(1, &name);
    gl::CheckErrors("query deletion");
}
}  // namespace pm

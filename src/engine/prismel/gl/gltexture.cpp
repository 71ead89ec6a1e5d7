// The GL side of device textures: the GL texture made from a texture's CPU copy on the context's
// thread, its re-upload after the copy changed, region copies between GL textures and the
// deletion of names whose texture was dropped on another thread.

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/texelcodec.h"
#include "engine/prismel/texture.h"

namespace pm
{
namespace
{
struct GLTexelFormat
{
    GLenum internalFormat = 0;
    GLenum format = 0;  // 0: compressed
    GLenum type = 0;
};

GLTexelFormat GLFormatOf(Texture::TexelType type)
{
    switch (type)
    {
        case Texture::kTexelColour32:
        case Texture::kTexelColour32Alpha:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Texture::kTexelGrey8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case Texture::kTexelFloat32:
            return {GL_R32F, GL_RED, GL_FLOAT};
        case Texture::kTexelVector4f:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case Texture::kTexelDXT1:
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
        case Texture::kTexelDXT3:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
        case Texture::kTexelDXT5:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
        default:
            return {};
    }
}

GLenum GLTargetOf(const Texture::Format& format)
{
    switch (format.dimension)
    {
        case Texture::kDimensionCube:
            return GL_TEXTURE_CUBE_MAP;
        case Texture::kDimension1D:
            return GL_TEXTURE_1D;
        case Texture::kDimensionVolume:
            return GL_TEXTURE_3D;
        default:
            return GL_TEXTURE_2D;
    }
}

// Reports and clears what GL has flagged; true when nothing was.
bool CheckGL(const char* what, const std::string& name)
{
    bool clean = true;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        dbTracef("PRISMEL -- GL error 0x%04x in %s of texture [%s]", static_cast<unsigned>(error),
                 what, name.c_str());
        clean = false;
    }
    return clean;
}

// The pixel unpack state an upload sets aside: its buffer binding and the store parameters.
constexpr GLenum kUnpackParameters[] = {GL_UNPACK_ALIGNMENT,    GL_UNPACK_ROW_LENGTH,
                                        GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_PIXELS,
                                        GL_UNPACK_SKIP_ROWS,    GL_UNPACK_SKIP_IMAGES};
struct UnpackState
{
    GLint buffer = 0;
    GLint values[std::size(kUnpackParameters)] = {};
};

UnpackState SetTightUnpack()
{
    UnpackState state;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &state.buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (size_t i = 0; i < std::size(kUnpackParameters); ++i)
    {
        glGetIntegerv(kUnpackParameters[i], &state.values[i]);
        glPixelStorei(kUnpackParameters[i], kUnpackParameters[i] == GL_UNPACK_ALIGNMENT ? 1 : 0);
    }
    return state;
}

void RestoreUnpack(const UnpackState& state)
{
    for (size_t i = 0; i < std::size(kUnpackParameters); ++i)
    {
        glPixelStorei(kUnpackParameters[i], state.values[i]);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(state.buffer));
}

// Names of textures dropped while their context was not current, by context (guarded).
std::mutex g_pendingMutex;
std::vector<std::pair<EGLContext, GLuint>> g_pendingDeletes;

void DeletePendingNames(EGLContext current)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    auto keep = g_pendingDeletes.begin();
    for (auto& entry : g_pendingDeletes)
    {
        if (entry.first == current)
        {
            glDeleteTextures(1, &entry.second);
            gl::ForgetBindings();  // the name leaves the units it was bound to
        }
        else
        {
            *keep++ = entry;
        }
    }
    g_pendingDeletes.erase(keep, g_pendingDeletes.end());
}
}  // namespace

uint32_t Texture::GetGLName()
{
    const EGLContext context = gl::GetCurrentContext();
    if (context == EGL_NO_CONTEXT)
    {
        return 0;
    }
    DeletePendingNames(context);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_glName != 0 && m_glContext != context)
    {
        // Made by another context (a device started anew): the old name is that context's.
        std::lock_guard<std::mutex> pending(g_pendingMutex);
        g_pendingDeletes.emplace_back(m_glContext, m_glName);
        m_glName = 0;
    }
    if ((m_glName == 0 || m_glGeneration != m_generation) && !m_lockedForWrite)
    {
        if (!UploadToGL())
        {
            return 0;
        }
        m_glContext = context;
    }
    return m_glName;
}

bool Texture::UploadToGL()
{
    const GLTexelFormat texelFormat = GLFormatOf(m_format.texelType);
    const GLenum target = GLTargetOf(m_format);
    CheckGL("an earlier call before the upload", GetName());
    const bool fresh = m_glName == 0;
    if (fresh)
    {
        GLuint name = 0;
        glCreateTextures(target, 1, &name);
        const GLsizei levels = m_layout.mipLevels;
        const GLsizei width = GetLevelWidth(0);
        const GLsizei height = GetLevelHeight(0);
        switch (target)
        {
            case GL_TEXTURE_1D:
                glTextureStorage1D(name, levels, texelFormat.internalFormat, width);
                break;
            case GL_TEXTURE_3D:
                glTextureStorage3D(name, levels, texelFormat.internalFormat, width, height,
                                   GetLevelDepth(0));
                break;
            default:
                glTextureStorage2D(name, levels, texelFormat.internalFormat, width, height);
                break;
        }
        glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
        glTextureParameteri(name, GL_TEXTURE_MIN_FILTER,
                            levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (!CheckGL("making the GL texture", GetName()))
        {
            glDeleteTextures(1, &name);
            return false;
        }
        m_glName = name;
    }
    // The levels are tightly packed rows in client memory, whatever unpack state is set.
    const UnpackState unpack = SetTightUnpack();
    for (int32_t face = 0; face < GetFaceCount(); ++face)
    {
        for (int32_t index = 0; index < m_layout.mipLevels; ++index)
        {
            const Level& level = *FindLevel(face, index);
            const GLsizei size = static_cast<GLsizei>(level.bytes.size());
            const void* bytes = level.bytes.data();
            if (target == GL_TEXTURE_1D)
            {
                glTextureSubImage1D(m_glName, index, 0, level.width, texelFormat.format,
                                    texelFormat.type, bytes);
            }
            else if (target == GL_TEXTURE_2D && texelFormat.format != 0)
            {
                glTextureSubImage2D(m_glName, index, 0, 0, level.width, level.height,
                                    texelFormat.format, texelFormat.type, bytes);
            }
            else if (target == GL_TEXTURE_2D)
            {
                glCompressedTextureSubImage2D(m_glName, index, 0, 0, level.width, level.height,
                                              texelFormat.internalFormat, size, bytes);
            }
            else if (texelFormat.format != 0)
            {
                // Volumes, and cube faces as the layers of the cube.
                const GLint z = target == GL_TEXTURE_CUBE_MAP ? face : 0;
                glTextureSubImage3D(m_glName, index, 0, 0, z, level.width, level.height,
                                    level.depth, texelFormat.format, texelFormat.type, bytes);
            }
            else
            {
                glCompressedTextureSubImage3D(m_glName, index, 0, 0, face, level.width,
                                              level.height, 1, texelFormat.internalFormat, size,
                                              bytes);
            }
        }
    }
    RestoreUnpack(unpack);
    if (!CheckGL("uploading", GetName()))
    {
        if (fresh)
        {
            glDeleteTextures(1, &m_glName);
            m_glName = 0;
        }
        return false;
    }
    m_glGeneration = m_generation;
    return true;
}

bool Texture::CopyRegionOnGL(const Texture& source, const Region& sourceRegion,
                             const Region& destRegion)
{
    const EGLContext context = gl::GetCurrentContext();
    if (context == EGL_NO_CONTEXT || source.m_glName == 0 || m_glName == 0 ||
        source.m_glGeneration != source.m_generation || source.m_glContext != context ||
        m_glContext != context)
    {
        return false;
    }
    const GLenum sourceTarget = GLTargetOf(source.m_format);
    const GLenum destTarget = GLTargetOf(m_format);
    const auto layerOf = [](GLenum target, const Region& region)
    { return target == GL_TEXTURE_CUBE_MAP ? region.face : region.z; };
    const auto edge = [](int32_t start, int32_t size, int32_t side)
    { return size == 0 ? side - start : size; };
    const GLsizei width = edge(destRegion.x, destRegion.width, GetLevelWidth(destRegion.mipLevel));
    const GLsizei height =
        edge(destRegion.y, destRegion.height, GetLevelHeight(destRegion.mipLevel));
    const GLsizei depth = edge(destRegion.z, destRegion.depth, GetLevelDepth(destRegion.mipLevel));
    CheckGL("an earlier call before the copy", GetName());
    glCopyImageSubData(source.m_glName, sourceTarget, sourceRegion.mipLevel, sourceRegion.x,
                       sourceRegion.y, layerOf(sourceTarget, sourceRegion), m_glName, destTarget,
                       destRegion.mipLevel, destRegion.x, destRegion.y,
                       layerOf(destTarget, destRegion), width, height, depth);
    return CheckGL("copying a region", GetName());
}

void Texture::ReleaseGLName()
{
    if (m_glName == 0)
    {
        return;
    }
    if (gl::GetCurrentContext() == m_glContext)
    {
        glDeleteTextures(1, &m_glName);
        gl::ForgetBindings();  // the name leaves the units it was bound to
    }
    else
    {
        std::lock_guard<std::mutex> lock(g_pendingMutex);
        g_pendingDeletes.emplace_back(m_glContext, m_glName);
    }
    m_glName = 0;
}

void Texture::AdoptGLName(uint32_t name)
{
    ReleaseGLName();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_glName = name;
    m_glGeneration = m_generation;
    m_glContext = gl::GetCurrentContext();
}
}  // namespace pm

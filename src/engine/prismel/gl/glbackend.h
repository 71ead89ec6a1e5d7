#pragma once

// The GL back end of the render device: the context (glcontext.h), the frame it draws into (a
// framebuffer object with an RGBA8 colour and a depth 24 / stencil 8 buffer at the mode's
// size), the transform block, and the draws. Everything runs on the context thread; the device
// checks that before calling.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/devicetypes.h"
#include "engine/prismel/rendersurface.h"
#include "engine/util/dictionary.h"

namespace RunTimeStruct
{
class Buffer;
}

namespace pm
{
class Shader;
class Texture;
class VertexBuffer;
class IndexBuffer;
struct DrawItem;

class GLBackend
{
public:
    // Makes the context current on the calling thread; null with EGL's error when it cannot.
    static std::unique_ptr<GLBackend> Start(std::string& renderer, std::string& error);
    // Drops the GL programs, the frame and the context.
    ~GLBackend();
    GLBackend(const GLBackend&) = delete;
    GLBackend& operator=(const GLBackend&) = delete;

    // Makes the frame at that size (and frees the old one); false when GL refuses it.
    bool SetFrameSize(int32_t width, int32_t height);
    int32_t GetFrameWidth() const { return m_width; }
    int32_t GetFrameHeight() const { return m_height; }
    // The frame's colour and depth-stencil renderbuffers.
    uint32_t GetFrameColourName() const { return m_colour; }
    uint32_t GetFrameDepthStencilName() const { return m_depthStencil; }

    // Starts drawing a frame: the bound targets (the frame unless others are bound) bound
    // again, released names deleted.
    void BeginFrame();
    // Clears the whole frame, whatever targets are bound.
    void Clear(uint32_t what, uint32_t colour, float depth, uint32_t stencil);
    // Ends a frame (flushes the commands).
    void EndFrame();

    // The viewport (x, y from the top left of the frame, width, height) and the transform
    // block for the next draws: row-major matrices for row vectors.
    void SetTransform(const int32_t viewport[4], const float worldViewProjection[16],
                      const float world[16]);

    // Draws the vertices with the technique of the shader and its parameter blocks (textures
    // included). False when the technique cannot be bound. The vertices are streamed into a
    // ring at increasing places (the draw's first vertex is its place there); its vertex array
    // stays bound after the draw.
    bool DrawImmediate(const Shader& shader, Dictionary::Key technique,
                       const RunTimeStruct::Buffer* material, const RunTimeStruct::Buffer* instance,
                       int32_t primitiveCode, const ImmediateVertex* vertices, int32_t count);
    // Draws a vertex set (indexed when indices are given) with the shader's technique and the
    // draw item's blocks.
    bool DrawSet(const DrawItem& item);

    // The frame as 0xAARRGGBB pixels, the first row at the bottom.
    bool ReadFrame(int32_t& width, int32_t& height, std::vector<uint32_t>& pixels);

    // GL_MAX_TEXTURE_SIZE of the context.
    int32_t GetMaxTextureSize() const { return m_maxTextureSize; }

    // GL_ANY_SAMPLES_PASSED query objects: made, begun and ended; the result only when GL has
    // it (never waited for). Deleting a name is for the context it was made under.
    uint32_t CreateQuery();
    void BeginQuery(uint32_t name);
    void EndQuery();
    bool GetQueryResult(uint32_t name, bool& anySamplesPassed);
    void DeleteQuery(uint32_t name);

    // Off-screen drawing (gltargets.cpp)
    // A renderbuffer (colour or depth-stencil format code) or a texture drawn into (depth
    // formats with compare mode "less or equal" and linear filtering, colour formats linear
    // and clamped); 0 when GL refuses it.
    uint32_t MakeRenderbuffer(int32_t format, int32_t width, int32_t height);
    uint32_t MakeRenderTexture(int32_t format, int32_t width, int32_t height, int32_t levels);
    // The texture of a render texture samples the GL texture `name`.
    static void AdoptTexture(Texture& texture, uint32_t name);
    // Binds the framebuffer of the colour attachments and depth (null: the frame); one
    // framebuffer per combination, kept. False when GL refuses the combination.
    bool BindTargets(const RenderSurface* const* colour, int32_t count, const RenderSurface* depth);
    // Drops the framebuffers that attach the name (a surface that goes).
    void ForgetAttachment(bool texture, uint32_t name);
    void ClearBound(uint32_t what, uint32_t colour, float depth, uint32_t stencil);
    // Copies a colour surface (or the frame) into the texture, `linear` filtering a copy of
    // another size.
    bool Blit(const RenderSurface& from, const RenderSurface& to, bool linear = false);
    bool ReadTexture(uint32_t name, int32_t width, int32_t height, std::vector<uint32_t>& pixels);
    void SetStencil(const StencilState& state);
    void SetWireframe(bool on);
    // Counter-clockwise front faces while on (mirrored drawing), clockwise otherwise.
    void SetFrontFaceFlipped(bool on);
    void SetColourWrites(bool on);
    // GL_SAMPLES_PASSED queries of the statistics blocks: begun before a draw, ended after it,
    // their results read (waiting) when the block ends.
    uint32_t BeginSamplesQuery();
    void EndSamplesQuery();
    uint32_t ReadSamplesQuery(uint32_t name);

private:
    GLBackend() = default;
    void FreeFrame();
    // The stencil, polygon and colour state the device set, again after a clear or a frame's
    // start.
    void ApplyDrawOverrides();
    struct TargetFramebuffer
    {
        std::vector<uint64_t> attachments;  // (texture flag << 32 | name): colour..., depth
        uint32_t framebuffer = 0;
    };
    std::vector<TargetFramebuffer> m_targetFramebuffers;
    uint32_t m_boundFramebuffer = 0;  // 0: the frame
    int32_t m_targetHeight = 0;       // of what is drawn into (the viewport's flip)
    StencilState m_stencil;
    bool m_wireframe = false;
    bool m_colourWrites = true;

    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_framebuffer = 0;
    uint32_t m_colour = 0;
    uint32_t m_depthStencil = 0;
    uint32_t m_transformBlock = 0;
    float m_transform[32] = {};  // what the block holds
    bool m_transformKnown = false;
    uint32_t m_transformEpoch = 0;   // binding epoch of the viewport and block binding below
    int32_t m_viewport[4] = {};      // as GL has it
    uint32_t m_immediateArray = 0;   // vertex array of the immediate vertex
    uint32_t m_immediateBuffer = 0;  // the ring the immediate vertices are streamed through
    size_t m_immediateCapacity = 0;  // vertices
    size_t m_immediateNext = 0;      // first free vertex of the ring
    uint32_t m_setArray = 0;         // vertex array set up per vertex set
    int32_t m_maxTextureSize = 0;
};
}  // namespace pm

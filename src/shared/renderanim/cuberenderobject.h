#pragma once

// The cube map rendering object: a unit cube (corners at -1 and +1 on each axis, opaque white)
// as a vertex set of 8 positions and colours and 36 indices (two triangles a face), drawn with
// the shader "rendersimple_notex" and an empty parameter block. The render-animation module
// makes it at start-up and destroys it at shutdown. Main thread.

#include <cstdint>
#include <memory>

#include "engine/util/runtimestruct.h"

namespace pm
{
class Device;
class IndexBuffer;
class Shader;
class VertexBuffer;
}  // namespace pm

namespace ra
{
class CubeRenderObject
{
public:
    static constexpr int32_t kVertexCount = 8;
    static constexpr int32_t kIndexCount = 36;

    CubeRenderObject();
    ~CubeRenderObject();
    CubeRenderObject(const CubeRenderObject&) = delete;
    CubeRenderObject& operator=(const CubeRenderObject&) = delete;

    // Makes the vertex and index sets on the device and finds the shader. False, with a trace
    // naming the failing step, when one cannot be made, locked or found; what was made stays.
    bool Setup(pm::Device& device);

    const pm::VertexBuffer* GetVertexBuffer() const { return m_vertices.get(); }
    const pm::IndexBuffer* GetIndexBuffer() const { return m_indices.get(); }
    const pm::Shader* GetShader() const { return m_shader; }
    const RunTimeStruct::Buffer& GetParameterBlock() const { return m_parameters; }

private:
    bool SetupVertices(pm::Device& device);
    bool SetupIndices(pm::Device& device);

    std::unique_ptr<pm::VertexBuffer> m_vertices;
    std::unique_ptr<pm::IndexBuffer> m_indices;
    const pm::Shader* m_shader = nullptr;  // the device's
    RunTimeStruct::Buffer m_parameters;    // not set up
};
}  // namespace ra

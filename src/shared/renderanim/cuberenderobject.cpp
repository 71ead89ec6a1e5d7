/*
 * Builds the GPU data of a cube: eight shared corners with a position and a colour each, and an
 * index list that joins them into triangles. Setup fills the vertex buffer, then the index buffer,
 * then looks up the shader, and stops at the first failure. Corner numbers link the two buffers,
 * since the bits of a corner's number give its coordinates and the index list refers to corners by
 * that number.
 */
#include "shared/renderanim/cuberenderobject.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"

namespace ra
{
namespace
{
constexpr const char* kObjectName = "Cube map rendering object";
constexpr const char* kShaderName = "rendersimple_notex";

// Corner i has x = bit 0, y = bit 1, z = bit 2 (0: -1, 1: +1).
constexpr float CornerCoordinate(int32_t corner, int32_t axis)
{
    // Corner 5 is binary 101, so x is +1, y is -1 and z is +1.
    return ((corner >> axis) & 1) != 0 ? 1.0f : -1.0f;
}

// Two triangles a face, each face wound counter-clockwise seen from outside the cube.
constexpr std::array<uint16_t, CubeRenderObject::kIndexCount> kIndices = {
    0, 4, 6, 0, 6, 2,  // -x
    1, 3, 7, 1, 7, 5,  // +x
    0, 1, 5, 0, 5, 4,  // -y
    2, 6, 7, 2, 7, 3,  // +y
    0, 2, 3, 0, 3, 1,  // -z
    4, 5, 7, 4, 7, 6,  // +z
};
}  // namespace

// Constructor and destructor are defined here because the unique_ptr members need the complete
// buffer types, which the header only forward-declares.
CubeRenderObject::CubeRenderObject() = default;
CubeRenderObject::~CubeRenderObject() = default;

bool CubeRenderObject::Setup(pm::Device& device)
{
    if (!SetupVertices(device) || !SetupIndices(device))
    {
        return false;
    }
    m_shader = device.GetShader(kShaderName);
    if (m_shader == nullptr)
    {
        dbTracef("RMU:Cube -- Unable to setup shader");
        return false;
    }
    return true;
}

bool CubeRenderObject::SetupVertices(pm::Device& device)
{
    const std::vector<pm::VertexElement> elements = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementDiffuse, pm::kDataBytes4, 0},
    };
    m_vertices = device.CreateVertexBuffer(elements, kVertexCount);
    if (m_vertices == nullptr)
    {
        dbTracef("RMU:Cube -- Could not create vertex buffer.");
        return false;
    }
    m_vertices->SetName(kObjectName);

    pm::Texture::LockResult lock;
    // Position and colour are locked and filled one after the other, and each lock is released
    // before the next is taken.
    if (!m_vertices->Lock(pm::kElementPosition, 0, lock))
    {
        dbTracef("RMU:Cube -- Could not lock vertex buffer position component.");
        return false;
    }
    for (int32_t corner = 0; corner < kVertexCount; ++corner)
    {
        const float position[3] = {CornerCoordinate(corner, 0), CornerCoordinate(corner, 1),
                                   CornerCoordinate(corner, 2)};
        // Steps by the pitch the lock reports, not by the 12 bytes of a position, so padding
        // between vertices does no harm.
        std::memcpy(lock.data + corner * lock.rowPitch, position, sizeof(position));
    }
    m_vertices->Unlock();

    if (!m_vertices->Lock(pm::kElementDiffuse, 0, lock))
    {
        dbTracef("RMU:Cube -- Could not lock vertex buffer diffuse component.");
        return false;
    }
    // All four bytes are equal, so the colour's channel order does not matter.
    const uint32_t white = 0xFFFFFFFFu;
    for (int32_t corner = 0; corner < kVertexCount; ++corner)
    {
        std::memcpy(lock.data + corner * lock.rowPitch, &white, sizeof(white));
    }
    m_vertices->Unlock();
    return true;
}

bool CubeRenderObject::SetupIndices(pm::Device& device)
{
    m_indices = device.CreateIndexBuffer(kIndexCount);
    if (m_indices == nullptr)
    {
        dbTracef("RMU:Cube -- Could not create index buffer.");
        return false;
    }
    m_indices->SetName(kObjectName);
    pm::Texture::LockResult lock;
    if (!m_indices->Lock(lock))
    {
        dbTracef("RMU:Cube -- Could not lock index buffer.");
        return false;
    }
    // Copies 36 indices of 16 bits, 72 bytes in one block, so the buffer's index format has to be
    // 16-bit too.
    std::memcpy(lock.data, kIndices.data(), sizeof(kIndices));
    m_indices->Unlock();
    return true;
}
}  // namespace ra

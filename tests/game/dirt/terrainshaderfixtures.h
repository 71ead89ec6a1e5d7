#pragma once

// What the water, overlay and shader tests share: the render device started for a test (null,
// or GL when asked and there), a chunk mesh made by hand (a square of two triangles in the
// terrain's vertex format) with the device's four terrain shaders, and reading a variable back
// from a buffer through its layout.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/chunkmesh.h"
#include "support/renderdevice.h"

namespace terrainshadertest
{
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }
    void TearDown() override { testsupport::StopTestDevice(); }

    static pm::Device& Device() { return *pm::Device::Instance(); }
};

// A square of side `size` at height `y`, centred on the origin, its normals straight up
// (packed as bytes (128, 255, 128, 255)), as two triangles (the terrain's shaders cull no
// faces).
inline std::unique_ptr<Dirt::TerrainChunkMesh> MakeSquareMesh(pm::Device& device, float size,
                                                              float y)
{
    auto mesh = std::make_unique<Dirt::TerrainChunkMesh>();
    mesh->vertexSet = device.CreateVertexBuffer(
        {{pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementNormal, pm::kDataBytes4, 0}}, 4);
    mesh->indexSet = device.CreateIndexBuffer(6);
    if (mesh->vertexSet == nullptr || mesh->indexSet == nullptr)
    {
        return nullptr;
    }
    pm::Texture::LockResult lock;
    if (!mesh->vertexSet->LockAll(lock))
    {
        return nullptr;
    }
    const float h = size * 0.5f;
    const float corners[4][3] = {{-h, y, -h}, {h, y, -h}, {-h, y, h}, {h, y, h}};
    const uint8_t up[4] = {128, 255, 128, 255};
    for (int32_t i = 0; i < 4; ++i)
    {
        std::memcpy(lock.data + i * lock.rowPitch, corners[i], sizeof(corners[i]));
        std::memcpy(lock.data + i * lock.rowPitch + 12, up, sizeof(up));
    }
    mesh->vertexSet->Unlock();
    if (!mesh->indexSet->Lock(lock))
    {
        return nullptr;
    }
    const uint16_t triangles[6] = {0, 2, 1, 1, 2, 3};
    std::memcpy(lock.data, triangles, sizeof(triangles));
    mesh->indexSet->Unlock();
    mesh->vertexCount = 4;
    mesh->indexCount = 6;
    Dirt::BuildDrawRange(*mesh);
    Dirt::BuildDrawJobs(device, *mesh);
    return mesh;
}

// The value of the buffer's member (`count` elements of T); a default T when it is missing.
template <class T>
T Read(const RunTimeStruct::Buffer& buffer, const char* name, const RunTimeStruct::TypeInfo* type,
       uint32_t element = 0, uint32_t count = 1)
{
    T value{};
    const void* at =
        buffer.GetVoidPtr(RunTimeStruct::Ref(Dictionary::Instance().GetKey(name), count, type));
    EXPECT_NE(at, nullptr) << name;
    if (at != nullptr)
    {
        std::memcpy(&value, static_cast<const uint8_t*>(at) + element * type->size, sizeof(T));
    }
    return value;
}

inline const RunTimeStruct::Buffer& VariablesOf(const Dirt::TerrainChunkMesh& mesh,
                                                Dirt::TerrainShaderKind kind)
{
    return *mesh.variableBuffers[static_cast<size_t>(kind)];
}
}  // namespace terrainshadertest

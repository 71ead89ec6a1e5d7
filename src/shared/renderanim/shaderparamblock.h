#pragma once

// Shader parameter blocks and their registry. A block is a run-time structure buffer of shader
// variable values tagged with a number that tells blocks apart: the registry's counter, raised
// atomically for each block (so blocks may be made on any thread), with kOwnsBufferBit set,
// which also marks that the block owns its buffer. The registry (one per process, made at
// module start-up and destroyed at shutdown) also keeps the set of live view draw lists
// (viewdrawlist.h); that set and the lists take no lock: main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/prismel/shader.h"
#include "engine/util/runtimestruct.h"

struct ViewDrawList;

struct ShaderParamBlock
{
    static constexpr uint32_t kOwnsBufferBit = 0x01000000u;

    uint32_t identifier = 0;
    RunTimeStruct::Buffer* buffer = nullptr;  // owned when the identifier has kOwnsBufferBit

    ShaderParamBlock() = default;
    ShaderParamBlock(const ShaderParamBlock&) = delete;
    ShaderParamBlock& operator=(const ShaderParamBlock&) = delete;
    // Frees the buffer when the block owns it.
    ~ShaderParamBlock();

    bool OwnsBuffer() const { return (identifier & kOwnsBufferBit) != 0; }
};

class ShaderParamRegistry
{
public:
    // Makes the process-wide registry (counter 0, no lists); the one that exists already when
    // called twice.
    static ShaderParamRegistry* Create();
    // Destroys it (lists still registered are forgotten, not freed).
    static void Destroy();
    // Null before Create and after Destroy.
    static ShaderParamRegistry* Instance();

    ShaderParamRegistry() = default;
    ShaderParamRegistry(const ShaderParamRegistry&) = delete;
    ShaderParamRegistry& operator=(const ShaderParamRegistry&) = delete;

    // The next block number (from 1).
    uint32_t NextIdentifier();
    int32_t GetCounter() const { return m_counter.load(); }

    // A new empty list, registered; the caller owns it and removes it before freeing it.
    std::unique_ptr<ViewDrawList> CreateViewDrawList();
    // The number of registrations removed: 1 for a registered list, 0 otherwise.
    size_t RemoveViewDrawList(const ViewDrawList* list);
    bool IsRegistered(const ViewDrawList* list) const;
    size_t GetViewDrawListCount() const { return m_drawLists.size(); }

private:
    std::atomic<int32_t> m_counter{0};
    std::vector<const ViewDrawList*> m_drawLists;  // sorted by address, no repeats
};

// A new block on the layout: its buffer set up and all zero, owned by the block. The caller
// owns the block.
std::unique_ptr<ShaderParamBlock> NewShaderParamBlock(ShaderParamRegistry& registry,
                                                      const RunTimeStruct::Layout& layout);
// A new block on the list's per-instance layout, set up by the list; appends to `refs` one
// reference per member of that layout, in member order.
std::unique_ptr<ShaderParamBlock> NewInstanceParamBlock(
    std::vector<RunTimeStruct::Ref>& refs, const pm::ShaderDatabase::VariableList& list,
    ShaderParamRegistry& registry);

/*
 * Makes shader parameter blocks with zeroed buffers, numbered from a shared counter, and keeps the
 * address-sorted set of view draw lists. The registry has to be created explicitly before Instance
 * returns it. The set holds plain pointers and does not keep a list alive, so a list must be
 * removed before its owner frees it.
 */
#include "shared/renderanim/shaderparamblock.h"

#include <algorithm>

#include "engine/platform/atomic.h"
#include "shared/renderanim/viewdrawlist.h"

namespace
{
// The registry of the module (main thread: made and destroyed by the module's start and stop).
std::unique_ptr<ShaderParamRegistry> g_registry;
}  // namespace

ShaderParamBlock::~ShaderParamBlock()
{
    if (OwnsBuffer())
    {
        delete buffer;
    }
}

ShaderParamRegistry* ShaderParamRegistry::Create()
{
    if (!g_registry)
    {
        g_registry = std::make_unique<ShaderParamRegistry>();
    }
    return g_registry.get();
}

void ShaderParamRegistry::Destroy()
{
    // The counter goes with the registry, so a later Create numbers blocks from 1 again.
    g_registry.reset();
}

ShaderParamRegistry* ShaderParamRegistry::Instance()
{
    return g_registry.get();
}

uint32_t ShaderParamRegistry::NextIdentifier()
{
    return static_cast<uint32_t>(Plat::AtomicIncrement(m_counter));
}

std::unique_ptr<ViewDrawList> ShaderParamRegistry::CreateViewDrawList()
{
    auto list = std::make_unique<ViewDrawList>();
    const auto at = std::lower_bound(m_drawLists.begin(), m_drawLists.end(), list.get());
    m_drawLists.insert(at, list.get());
    return list;
}

size_t ShaderParamRegistry::RemoveViewDrawList(const ViewDrawList* list)
{
    const auto at = std::lower_bound(m_drawLists.begin(), m_drawLists.end(), list);
    // lower_bound gives the first entry not below the wanted address, which may be a different
    // list, so it is compared before anything is erased.
    if (at == m_drawLists.end() || *at != list)
    {
        return 0;
    }
    m_drawLists.erase(at);
    return 1;
}

bool ShaderParamRegistry::IsRegistered(const ViewDrawList* list) const
{
    return std::binary_search(m_drawLists.begin(), m_drawLists.end(), list);
}

std::unique_ptr<ShaderParamBlock> NewShaderParamBlock(ShaderParamRegistry& registry,
                                                      const RunTimeStruct::Layout& layout)
{
    auto block = std::make_unique<ShaderParamBlock>();
    // The owning bit is set before the buffer is allocated, so if Setup throws, the block's
    // destructor still frees the buffer. The first block gets 0x01000001.
    block->identifier = registry.NextIdentifier() | ShaderParamBlock::kOwnsBufferBit;
    block->buffer = new RunTimeStruct::Buffer();
    block->buffer->Setup(layout);  // every byte zero
    return block;
}

std::unique_ptr<ShaderParamBlock> NewInstanceParamBlock(
    std::vector<RunTimeStruct::Ref>& refs, const pm::ShaderDatabase::VariableList& list,
    ShaderParamRegistry& registry)
{
    const RunTimeStruct::Layout& layout = list.GetLayout(pm::Shader::kPerInstance);
    std::unique_ptr<ShaderParamBlock> block = NewShaderParamBlock(registry, layout);
    list.SetupBuffer(pm::Shader::kPerInstance, *block->buffer);
    refs.reserve(refs.size() + layout.GetMemberCount());
    for (size_t i = 0; i < layout.GetMemberCount(); ++i)
    {
        // Earlier entries stay in place: if refs held 3 before the call, member 0 lands at index
        // 3.
        refs.emplace_back(layout, i);
    }
    return block;
}

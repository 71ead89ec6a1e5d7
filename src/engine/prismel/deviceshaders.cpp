// The device's shaders: those of the manifest in its shader folder.
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"

#include <algorithm>

namespace pm
{
// Finds the key for the name, then leaves the lookup to the key overload. A name the dictionary
// does not know gives null.
const Shader* Device::GetShader(std::string_view name)
{
    // The manifest interns every shader name: load it before looking the name up.
    Dictionary::Key key;
    if (!ShaderDatabase::Instance().LoadOnce(m_shaderFolder) ||
        !Dictionary::Instance().FindKey(name, key))
    {
        return nullptr;
    }
    return GetShader(key);
}

const Shader* Device::GetShader(Dictionary::Key name)
{
    ShaderDatabase& database = ShaderDatabase::Instance();
    if (!name.IsValid() || !database.LoadOnce(m_shaderFolder))
    {
        return nullptr;
    }
    return database.FindShader(name);
}

// Returns a 1-based id, with 0 for an empty element list. The first declaration stored gets 1, and
// asking for an equal one later gives 1 again.
uint32_t Device::GetVertexDeclaration(const std::vector<VertexElement>& elements,
                                      Dictionary::Key scriptKey)
{
    if (elements.empty())
    {
        return 0;
    }
    // Element order counts, and the four-iterator std::equal also compares lengths, so a mere
    // prefix does not match.
    auto same = [&](const VertexDeclaration& declaration)
    {
        return declaration.scriptKey == scriptKey &&
               std::equal(
                   declaration.elements.begin(), declaration.elements.end(), elements.begin(),
                   elements.end(),
                   [](const VertexElement& a, const VertexElement& b)
                   { return a.kind == b.kind && a.dataType == b.dataType && a.index == b.index; });
    };
    // Held over both search and append, so two threads cannot add the same declaration twice.
    std::lock_guard<std::mutex> lock(m_declarationMutex);
    const auto found = std::find_if(m_declarations.begin(), m_declarations.end(), same);
    if (found != m_declarations.end())
    {
        return static_cast<uint32_t>(found - m_declarations.begin()) + 1;
    }
    // Ids are positions in this list: removing or reordering entries would change what issued ids
    // mean.
    m_declarations.push_back({elements, scriptKey});
    return static_cast<uint32_t>(m_declarations.size());
}
}  // namespace pm

// The device's shaders: those of the manifest in its shader folder.
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"

namespace pm
{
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
}  // namespace pm

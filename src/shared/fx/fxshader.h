#pragma once

// An effect shader: the loadable description of how effect geometry is drawn: the renderer's
// shader script it is bound to, the values of that script's variables (one buffer laid out by
// the script's per-instance variable list), one texture of the effect texture pack and a tile
// grid for animated texture sheets. Render types hold a counted reference to one; the batch
// renderer draws each batch with a shader's variable buffer. Shaders live on the general heap
// (not in the type pool). While the effect manager batches through its texture pack, the five
// packable shaders bind the one script "fxshader_batched". Main thread.

#include <cstdint>
#include <string>

#include "engine/math/colour.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "shared/fx/fxbase.h"

namespace pm
{
class Shader;
class Texture;
}  // namespace pm

// Blend modes of render types and their default shaders.
enum FXBlendMode : int32_t
{
    kFXBlendNone = 0,
    kFXBlendAlpha = 1,
    kFXBlendAdditive = 2,
    kFXBlendMultiply = 3,
};

class FXShader : public FXBase
{
public:
    static constexpr const char* kClassName = "FXShader";

    static constexpr const char* kBatchedScript = "fxshader_batched";
    static constexpr const char* kMissingTexture = "BADFX";
    static constexpr int32_t kVariableMode = 1;  // the script's per-instance variables
    static constexpr size_t kMaxTexturePath = 259;
    // The owner value of a shader that belongs to the one object holding it, which writes it in
    // full rather than by name.
    static constexpr uint32_t kHeldByItsUser = 1;

    // Unnamed, unbound (the reflection factory's shader); the creators bind at once.
    explicit FXShader(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Unbinds.
    ~FXShader() override;

    // The shader named after the blend mode ("fxshader_none", "fxshader_alpha",
    // "fxshader_additive", "fxshader_multiply"; a mode outside 0..3 counts as 0), bound, its
    // properties built, its texture "tex0" the empty name ("BADFX") and applied. Never null.
    static FXShader* CreateDefault(int32_t blendMode, uint32_t owner);
    // The default shader's name of the mode ("fxshader_none" outside 0..3).
    static const char* GetDefaultName(int32_t blendMode);
    // The class's create function: a new shader of that name on the heap, bound, or null.
    static FXBase* Create(Dictionary::Key name, FXBase* owner);

    int32_t GetTypeId() const override { return kFXCategoryShader; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // "TileX", "TileY", "Blend" (the name as its index among the blend keys) and
    // "TextureHandle" (the texture's path).
    static const Reflect::FieldListTable& FieldLists();
    // The shader names by blend key index; GetBlendKeyIndex gives 0 for a name not among them.
    static const char* GetBlendKeyName(uint8_t index);
    static uint8_t GetBlendKeyIndex(const char* name);
    uint32_t GetOwner() const override { return m_owner; }
    void SetOwner(uint32_t value) override { m_owner = value; }

    // Hands the shader to the manager's precache (nothing without a manager); an unbound
    // shader binds its own name.
    void Attach(FXObjectManagerInterface* manager) override;
    // Applies the properties and sets "tex0" to the manager's texture of the fragment.
    void Prepare() override;
    // Unbinds (the variables are dropped) until the next Attach.
    void Release() override;
    int32_t CountTypes() const override { return 1; }
    bool NeedsPrepare() const override { return m_needsPrepare; }
    void AddMemoryStats(FXMemoryStats& stats) const override;
    // Bound: every script variable from the table entry of its name (with its type's
    // default), of the texture variables "tex0" only (the shader's texture); "TileX" and
    // "TileY" (ints, 0 or missing is 1) also when the script has none.
    // Unbound: "TileX", "TileY" and the texture "tex0".
    void LoadFromLua(lua_State* state) override;
    // Whether the state's current table holds a property table named after a variable of the
    // bound script (false while unbound).
    bool TableNamesVariable(lua_State* state) const;
    // The shader of its own that a holder of the shared shader takes when the state's current
    // table names a variable of its script ("tex0"): bound to the same script, its variables
    // read from that table, held by its user (written in full with it). Null when the shared
    // shader is null or unbound or the table names none of its variables.
    static FXPtr<FXShader> CreateOwnFromLua(const FXShader* shared, lua_State* state);
    // Once: a property per script variable (int, float, colour, vector, texture, bool), and an
    // int "TileX" / "TileY" when the script declares none.
    void BuildProperties() override;

    // Binding
    // Binds the renderer's script of that name (the variables laid out afresh); false with a
    // trace when the device has no such shader.
    bool Bind(const char* scriptName);
    // Bind with "fxshader_batched" for a packable shader while the manager batches through its
    // texture pack, else with the shader's own name.
    bool BindByName();
    // The bound renderer shader (null while unbound or after the shader database changed).
    const pm::Shader* GetRenderShader() const;
    const RunTimeStruct::Buffer& GetVariableBuffer() const { return m_variables; }
    bool HasTileVariables() const { return m_hasTileVariables; }

    // Variables: written when the buffer has a variable of that name and type, else a content
    // problem "uses unknown variable" and false.
    bool SetVariable(Dictionary::Key name, bool value);
    bool SetVariable(Dictionary::Key name, int32_t value);
    bool SetVariable(Dictionary::Key name, float value);
    bool SetVariable(Dictionary::Key name, const Math::Colour& value);
    bool SetVariable(Dictionary::Key name, const Math::Vector3f& value);
    bool SetVariable(Dictionary::Key name, const pm::Texture* value);
    // Every property's value into the variables, the tile grid and the texture: the texture
    // is "tex0" wherever the script declares it; its other texture variables are left to the
    // pass that draws with the shader.
    void ApplyProperties();

    // The texture grid (never 0).
    float GetTileX() const { return m_tileX; }
    float GetTileY() const { return m_tileY; }
    void SetTiles(float x, float y);
    // Takes the texture of that name ("BADFX" for ""; a name without an alias lies under the
    // effects root) into the manager's texture pack; a texture that cannot be found is a
    // content problem and marks the effect "Content Missing!".
    void SetTexture(const std::string& name);
    // The texture's path ("" for none) and its fragment index (-1 for none).
    const std::string& GetTexture() const { return m_texture; }
    int32_t GetTextureHandle() const { return m_textureHandle; }

private:
    void Unbind();
    template <class T>
    bool WriteVariable(Dictionary::Key name, const RunTimeStruct::TypeInfo* type, const T& value,
                       const char* typeName);

    uint32_t m_owner = 0;
    const pm::Shader* m_renderShader = nullptr;
    uint32_t m_databaseGeneration = 0;  // of the shader database when bound
    RunTimeStruct::Buffer m_variables;
    bool m_hasTileVariables = false;
    bool m_needsPrepare = true;
    float m_tileX = 1.0f;
    float m_tileY = 1.0f;
    int32_t m_textureHandle = -1;
    std::string m_texture;
};

// The displacement pass's shader: an effect shader under a class of its own, so that the
// displacement type's reference accepts only these.
class FXDisplacementShader : public FXShader
{
public:
    static constexpr const char* kClassName = "FXDisplacementShader";
    static constexpr const char* kShaderName = "fxshader_displacement";

    using FXShader::FXShader;

    // "fxshader_displacement", bound, its properties built, "tex0" the given texture name,
    // applied. Never null.
    static FXDisplacementShader* CreateDefault(const char* textureName, uint32_t owner);
    static FXBase* Create(Dictionary::Key name, FXBase* owner);

    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // Its class entry, then the shader's list.
    static const Reflect::FieldListTable& FieldLists();
};

#pragma once

// An effect shader: the loadable description of how effect geometry is drawn. Render types hold
// a counted reference to one. Shaders live on the general heap (not in the type pool).
//
// This unit gives a shader its identity (name, owner, class record), its prepare state and the
// default shaders by blend mode; its script variables, texture and tile grid are added with the
// renderer binding. Main thread.

#include <cstdint>
#include <string>

#include "engine/util/dictionary.h"
#include "shared/fx/fxbase.h"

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

    explicit FXShader(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);

    // The shader named after the blend mode ("fxshader_none", "fxshader_alpha",
    // "fxshader_additive", "fxshader_multiply"); a mode outside 0..3 counts as 0. Never null.
    static FXShader* CreateDefault(int32_t blendMode, uint32_t owner);
    // The default shader's name of the mode ("fxshader_none" outside 0..3).
    static const char* GetDefaultName(int32_t blendMode);
    // The class's create function: a new shader of that name on the heap, or null.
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

    // Hands the shader to the manager's precache (nothing without a manager).
    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override { m_needsPrepare = false; }
    void Release() override { m_needsPrepare = true; }
    int32_t CountTypes() const override { return 1; }
    bool NeedsPrepare() const override { return m_needsPrepare; }
    void AddMemoryStats(FXMemoryStats& stats) const override;
    // Without a bound script: "TileX" and "TileY" (ints, 0 or missing is 1) and the texture
    // "tex0".
    void LoadFromLua(lua_State* state) override;

    // The texture grid (never 0) and the texture's path; "" for none.
    float GetTileX() const { return m_tileX; }
    float GetTileY() const { return m_tileY; }
    void SetTiles(float x, float y);
    const std::string& GetTexture() const { return m_texture; }
    void SetTexture(const std::string& path) { m_texture = path; }

private:
    uint32_t m_owner = 0;
    bool m_needsPrepare = true;
    float m_tileX = 1.0f;
    float m_tileY = 1.0f;
    std::string m_texture;
};

#pragma once

// An effect shader: the loadable description of how effect geometry is drawn. Render types hold
// a counted reference to one. Shaders live on the general heap (not in the type pool).
//
// This unit gives a shader its identity (name, owner, class record), its prepare state and the
// default shaders by blend mode; its script variables, texture and tile grid are added with the
// renderer binding. Main thread.

#include <cstdint>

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

    explicit FXShader(Dictionary::Key name, uint32_t owner = 0);

    // The shader named after the blend mode ("fxshader_none", "fxshader_alpha",
    // "fxshader_additive", "fxshader_multiply"); a mode outside 0..3 counts as 0. Never null.
    static FXShader* CreateDefault(int32_t blendMode, uint32_t owner);
    // The default shader's name of the mode ("fxshader_none" outside 0..3).
    static const char* GetDefaultName(int32_t blendMode);
    // The class's create function: a new shader of that name on the heap, or null.
    static FXBase* Create(Dictionary::Key name, FXBase* owner);

    int32_t GetTypeId() const override { return kFXCategoryShader; }
    const FXClassInfo* GetClassInfo() const override;
    uint32_t GetOwner() const override { return m_owner; }
    void SetOwner(uint32_t value) override { m_owner = value; }

    // Hands the shader to the manager's precache (nothing without a manager).
    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override { m_needsPrepare = false; }
    void Release() override { m_needsPrepare = true; }
    int32_t CountTypes() const override { return 1; }
    bool NeedsPrepare() const override { return m_needsPrepare; }
    void AddMemoryStats(FXMemoryStats& stats) const override;

private:
    uint32_t m_owner = 0;
    bool m_needsPrepare = true;
};

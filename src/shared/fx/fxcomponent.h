#pragma once

// Effect components: small named, counted pieces of effect data that an effect type holds beside
// its own fields and reads when it draws. A component makes no effect objects and is never
// updated. The one kind is the lens-flare component, a flare spot: where it sits on the line from
// the light through the screen centre, how large it is, how much it turns, and the shader (and
// the blend values derived from the shader's name) it is drawn with.
//
// Components live on the general heap, one allocation each. Main thread.

#include <cstdint>
#include <vector>

#include "engine/util/dictionary.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxshader.h"

class FXComponent : public FXBase
{
public:
    explicit FXComponent(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0)
        : FXBase(name), m_owner(owner)
    {
    }

    uint32_t GetOwner() const override { return m_owner; }
    void SetOwner(uint32_t value) override { m_owner = value; }
    // Every component class makes itself ready; this clears the flag.
    void Prepare() override { m_needsPrepare = false; }
    // Empties the list, then adds every property that refers to another base.
    void CollectReferences(std::vector<FXProperty*>& list) override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool NeedsPrepare() const override { return m_needsPrepare; }
    void AddMemoryStats(FXMemoryStats& stats) const override;

private:
    uint32_t m_owner = 0;
    bool m_enabled = true;
    bool m_needsPrepare = true;
};

class FXLensFlareComponent : public FXComponent
{
public:
    static constexpr const char* kClassName = "FXLensFlareComponent";

    explicit FXLensFlareComponent(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Lets the shader go.
    ~FXLensFlareComponent() override;

    // The class's create function: a new component on the heap, or null.
    static FXBase* Create(Dictionary::Key name, FXBase* owner);

    int32_t GetTypeId() const override { return kFXCategoryComponent; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // One list for every version: the class entry, "Offset", "Scale", "Rotation", "BlendVarsX",
    // "BlendVarsY" and "FXShader".
    static const Reflect::FieldListTable& FieldLists();

    // Passed on to the shader; the component itself is not handed to the manager.
    void Attach(FXObjectManagerInterface* manager) override;
    // Clears the flag, then prepares the shader when it needs it.
    void Prepare() override;
    void Release() override;
    // 1 plus the shader's count.
    int32_t CountTypes() const override;

    // "Offset", "Scale", "Rotation" and "Shader" (a shader by name), each when present; a
    // texture "tex0" beside them gives the component a shader of its own (written in full).
    void LoadFromLua(lua_State* state) override;
    // Offset, Scale, Rotation and the shader, in that order.
    void BuildProperties() override;
    // Without a shader: "fxshader_none", and the blend values stay. With one: the blend values
    // from its name ((1, -1) for the alpha shaders, (0, 1) for the additive ones, (0, 0) for any
    // other name, without a message).
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    FXShader* GetShader() const;
    void SetShader(FXShader* shader);

    // Members, by their property keys.
    FXPtr<FXShader> m_shader;  // "Shader"
    float m_blendVarsX = 0.0f;
    float m_blendVarsY = 0.0f;
    float m_offset = 1.0f;    // "Offset": 1 on the light, 0 the screen centre, -1 opposite
    float m_scale = 0.1f;     // "Scale": of the screen width
    float m_rotation = 1.0f;  // "Rotation": turns per turn of the flare line
};

#pragma once

// The environment through which effects reach the physics world. It carries the spin settings
// that the physics layer gives its bodies and, for everything else, hands each object to a
// fallback environment (a settings-free simple environment named "Default fallback" when the
// file gave none). The physics layer replaces this class's record with its own subclass while it
// runs. Main thread.

#include <cstdint>
#include <vector>

#include "engine/util/dictionary.h"
#include "shared/fx/fxenvironment.h"

class FXPhyWorldEnv : public FXEnvironment
{
public:
    static constexpr const char* kClassName = "FXPhyWorldEnv";
    static constexpr const char* kDefaultFallbackName = "Default fallback";

    // Unnamed, every setting zero (what the binary reader's factory makes).
    FXPhyWorldEnv();
    FXPhyWorldEnv(Dictionary::Key name, uint32_t owner);
    // The class's create function: a new environment on the heap, or null.
    static FXBase* Create(Dictionary::Key name, FXBase* owner);

    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override;
    // The field lists (built on first use, which files the class's factory for the binary reader).
    static const Reflect::FieldListTable& FieldLists();
    uint32_t GetOwner() const override { return m_owner; }
    void SetOwner(uint32_t value) override { m_owner = value; }
    // InitSpinRandom, InitSpinX, InitSpinY, InitSpinZ, InitSpinEpsilonX, InitSpinEpsilonY,
    // InitSpinEpsilonZ, Fallback_Environment.
    void BuildProperties() override;
    // The fallback's property.
    void CollectReferences(std::vector<FXProperty*>& list) override;
    void LoadFromLua(lua_State* state) override;
    // Without a fallback: the settings-free "Default fallback", kept inside this environment.
    void PostLoad() override;
    // Its own fields, and the fallback's figures merged in.
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // Each handed to the fallback; nothing happens (false) while there is none.
    void BindObject(FXObject* object) override;
    void PlaceObject(FXObject* object, const Math::Matrix43f& emitterTransform,
                     const Math::Matrix43f& spawnTransform,
                     const Math::Vector3f& velocity) override;
    void UnbindObject(FXObject* object) override;
    bool UpdateObject(FXObject* object, float dt, const Math::Matrix43f& emitterTransform,
                      FXEnvironmentState* state) override;
    // The spin settings back to zero (the fallback stays).
    void ResetSettings() override;

    FXEnvironment* GetFallback() const { return m_fallback.Get(); }

    // The settings the physics layer reads (degrees per second; the epsilons are fractions).
    FXPtr<FXEnvironment> m_fallback;
    bool m_initSpinRandom = false;
    float m_initSpinX = 0.0f;
    float m_initSpinY = 0.0f;
    float m_initSpinZ = 0.0f;
    float m_initSpinEpsilonX = 0.0f;
    float m_initSpinEpsilonY = 0.0f;
    float m_initSpinEpsilonZ = 0.0f;

private:
    uint32_t m_owner = 0;
};

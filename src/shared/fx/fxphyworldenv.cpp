/*
 * Holds initial spin settings for effect objects and hands the work on the objects themselves to a
 * fallback environment. Effect files create it through a factory that prefers another class if the
 * repository has one under the same name. Settings arrive through the field list or LoadFromLua,
 * and PostLoad then supplies a simple environment when no fallback was given. Binding, placing and
 * updating go straight to the fallback, and each of these calls copes with there being none.
 */
#include "shared/fx/fxphyworldenv.h"

#include <memory>
#include <new>

#include "engine/velloc/velloc.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxregistration.h"

namespace
{
// One descriptor serves both the property list and the Lua loader, so a name changed here changes
// in both. The field list spells its names out separately.
struct PhyWorldEnvMeta
{
    FXBoolMetaProperty initSpinRandom{"InitSpinRandom", "Enable random spin"};
    FXFloatMetaProperty initSpinEpsilonX{"InitSpinEpsilonX",
                                         "Spin rate random modifier in X (percent)", 0.0f, 1.0f};
    FXFloatMetaProperty initSpinEpsilonY{"InitSpinEpsilonY",
                                         "Spin rate random modifier in Y (percent)", 0.0f, 1.0f};
    FXFloatMetaProperty initSpinEpsilonZ{"InitSpinEpsilonZ",
                                         "Spin rate random modifier in Z (percent)", 0.0f, 1.0f};
    FXFloatMetaProperty initSpinX{
        "InitSpinX", "Initial spin rate around X axis in degrees per second", 0.0f, 600.0f};
    FXFloatMetaProperty initSpinY{
        "InitSpinY", "Initial spin rate around Y axis in degrees per second", 0.0f, 600.0f};
    FXFloatMetaProperty initSpinZ{
        "InitSpinZ", "Initial spin rate around Z axis in degrees per second", 0.0f, 600.0f};
    FXNodeMetaProperty fallback{"Fallback_Environment", "Fallback FX Environment"};
};

const PhyWorldEnvMeta& Meta()
{
    // Built on first use and kept for the rest of the run, because the properties of every
    // instance are given pointers into it.
    static const PhyWorldEnvMeta meta;
    return meta;
}

// Effect files make the class the repository files under the name: the physics layer's own
// environment while it runs, this class otherwise.
class PhyWorldEnvFactory final : public Reflect::DataAccessInstance<FXBase>
{
public:
    FXBase* Create() const override
    {
        // The repository is asked at each creation, not once, so the answer follows whatever is
        // registered at that moment. A missing repository, a missing record, a record without a
        // create function and a create function that returns null all end at this class.
        const FXRepository* repository = FXRepository::Instance();
        const FXClassInfo* record =
            repository != nullptr
                ? repository->Find(Dictionary::Instance().GetKey(FXPhyWorldEnv::kClassName))
                : nullptr;
        // A record that names this class's own Create is passed over, and the object is made
        // directly below.
        if (record != nullptr && record->create != nullptr &&
            record->create != &FXPhyWorldEnv::Create)
        {
            if (FXBase* made = record->create(Dictionary::Key{}, nullptr))
                return made;
        }
        return new FXPhyWorldEnv();
    }
};

const PhyWorldEnvFactory g_phyWorldEnvFactory;

const Reflect::FieldListTable& PhyWorldEnvTable()
{
    // The table is filled once, by the first caller, and shared by all instances; both accessors
    // below return this same object.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXPhyWorldEnv prototype;
        Reflect::FieldList& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(FXPhyWorldEnv::kClassName,
                                                                         &g_phyWorldEnvFactory));
        list.AddBasic("InitSpinRandom", prototype, &FXPhyWorldEnv::m_initSpinRandom);
        list.AddBasic("InitSpinX", prototype, &FXPhyWorldEnv::m_initSpinX);
        list.AddBasic("InitSpinY", prototype, &FXPhyWorldEnv::m_initSpinY);
        list.AddBasic("InitSpinZ", prototype, &FXPhyWorldEnv::m_initSpinZ);
        list.AddBasic("InitSpinEpsilonX", prototype, &FXPhyWorldEnv::m_initSpinEpsilonX);
        list.AddBasic("InitSpinEpsilonY", prototype, &FXPhyWorldEnv::m_initSpinEpsilonY);
        list.AddBasic("InitSpinEpsilonZ", prototype, &FXPhyWorldEnv::m_initSpinEpsilonZ);
        // The fallback has two names: "FXEnvironment" in the field list, "Fallback_Environment" as
        // a property and in Lua. Data written under one is not found under the other.
        list.AddPointer("FXEnvironment", prototype, &FXPhyWorldEnv::m_fallback);
        return made;
    }();
    return table;
}
}  // namespace

FXPhyWorldEnv::FXPhyWorldEnv() : FXEnvironment(Dictionary::Key{}) {}

FXPhyWorldEnv::FXPhyWorldEnv(Dictionary::Key name, uint32_t owner)
    : FXEnvironment(name), m_owner(owner)
{
}

FXBase* FXPhyWorldEnv::Create(Dictionary::Key name, FXBase*)
{
    // Gives null when memory runs out instead of throwing, so callers must test the result. The
    // second argument is ignored and the owner starts as 0. The address of this function is also
    // what the factory compares against.
    return new (std::nothrow) FXPhyWorldEnv(name, 0);
}

const FXClassInfo* FXPhyWorldEnv::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable* FXPhyWorldEnv::GetFieldListTable() const
{
    return &PhyWorldEnvTable();
}

const Reflect::FieldListTable& FXPhyWorldEnv::FieldLists()
{
    return PhyWorldEnvTable();
}

void FXPhyWorldEnv::BuildProperties()
{
    const PhyWorldEnvMeta& meta = Meta();
    // Clearing first lets the list be built again without doubling its entries.
    ClearProperties();
    // The properties are given the addresses of this object's members, so they belong to this one
    // instance and cannot be shared with another.
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.initSpinRandom, &m_initSpinRandom));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.initSpinX, &m_initSpinX));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.initSpinY, &m_initSpinY));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.initSpinZ, &m_initSpinZ));
    AddProperty(
        std::make_unique<FXMappedProperty<float>>(&meta.initSpinEpsilonX, &m_initSpinEpsilonX));
    AddProperty(
        std::make_unique<FXMappedProperty<float>>(&meta.initSpinEpsilonY, &m_initSpinEpsilonY));
    AddProperty(
        std::make_unique<FXMappedProperty<float>>(&meta.initSpinEpsilonZ, &m_initSpinEpsilonZ));
    AddProperty(std::make_unique<FXEnvironmentProperty<FXPtr<FXEnvironment>>>(&meta.fallback, this,
                                                                              &m_fallback));
}

void FXPhyWorldEnv::CollectReferences(std::vector<FXProperty*>& list)
{
    // Whatever the caller had in the list is dropped. The fallback is the one reference reported,
    // and the list stays empty if its property cannot be fetched.
    list.clear();
    const size_t index = FindPropertyIndex(Meta().fallback.GetNameKey());
    if (FXProperty* property = GetProperty(index))
        list.push_back(property);
}

void FXPhyWorldEnv::LoadFromLua(lua_State* state)
{
    // A null state, or one that no Velloc owns, leaves every setting as it was.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    const PhyWorldEnvMeta& meta = Meta();
    FXVellocLuaReader reader(*owner);
    LoadValue(reader, meta.initSpinRandom, m_initSpinRandom);
    LoadValue(reader, meta.initSpinX, m_initSpinX);
    LoadValue(reader, meta.initSpinY, m_initSpinY);
    LoadValue(reader, meta.initSpinZ, m_initSpinZ);
    LoadValue(reader, meta.initSpinEpsilonX, m_initSpinEpsilonX);
    LoadValue(reader, meta.initSpinEpsilonY, m_initSpinEpsilonY);
    LoadValue(reader, meta.initSpinEpsilonZ, m_initSpinEpsilonZ);
    // A temporary property wraps the member for the reader, so loading does not depend on
    // BuildProperties having run.
    FXEnvironmentProperty<FXPtr<FXEnvironment>> fallback(&meta.fallback, this, &m_fallback);
    LoadValue(reader, meta.fallback, fallback);
}

void FXPhyWorldEnv::PostLoad()
{
    // A fallback that was loaded is kept, which also makes a second call harmless.
    if (m_fallback)
        return;
    FXBase* made =
        FXSimpleEnvironment::Create(Dictionary::Instance().GetKey(kDefaultFallbackName), this);
    auto* fallback = dynamic_cast<FXSimpleEnvironment*>(made);
    // Covers both a failed creation and an object of another class. Deleting null does nothing,
    // and the environment then carries on without a fallback.
    if (fallback == nullptr)
    {
        delete made;
        return;
    }
    // Written in full inside this environment: no file names it.
    fallback->SetOwner(1);
    // The fallback is made in code, so its property list is built here.
    fallback->BuildProperties();
    m_fallback = fallback;
}

void FXPhyWorldEnv::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // The difference is taken from FXBase because that is the version called above; changing one
    // without the other would miscount the part in between.
    stats.bytes += sizeof(FXPhyWorldEnv) - sizeof(FXBase);
    if (!m_fallback)
        return;
    // The fallback is measured into a record of its own, then its bytes are added and its entries
    // moved over, so they appear directly in the caller's list.
    FXMemoryStats fallback;
    m_fallback->AddMemoryStats(fallback);
    stats.bytes += fallback.bytes;
    for (FXMemoryStats& entry : fallback.entries) stats.entries.push_back(std::move(entry));
}

void FXPhyWorldEnv::BindObject(FXObject* object)
{
    if (m_fallback)
        m_fallback->BindObject(object);
}

void FXPhyWorldEnv::PlaceObject(FXObject* object, const Math::Matrix43f& emitterTransform,
                                const Math::Matrix43f& spawnTransform,
                                const Math::Vector3f& velocity)
{
    if (m_fallback)
        m_fallback->PlaceObject(object, emitterTransform, spawnTransform, velocity);
}

void FXPhyWorldEnv::UnbindObject(FXObject* object)
{
    // The fallback lets go of the object before the base class does its own part, which runs even
    // without a fallback.
    if (m_fallback)
        m_fallback->UnbindObject(object);
    FXEnvironment::UnbindObject(object);
}

bool FXPhyWorldEnv::UpdateObject(FXObject* object, float dt,
                                 const Math::Matrix43f& emitterTransform, FXEnvironmentState* state)
{
    // True tells the object manager to stop the object and drop its environment. Without a
    // fallback the answer is false, so this environment never ends an object by itself.
    return m_fallback && m_fallback->UpdateObject(object, dt, emitterTransform, state);
}

// Clears the spin settings only; the fallback stays in place.
void FXPhyWorldEnv::ResetSettings()
{
    m_initSpinRandom = false;
    m_initSpinX = 0.0f;
    m_initSpinY = 0.0f;
    m_initSpinZ = 0.0f;
    m_initSpinEpsilonX = 0.0f;
    m_initSpinEpsilonY = 0.0f;
    m_initSpinEpsilonZ = 0.0f;
}

#include "shared/fx/fxenvironment.h"

#include <memory>
#include <new>

#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxregistration.h"

// FXEnvironment

void FXEnvironment::UnbindObject(FXObject* object)
{
    if (object != nullptr && object->m_environmentState != nullptr &&
        object->m_environmentState->GetOwner() == this)
        object->m_environmentState = nullptr;
}

void FXEnvironment::DestroyObjectState(FXObject* object, bool keep)
{
    if (!keep)
        UnbindObject(object);
}

// FXSimpleEnvironment

namespace
{
const FXFloatMetaProperty& GravityMeta()
{
    static const FXFloatMetaProperty meta("Gravity", "Gravity factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& WindMeta()
{
    static const FXFloatMetaProperty meta("Wind", "Wind factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& AttractionMeta()
{
    static const FXFloatMetaProperty meta("Attraction", "Attraction factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& DragMeta()
{
    static const FXFloatMetaProperty meta("Drag", "Drag factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& BounceMeta()
{
    static const FXFloatMetaProperty meta("Bounce", "Bounce factor.", 0.0f, 1.0f);
    return meta;
}
const FXBoolMetaProperty& WaterCollideMeta()
{
    static const FXBoolMetaProperty meta("WaterCollide", "Water collision flag.");
    return meta;
}
const FXEnumMetaProperty& PositionMeta()
{
    static const FXEnumMetaProperty meta(
        "Position", "Position mode.",
        {"FREE", "RELEMITTER", "RELPOSITION", "RELPOSITION_WS", "SURFACE", "TERRAIN"});
    return meta;
}
const FXEnumMetaProperty& OrientationMeta()
{
    static const FXEnumMetaProperty meta(
        "Orientation", "Orientation mode.",
        {"DIRECTED", "FIXED", "EMITTERSPAWN", "ALIGNED", "INTERPOLATED", "SURFACE", "TERRAIN"});
    return meta;
}
const FXEnumMetaProperty& CollisionResponseMeta()
{
    static const FXEnumMetaProperty meta(
        "CollisionResponse", "Collision response.",
        {"IGNORE", "BOUNCE", "STICK", "STICKCONFORM", "SLIDE", "SLIDECONFORM", "DIE"});
    return meta;
}

const Reflect::DataAccessObjectFactory<FXSimpleEnvironment, FXBase> g_simpleEnvironmentFactory;
}  // namespace

FXSimpleEnvironment::FXSimpleEnvironment() : FXEnvironment(Dictionary::Key{}) {}

FXSimpleEnvironment::FXSimpleEnvironment(Dictionary::Key name, uint32_t owner)
    : FXEnvironment(name), m_owner(owner)
{
}

FXBase* FXSimpleEnvironment::Create(Dictionary::Key name, FXBase*)
{
    return new (std::nothrow) FXSimpleEnvironment(name, 0);
}

const FXClassInfo* FXSimpleEnvironment::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable* FXSimpleEnvironment::GetFieldListTable() const
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXSimpleEnvironment prototype;
        Reflect::FieldList& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(
            kClassName, &g_simpleEnvironmentFactory));
        list.AddBasic("Gravity", prototype, &FXSimpleEnvironment::m_gravity);
        list.AddBasic("Wind", prototype, &FXSimpleEnvironment::m_wind);
        list.AddBasic("Attraction", prototype, &FXSimpleEnvironment::m_attraction);
        list.AddBasic("Drag", prototype, &FXSimpleEnvironment::m_drag);
        list.AddBasic("Bounce", prototype, &FXSimpleEnvironment::m_bounce);
        list.AddBasic("WaterCollide", prototype, &FXSimpleEnvironment::m_waterCollide);
        list.AddBasic("Position", prototype, &FXSimpleEnvironment::m_position);
        list.AddBasic("Orientation", prototype, &FXSimpleEnvironment::m_orientation);
        list.AddBasic("CollisionResponse", prototype, &FXSimpleEnvironment::m_collisionResponse);
        return made;
    }();
    return &table;
}

void FXSimpleEnvironment::BuildProperties()
{
    ClearProperties();
    AddProperty(std::make_unique<FXMappedProperty<float>>(&GravityMeta(), &m_gravity));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&WindMeta(), &m_wind));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&AttractionMeta(), &m_attraction));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&DragMeta(), &m_drag));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&BounceMeta(), &m_bounce));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&WaterCollideMeta(), &m_waterCollide));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&PositionMeta(), &m_position));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&OrientationMeta(), &m_orientation));
    AddProperty(
        std::make_unique<FXMappedProperty<char>>(&CollisionResponseMeta(), &m_collisionResponse));
}

void FXSimpleEnvironment::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    stats.bytes += sizeof(FXSimpleEnvironment) - sizeof(FXBase);
}

void FXSimpleEnvironment::BindObject(FXObject* object)
{
    if (object != nullptr)
        object->m_environmentState = &m_ownState;
}

void FXSimpleEnvironment::ResetSettings()
{
    m_gravity = 0.0f;
    m_wind = 0.0f;
    m_attraction = 0.0f;
    m_drag = 0.0f;
    m_bounce = 0.0f;
    m_position = kPositionFree;
    m_orientation = kOrientationDirected;
    m_collisionResponse = kCollisionIgnore;
    m_waterCollide = false;
}

#include "shared/fx/fxshader.h"

#include <new>

#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtype.h"

FXShader::FXShader(Dictionary::Key name, uint32_t owner) : FXBase(name), m_owner(owner) {}

const char* FXShader::GetDefaultName(int32_t blendMode)
{
    switch (blendMode)
    {
        case kFXBlendAlpha:
            return "fxshader_alpha";
        case kFXBlendAdditive:
            return "fxshader_additive";
        case kFXBlendMultiply:
            return "fxshader_multiply";
        default:
            return "fxshader_none";
    }
}

FXShader* FXShader::CreateDefault(int32_t blendMode, uint32_t owner)
{
    return new FXShader(Dictionary::Instance().GetKey(GetDefaultName(blendMode)), owner);
}

FXBase* FXShader::Create(Dictionary::Key name, FXBase*)
{
    return new (std::nothrow) FXShader(name);
}

void FXShader::Attach(FXObjectManagerInterface* manager)
{
    if (manager != nullptr)
        manager->PrecacheType(this);
}

const FXClassInfo* FXShader::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

void FXShader::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    stats.bytes += sizeof(FXShader) - sizeof(FXBase);
}

// Fuzz target: the Lua effect loader. The input is Lua text, run as data in a fresh state
// (no os, io or loading functions, under the data limits). Its table "effect" is loaded into a
// combo type and a shader (every name given as a reference finds one fixed effect type), and
// the combo must then write, read back and write again to the same bytes. Its table
// "FXLODSettings", shaped like the effects configuration, is walked record by record with the
// getters of the data-only state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "fuzzcheck.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxshader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

FXComboType* g_known = nullptr;

FXNodeObject* LookupKnown(const char*)
{
    return g_known;
}

bool Write(FXBase* root, std::vector<uint8_t>& out)
{
    fs::RamStream stream;
    std::string error;
    if (!stream.Open(256) || !fx::WriteBinaryEffect(stream, root, &error))
        return false;
    out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}

void LoadEffect(Velloc& state, FXTypeMemory& types)
{
    if (!state.PushTable("effect"))
        return;
    FXPtr<FXComboType> combo =
        FXType::Create<FXComboType>(types, Dictionary::Instance().GetKey("fuzz_combo"));
    combo->LoadFromLua(state.GetState());
    combo->PostLoad();
    FXPtr<FXShader> shader = new FXShader(Dictionary::Instance().GetKey("fxshader_alpha"));
    shader->LoadFromLua(state.GetState());
    Check(shader->GetTileX() != 0.0f && shader->GetTileY() != 0.0f);
    state.PopTable();

    std::vector<uint8_t> first;
    Check(Write(combo.Get(), first));
    fs::RamStream stream;
    Check(stream.Attach(first.data(), first.size()));
    FXPtr<FXBase> again = fx::ReadBinaryEffect(stream, "fuzz_combo");
    Check(static_cast<bool>(again));
    std::vector<uint8_t> second;
    Check(Write(again.Get(), second));
    Check(second == first);
}

// The records of a settings table: each a table of named numbers and strings.
void WalkSettings(Velloc& state)
{
    if (!state.PushTable("FXLODSettings"))
        return;
    const int count = state.CountEntry();
    for (int i = 1; i <= count && i <= 64; ++i)
    {
        if (!state.PushTable(i))
            continue;
        double number = 0.0;
        std::string text;
        for (const char* name : {"near", "far", "objectLimit", "renderLimit", "maxLOD"})
            state.GetNumber(name, number);
        state.GetString("settingName", text);
        state.PopTable();
    }
    state.PopTable();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FXTypeMemory types;
    static const bool registered = []
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&types);
        SetFXNodeLookup(&LookupKnown);
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        FXPtr<FXComboType> known =
            FXType::Create<FXComboType>(types, Dictionary::Instance().GetKey("fuzz_known"));
        g_known = known.Get();
        Velloc state("fuzz_fxlua");
        if (VellocSave::LoadLuaText(state, text, "fuzz_fxlua", VellocSave::Mode::Data))
        {
            LoadEffect(state, types);
            WalkSettings(state);
        }
        g_known = nullptr;
    }
    Check(FXType::GetLiveTypeCount() == 0);
    types.Reset();
    return 0;
}

// Fuzz target: the binary effect reader over one ".bfx" file, with the effect classes of the
// program registered. A reference by name reads the same input again (so a file naming itself
// meets the guard against loading a name twice, and others the depth bound). Whatever the
// reader accepts must write, read back and write again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

const uint8_t* g_data = nullptr;
size_t g_size = 0;
std::vector<FXPtr<FXBase>> g_held;

FXBase* Read(const uint8_t* data, size_t size, const char* name)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
        return nullptr;
    return fx::ReadBinaryEffect(stream, name);
}

FXNodeObject* LookupSameInput(const char* name)
{
    FXBase* read = Read(g_data, g_size, name);
    if (read != nullptr)
        g_held.emplace_back(read);
    return read;
}

bool Write(FXBase* root, std::vector<uint8_t>& out)
{
    fs::RamStream stream;
    if (!stream.Open(256))
        return false;
    std::string error;
    if (!fx::WriteBinaryEffect(stream, root, &error))
        return false;
    out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FXTypeMemory types;
    static const bool registered = []
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&types);
        SetFXNodeLookup(&LookupSameInput);
        return true;
    }();
    (void)registered;
    g_data = data;
    g_size = size;
    {
        FXPtr<FXBase> root = Read(data, size, "fuzz");
        if (root)
        {
            std::vector<uint8_t> first;
            Check(Write(root.Get(), first));
            // The rewritten file names the same objects; its references go to the input again.
            FXPtr<FXBase> again = Read(first.data(), first.size(), "fuzz again");
            Check(static_cast<bool>(again));
            std::vector<uint8_t> second;
            Check(Write(again.Get(), second));
            Check(second == first);
        }
        g_held.clear();
    }
    // Every type read is gone: the pool can go as a whole.
    Check(FXType::GetLiveTypeCount() == 0);
    types.Reset();
    return 0;
}

// Fuzz target: the speech cache reader and the speech-file index over arbitrary bytes. A
// broken cache must add nothing and never crash; every indexed name must select safely.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/filesystem/ramstream.h"
#include "game/gamemodui/speechfileselector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    SpeechFileSelector selector;
    const bool read = ReadSpeechCache(stream, selector);
    if (!read && selector.GetFileCount() != 0)
    {
        __builtin_trap();
    }
    // The bytes as one file name too.
    selector.AddFile(std::string(reinterpret_cast<const char*>(data), size));
    SpeechFileRequest request;
    request.eventCode = ParseSpeechCode("sel");
    request.voice = ParseSpeechCode("sgt");
    std::string name;
    selector.Select(request, name);
    return 0;
}

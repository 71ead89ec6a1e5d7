// Fuzz target: the talking head's outside files over arbitrary bytes. The first byte chooses
// the file: even for "SinglePlayerSpeech.cache" (a damaged cache must leave no voice known and
// never crash; every path of a good one gives its text id safely), odd for
// "DATA:simulation/nislet.lua" (Data mode; the timing read, then a line played and advanced on
// it).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemodui/talkingheadplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    TalkingHeadPlayer::SetTiming({});
    TalkingHeadPlayer player(false, TalkingHeadPlayer::kWarRoomSlot, {}, nullptr);
    if ((data[0] & 1) == 0)
    {
        std::vector<std::string> paths;
        std::string error;
        const bool parsed = TalkingHeadPlayer::ParseSpeechCache(bytes, paths, error);
        if (!parsed && error.empty())
        {
            __builtin_trap();  // a refusal always says why
        }
        const bool loaded = player.LoadSpeechCacheBytes(bytes, "fuzz");
        if (loaded != parsed || (!loaded && player.GetSoundPathCount() != 0) ||
            player.GetSoundPathCount() > paths.size())
        {
            __builtin_trap();
        }
        for (const std::string& path : paths)
        {
            const int32_t locId = TalkingHeadPlayer::LocIdOfSoundPath(path);
            if (locId < 0 || (locId != 0 && player.FindSpeechSoundPath(locId) == nullptr))
            {
                __builtin_trap();
            }
        }
    }
    else
    {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        TalkingHeadPlayer::LoadSpeechTimingText(text, "nislet.lua");
        TalkingHeadPlayer::Line line = TalkingHeadPlayer::MakeLine(7410001);
        line.sticky = (size & 2) != 0;
        player.PlaySpeech(line, true);
        for (int frame = 0; frame < 8; ++frame)
        {
            player.Update(3.0f);
        }
        player.StopAll();
        if (player.HasQueuedSpeech())
        {
            __builtin_trap();
        }
    }
    TalkingHeadPlayer::SetTiming({});
    return 0;
}

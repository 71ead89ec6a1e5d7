/*
 * Keeps an index of speech file names split into their codes and draws one of them by weight for a
 * request. ReadSpeechCache gathers names from the cache stream and hands them to AddFile, which
 * parses the fixed fields once, so Select can compare plain integers. Select weighs each indexed
 * file through Weigh and TokenWeight, where -1 rules a file out, then draws among the positive
 * weights. While a debug record is set, Select also fills it and redraws the display.
 */
#include "game/gamemodui/speechfileselector.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/pathutil.h"
#include "engine/util/debugrender.h"

namespace
{
constexpr const char* kChannel = "spch_select";
// Three digits, eight fields of '_' and three characters, then '_' and two digits: 3 + 8 * 4 + 3 =
// 38. The fixed positions in AddFile hold for this length alone.
constexpr size_t kNameLength = 38;

bool IsCodeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Three characters: "xxx" is any (-1); a code of one to three characters padded with '-'.
bool ParseField(std::string_view field, int32_t& code)
{
    // Tested first because 'x' is itself a code character, so "xxx" would otherwise be parsed as
    // an ordinary code.
    if (field == "xxx")
    {
        code = -1;
        return true;
    }
    size_t length = 0;
    while (length < 3 && IsCodeChar(field[length]))
    {
        ++length;
    }
    // Padding may only follow the code: "ab-" gives "ab", while "a-b" is refused because 'b'
    // stands after the pad. "---" passes this loop and is refused below for its zero length.
    for (size_t i = length; i < 3; ++i)
    {
        if (field[i] != '-')
        {
            return false;
        }
    }
    if (length == 0)
    {
        return false;
    }
    code = ParseSpeechCode(field.substr(0, length));
    return true;
}

// How much a token field adds: 0 for "any"; for a code, more the earlier it stands in the
// request's list; -1 when the request's list does not hold it.
int32_t TokenWeight(int32_t fileCode, const SpeechCodeList* token)
{
    if (fileCode == -1)
    {
        return 0;
    }
    if (token == nullptr)
    {
        return -1;
    }
    const size_t count = token->GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (token->GetCode(i) == fileCode)
        {
            // In a list of three codes the first adds 3 and the last adds 1. A hit therefore adds
            // at least 1 and stays distinct from the 0 of "any".
            return static_cast<int32_t>(count - i);
        }
    }
    return -1;
}
}  // namespace

std::string SpeechFileSelector::CodeField(int32_t code)
{
    if (code == -1)
    {
        return "xxx";
    }
    std::string text;
    for (int shift = 0; shift < 24; shift += 8)
    {
        // The lowest byte is the first character, so the bytes are written from shift 0 upwards. A
        // zero byte means the code is shorter than three characters and becomes '-'.
        const char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFFu);
        text.push_back(c != '\0' ? c : '-');
    }
    return text;
}

bool SpeechFileSelector::AddFile(std::string_view name)
{
    // The exact length is checked before anything else because the code below indexes up to
    // name[37] without further checks.
    if (name.size() != kNameLength || m_files.size() >= kMaxFiles)
    {
        return false;
    }
    File file;
    for (size_t i = 0; i < 3; ++i)
    {
        if (name[i] < '0' || name[i] > '2')
        {
            return false;
        }
    }
    file.mood = name[0] - '0';
    file.intense = name[1] - '0';
    file.verbosity = name[2] - '0';
    if (file.intense > 1)
    {
        return false;
    }
    for (size_t f = 0; f < 8; ++f)
    {
        // Field f begins with its '_' at 3 + f * 4: the event's at 3, the last token's at 31 with
        // its code at 32 to 34. That leaves 35 to 37 for the variant.
        const size_t at = 3 + f * 4;
        if (name[at] != '_' || !ParseField(name.substr(at + 1, 3), file.codes[f]))
        {
            return false;
        }
    }
    if (name[35] != '_' || name[36] < '0' || name[36] > '9' || name[37] < '0' || name[37] > '9')
    {
        return false;
    }
    if (file.codes[0] == -1 || file.codes[1] == -1)
    {
        return false;  // the event and voice are always named
    }
    // The name is copied, so the caller's buffer need not outlive the call. Duplicates are not
    // looked for: a name added twice is kept twice and has two shares in the draw.
    file.name = std::string(name);
    m_files.push_back(std::move(file));
    return true;
}

int32_t SpeechFileSelector::Weigh(const File& file, const SpeechFileRequest& request)
{
    // Verbosity is a ceiling while the other fields must be equal: a file of level 1 serves
    // requests of level 1 and 2, but not 0.
    if (file.mood != request.mood || file.intense != request.intense ||
        file.verbosity > request.verbosity || file.codes[0] != request.eventCode ||
        file.codes[1] != request.voice)
    {
        return -1;
    }
    if (file.codes[2] != -1 && file.codes[2] != request.race)
    {
        return -1;
    }
    int32_t weight = 0;
    // With the default bothRacesWeight of 50, a file for any target race starts at five times the
    // 10 of a file that names the request's target race.
    if (file.codes[3] == -1)
    {
        weight = request.bothRacesWeight;
    }
    else if (file.codes[3] == request.targetRace)
    {
        weight = 10;
    }
    else
    {
        return -1;
    }
    // Each token the file names must be in the request's list for the same position, or the file
    // is out. With a start of 10 and the first code of a two-code list matched, the weight is 12.
    for (size_t t = 0; t < 4; ++t)
    {
        const int32_t add = TokenWeight(file.codes[4 + t], request.tokens[t]);
        if (add < 0)
        {
            return -1;
        }
        weight += add;
    }
    return weight;
}

bool SpeechFileSelector::Select(const SpeechFileRequest& request, std::string& out)
{
    std::vector<std::pair<size_t, int32_t>> matches;
    int32_t total = 0;
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        const int32_t weight = Weigh(m_files[i], request);
        // A file can match with weight 0, when bothRacesWeight is 0 and no token adds to it. It is
        // left out here and cannot be drawn.
        if (weight > 0)
        {
            matches.emplace_back(i, weight);
            total += weight;
        }
    }
    // An index one past the end stands for "nothing chosen" until the draw finds a file.
    size_t chosen = m_files.size();
    if (total > 0)
    {
        // Walks the weights until the draw falls inside one. With weights 50 and 12, a draw of 55
        // passes the first, becomes 5, and picks the second. Without a match the generator is not
        // advanced.
        int32_t draw = static_cast<int32_t>(m_random.GetMax(static_cast<uint32_t>(total)));
        for (const auto& [index, weight] : matches)
        {
            if (draw < weight)
            {
                chosen = index;
                break;
            }
            draw -= weight;
        }
    }
    if (m_debug != nullptr)
    {
        SpeechSelectorDebugInfo& info = *m_debug;
        char text[128];
        std::snprintf(text, sizeof(text),
                      "mood %d intense %d verb %d evt %s voice %s race %s trg %s",
                      static_cast<int>(request.mood), static_cast<int>(request.intense),
                      static_cast<int>(request.verbosity), CodeField(request.eventCode).c_str(),
                      CodeField(request.voice).c_str(), CodeField(request.race).c_str(),
                      CodeField(request.targetRace).c_str());
        info.request = text;
        info.candidates.clear();
        info.total = total;
        info.codes[0] = SpeechCodeList();
        info.codes[0].SetFirst(request.eventCode);
        info.codes[1] = SpeechCodeList();
        info.codes[1].SetFirst(request.voice);
        info.codes[2] = SpeechCodeList();
        info.codes[2].SetFirst(request.race);
        // Weighs the files again, this time keeping the refused ones of the same event and voice,
        // so the display can show what was passed over.
        for (size_t i = 0; i < m_files.size(); ++i)
        {
            const File& file = m_files[i];
            if (file.codes[0] != request.eventCode || file.codes[1] != request.voice)
            {
                continue;
            }
            SpeechSelectorDebugInfo::Candidate candidate;
            candidate.name = file.name;
            candidate.weight = std::max(Weigh(file, request), static_cast<int32_t>(-1));
            candidate.chosen = i == chosen;
            info.candidates.push_back(std::move(candidate));
        }
        DrawSpeechSelectorDisplay(*this);
    }
    if (chosen >= m_files.size())
    {
        return false;
    }
    out = m_files[chosen].name.substr(0, kMaxNameLength);
    return true;
}

void SetSpeechSelectorDisplay(SpeechFileSelector& selector, bool enabled)
{
    if (enabled)
    {
        selector.SetDebugInfo(std::make_unique<SpeechSelectorDebugInfo>());
        DebugRender::SetDisplay(kChannel, true);
        // The display is redrawn only when Select runs, so its text has to stay between choices.
        // This is also why switching it off clears the channel explicitly.
        DebugRender::SetAutoClear(kChannel, false);
        return;
    }
    selector.SetDebugInfo(nullptr);
    DebugRender::Clear(kChannel);
    DebugRender::SetDisplay(kChannel, false);
}

void DrawSpeechSelectorDisplay(const SpeechFileSelector& selector)
{
    const SpeechSelectorDebugInfo* info = selector.GetDebugInfo();
    if (info == nullptr)
    {
        return;
    }
    DebugRender::Clear(kChannel);
    DebugRender::Draw(DebugRender::Text2D{0.6f, 0.2f, "**** SPEECH SELECTOR ****", 0xFFFFFFFFu},
                      kChannel);
    char line[128];
    std::snprintf(line, sizeof(line), "STATE=> %s", info->request.c_str());
    DebugRender::Draw(DebugRender::Text2D{0.6f, 0.225f, line, 0xFF00FFFFu}, kChannel);
    float y = 0.25f;
    for (const SpeechSelectorDebugInfo::Candidate& candidate : info->candidates)
    {
        // A weight of 50 out of a total of 62 shows as 80.6%. Refused files and an empty total
        // show 0, which also avoids dividing by zero.
        const float share =
            info->total > 0 && candidate.weight > 0
                ? static_cast<float>(candidate.weight) / static_cast<float>(info->total) * 100.0f
                : 0.0f;
        std::snprintf(line, sizeof(line), "%02.1f%% - %s [%d/%d]", static_cast<double>(share),
                      candidate.name.c_str(), static_cast<int>(candidate.weight),
                      static_cast<int>(info->total));
        const uint32_t colour = candidate.chosen ? 0xFFFFFF00u
                                : share > 0.0f   ? 0xFFFFFFFFu
                                                 : 0xFFFF0000u;
        DebugRender::Draw(DebugRender::Text2D{0.6f, y, line, colour}, kChannel);
        y += 0.025f;
    }
}

bool ReadSpeechCache(fs::ByteStream& stream, SpeechFileSelector& selector)
{
    // Names are collected here first, so a stream that fails halfway leaves the selector as it
    // was.
    std::vector<std::string> names;
    try
    {
        fs::ByteStreamAdapter adapter(stream);
        while (stream.Tell() < stream.Length())
        {
            // Checked before each read: exactly kMaxFiles names are accepted, and any further
            // string makes the whole cache be ignored.
            if (names.size() >= SpeechFileSelector::kMaxFiles)
            {
                dbTracef("Sound -- speech cache: more than %u files, cache ignored",
                         static_cast<unsigned>(SpeechFileSelector::kMaxFiles));
                return false;
            }
            char buffer[260];
            adapter.ReadString(buffer, sizeof(buffer));
            std::string name;
            if (fs::SplitPath(buffer, nullptr, nullptr, &name, nullptr))
            {
                names.push_back(std::move(name));
            }
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        dbTracef("Sound -- speech cache is truncated or broken, no speech file is known");
        return false;
    }
    for (const std::string& name : names)
    {
        // The result is ignored on purpose of the format: a name of another form is skipped and
        // the cache still counts as read.
        selector.AddFile(name);
    }
    return true;
}

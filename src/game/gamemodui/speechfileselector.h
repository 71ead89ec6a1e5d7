#pragma once

// The index of the speech files the speech cache lists and the weighted choice among them.
// A speech file's name carries its codes in fixed-width fields (docs/formats/speechcache.md):
//
//   MIV_evt_voc_rac_trg_tk1_tk2_tk3_tk4_NN     e.g. "100_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_01"
//
// mood digit, intense digit, verbosity digit; then the event, voice, race and target-race
// codes and four token codes, three characters each ("xxx" any, '-' pads a shorter code); and
// a two-digit variant. Names of another form are not indexed. Files match a request with the
// same mood, intense flag, event and voice, a verbosity level at most the request's, and a
// race and tokens the request allows; each match weighs its target-race weight plus what its
// tokens add, and one is drawn by weight with the selector's own generator.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/random.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

namespace fs
{
class ByteStream;
}

struct SpeechFileRequest
{
    int32_t mood = 1;
    int32_t intense = 0;
    int32_t verbosity = 0;
    int32_t eventCode = -1;
    int32_t voice = -1;
    int32_t race = -1;
    int32_t targetRace = -1;
    std::array<const SpeechCodeList*, 4> tokens{};  // null: an empty token
    int32_t bothRacesWeight = 50;                   // a file for both target races
};

// The selector debug display's record of the last choice.
struct SpeechSelectorDebugInfo
{
    struct Candidate
    {
        std::string name;
        int32_t weight = 0;  // -1: a file of the request's event and voice that did not match
        bool chosen = false;
    };
    std::string request;
    std::vector<Candidate> candidates;
    int32_t total = 0;
    std::array<SpeechCodeList, 3> codes;  // event, voice, race
};

class SpeechFileSelector
{
public:
    static constexpr size_t kMaxNameLength = 127;
    static constexpr size_t kMaxFiles = 65536;

    SpeechFileSelector() : m_random(4) {}

    // Indexes a name of the speech-file form; false (nothing kept) for any other.
    bool AddFile(std::string_view name);
    size_t GetFileCount() const { return m_files.size(); }
    // Draws one matching file; false when none matches.
    bool Select(const SpeechFileRequest& request, std::string& out);
    void SetRandomSeed(uint32_t seed) { m_random.SetSeed(seed); }

    // The debug record (null while the display is off).
    SpeechSelectorDebugInfo* GetDebugInfo() const { return m_debug.get(); }
    void SetDebugInfo(std::unique_ptr<SpeechSelectorDebugInfo> info) { m_debug = std::move(info); }

    // A code as the file names write it ("xxx" for the empty code, '-' padding).
    static std::string CodeField(int32_t code);

private:
    struct File
    {
        std::string name;
        int32_t mood = 0;
        int32_t intense = 0;
        int32_t verbosity = 0;
        std::array<int32_t, 8> codes{};  // event, voice, race, target, four tokens; -1 any
    };
    // The weight of the file for the request; -1 when it does not match.
    static int32_t Weigh(const File& file, const SpeechFileRequest& request);

    std::vector<File> m_files;
    Random m_random;
    std::unique_ptr<SpeechSelectorDebugInfo> m_debug;
};

// The display: enabling makes a new record (replacing the old) and shows the channel
// "spch_select" without auto-clear; disabling forgets the record, clears and hides it.
void SetSpeechSelectorDisplay(SpeechFileSelector& selector, bool enabled);
// Draws the record into "spch_select" (nothing without one).
void DrawSpeechSelectorDisplay(const SpeechFileSelector& selector);

// The speech cache: strings (ByteStreamAdapter's form) one after another to the stream's
// end, each a speech file's path; their names go to the selector. At most kMaxFiles strings
// of at most 259 characters. False, with nothing added, for a truncated or broken stream.
bool ReadSpeechCache(fs::ByteStream& stream, SpeechFileSelector& selector);

#pragma once

// The heroes as the lobby and hero screens show them: one display record per hero of a race
// (or of the survival mode), with its texts, wargear and pictures, and the source the screens
// read them from. The front-end forms that own the hero lists install their own source; the
// default one reads the races and hero names of the mod set-up, and the survival state's
// heroes (their squads' names and icons) and whether the survival mode runs from the
// survival-mode manager. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BastionHeroRecord;
class BastionTuning;
class RaceBag;

namespace FEHelpers
{
// The race's loaded race bag (the blueprint "racebps\<race name>" of the mod set-up's race);
// null without the set-up, the group or its bag.
const RaceBag* FindRaceBag(uint8_t race);

// Picture names and paths of hero records are cut to this many bytes (a 512-byte field with
// its terminator), never inside a UTF-8 sequence.
constexpr size_t kMaxHeroImagePath = 511;
std::string CutHeroImagePath(std::string_view path);

struct HeroWargearDisplay
{
    std::u16string name;
    std::u16string secondText;
    std::string image;  // picture name, cut by CutHeroImagePath
};

struct HeroDisplay
{
    std::u16string name;
    std::u16string secondText;
    std::u16string thirdText;
    std::vector<HeroWargearDisplay> wargear;
    // Picture names and the portrait's path, each cut by CutHeroImagePath.
    std::string image;
    std::string secondImage;
    std::string portrait;
};
using HeroDisplayList = std::vector<HeroDisplay>;

// A survival hero as its information shows it. The level lists are by level (entry 0 for
// level 0); a level outside a list has no title, no picture and no unlocked item.
struct SurvivalHeroInfo
{
    HeroDisplay display;
    int32_t level = 0;
    int32_t maxLevel = 0;
    int32_t experience = 0;
    int32_t prestige = 0;
    std::vector<std::u16string> levelTitles;
    std::vector<int32_t> levelExperience;   // where each level starts; clamped to the table
    std::vector<std::string> unlockImages;  // the item unlocked at each level, "" for none
    std::vector<std::string> levelImages;   // two picture lists of the levels
    std::vector<std::string> levelSecondImages;
};
// The level, experience, prestige and the experience table from a hero's record and the
// survival tuning; the texts and pictures stay as they were.
void FillSurvivalHeroProgress(const BastionHeroRecord& record, const BastionTuning& tuning,
                              SurvivalHeroInfo& out);

class HeroListSource
{
public:
    virtual ~HeroListSource() = default;

    // The source in use: the installed one, else the default.
    static HeroListSource& Instance();
    // Installs a source (null restores the default); it stays owned by the caller.
    static void SetInstance(HeroListSource* source);

    // The race's display name; false (out unchanged) for a race the mod does not have.
    virtual bool GetRaceDisplayName(uint8_t race, std::u16string& out) const;
    // The race's heroes by hero index; empty for an unknown race.
    virtual void GetRaceHeroList(uint8_t race, HeroDisplayList& out) const;
    // The survival mode's heroes by hero index.
    virtual void GetSurvivalHeroList(HeroDisplayList& out) const;
    // The information of the survival hero of that index (its display record from the list,
    // its progress from the survival state when there is one); false for an index outside
    // the list.
    virtual bool GetSurvivalHeroInfo(int32_t index, SurvivalHeroInfo& out) const;
    // The picture name of the race's icon (its race bag's image), "" when it has none.
    virtual std::string GetRaceIconName(uint8_t race) const;
    virtual bool IsSurvivalModeActive() const;
    // The race's internal name, "" for an unknown race.
    virtual std::string GetRaceName(uint8_t race) const;
    // The race whose internal name (or alternative name) is `name`, ignoring case; 255 when
    // none has it.
    virtual uint8_t GetRaceIndex(std::string_view name) const;
    // The races a random choice draws from, in blueprint order: every race blueprint whose
    // race bag is loaded with a valid race id, and with `playableOnly` "race_is_playable".
    virtual std::vector<uint8_t> GetRandomRaceCandidates(bool playableOnly) const;
};
}  // namespace FEHelpers

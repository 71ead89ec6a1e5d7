#pragma once

// The party panels' lists, both sent as "Receive_PopulateList" with one group of values per
// entry in list order: the lobby's party panel, whose two modes show two different sources,
// and the survival mode's party panel. The forms own the sources; names from other machines
// are sent as plain text. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class BaseForm;
class SFMovie;

namespace FEHelpers
{
struct PartyPanelEntry
{
    std::string id;
    std::u16string name;
    std::u16string secondText;
    std::string image;  // picture name; "" for none (an empty url is sent)
    std::string detail;
    int32_t number = 0;
    bool firstFlag = false;
    bool secondFlag = false;
    uint16_t value = 0;
    uint16_t rating = 0;  // sent as its rating bucket
};

struct SurvivalPartyEntry
{
    std::string id;
    std::u16string name;
    std::string image;  // picture name; "" for none
    std::string detail;
    int32_t number = 0;
    bool firstFlag = false;
    bool secondFlag = false;
    std::string firstText;
    std::string secondText;
    int32_t value = 0;
    std::array<std::string, 7> slots;  // one text per wargear slot
};

// Ten values per entry, to the form's clip or to the root of a panel's own movie (nothing
// without a movie).
void SendPartyPanelList(BaseForm& form, const std::vector<PartyPanelEntry>& entries);
void SendPartyPanelList(SFMovie* movie, const std::vector<PartyPanelEntry>& entries);
// Seventeen values per entry.
void SendSurvivalPartyList(BaseForm& form, const std::vector<SurvivalPartyEntry>& entries);

// The lobby party panel's list in its current mode (0 or 1).
class PartyPanelList
{
public:
    using Source = std::function<void(int32_t mode, std::vector<PartyPanelEntry>& out)>;

    PartyPanelList(BaseForm& form, Source source) : m_form(form), m_source(std::move(source)) {}
    // Where the list goes instead of the form's clip: the movie `screen` answers at each send.
    using Screen = std::function<SFMovie*()>;
    void SetScreen(Screen screen) { m_screen = std::move(screen); }

    int32_t GetMode() const { return m_mode; }
    // Stores the mode and rebuilds the list.
    void SetMode(int32_t mode);
    // Sends the entries the source gives for the current mode.
    void Rebuild();

private:
    BaseForm& m_form;
    Source m_source;
    Screen m_screen;
    int32_t m_mode = 0;
};
}  // namespace FEHelpers

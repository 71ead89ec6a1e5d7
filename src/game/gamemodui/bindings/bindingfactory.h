#pragma once

// The HUD's binding set: the creation table every match walks once (BindingHost::
// CreateBindings), the registry of creators by binding class name that the walk builds each row
// through, and the constant keys the bindings look their widgets, events, options and cursors up
// with.
//
// The table is the same for every game mode (each binding decides for itself whether it
// applies) and its order is the order of every per-frame pass and of input dispatch. A row
// whose class has no creator in the registry is left out: nothing is made for it and the other
// rows keep their order. Adding a class is one line in RegisterBindingCreators
// (bindingfactory.cpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindinghost.h"

class Binding;

// Where a created binding goes.
enum class BindingRegistration : uint8_t
{
    List,                // appended to the host's bindings
    AbilityButtonExtra,  // handed to the ability-button manager as an extra command button
};

// One row of the creation table.
struct BindingRow
{
    int32_t number = 0;  // 1-based position in the table
    const char* className = "";
    int32_t panelSlot = Binding::kNoPanel;
    BindingHostField hostField = BindingHostField::None;
    BindingRegistration registration = BindingRegistration::List;
    // Simple buttons: the clip path of the button; command buttons: the path format of their
    // index. Null otherwise.
    const char* buttonPath = nullptr;
    int32_t buttonIndex = -1;       // command buttons: their button index
    int32_t refreshInterval = 0;    // the selection text's refresh interval field
    int32_t controlGroup = -1;      // control groups: group 0 to 9
    int32_t controlGroupKind = -1;  // control groups: kind 0 to 2
    const char* note = "";          // what the creator sets beyond the defaults
};

// 105 rows go to the list and three to the ability-button manager.
inline constexpr size_t kBindingRowCount = 108;
inline constexpr int32_t kControlGroupCount = 10;
inline constexpr int32_t kControlGroupKinds = 3;

// The creation table in creation order.
std::span<const BindingRow> GetBindingRows();
// The row of a table number; null for a number outside the table.
const BindingRow* FindBindingRow(int32_t number);

// The ability-button manager takes the extra command buttons through this.
class BindingExtraButtonOwner
{
public:
    virtual ~BindingExtraButtonOwner() = default;
    virtual void AddExtraButton(std::unique_ptr<Binding> button) = 0;
};

// Creators by binding class name. A creator builds the binding with the host and its own
// fields from the row; the walk sets the panel slot, the host field and the registration.
class BindingCreatorRegistry
{
public:
    using Creator = std::function<std::unique_ptr<Binding>(BindingHost&, const BindingRow&)>;

    // Replaces an earlier creator of the name.
    void Register(std::string_view className, Creator creator);
    // A class built by its constructor from the host alone.
    template <class BindingClass>
    void Register(std::string_view className)
    {
        Register(className, [](BindingHost& host, const BindingRow&)
                 { return std::unique_ptr<Binding>(new BindingClass(&host)); });
    }
    // Null when the class has no creator.
    const Creator* Find(std::string_view className) const;

    // The creators of the binding classes the game has, made once.
    static const BindingCreatorRegistry& Default();

private:
    std::map<std::string, Creator, std::less<>> m_creators;
};

// Fills a registry with the game's binding classes.
void RegisterBindingCreators(BindingCreatorRegistry& registry);

// What a walk of the table made, by row number in table order.
struct BindingCreationReport
{
    std::vector<int32_t> created;
    std::vector<int32_t> leftOut;  // no creator, a creator that gave nothing, or no manager
};

// Walks the table once into the host with the given creators.
BindingCreationReport CreateBindingsFrom(BindingHost& host, const BindingCreatorRegistry& creators);

// The HUD's constant keys, made together on the first call and kept until exit. A text listed
// more than once is interned each time and gives the same key.
struct BindingConstants
{
    std::vector<Dictionary::Key> clipPaths;  // parallel to GetBindingClipPathTexts()
    std::vector<Dictionary::Key> events;     // parallel to GetBindingEventTexts()
    std::vector<Dictionary::Key> settings;   // parallel to GetBindingSettingTexts()
    std::vector<Dictionary::Key> cursors;    // parallel to GetBindingCursorTexts()

    dca::Key objectiveArrow;         // "UI/objective_arrow_00"
    dca::Key objectiveArrowTerrain;  // "UI/objective_arrow_terrain_00"

    // The entity-state codes of the UI's entity-state lookup.
    int32_t stateOut = -1;      // "out": out of action
    int32_t stateDie = -1;      // "die"
    int32_t stateVehicle = -1;  // "veh": of a vehicle squad

    // The key of one of the texts above; the invalid key for any other text.
    Dictionary::Key Find(std::string_view text) const;
};

const BindingConstants& GetBindingConstants();

// The texts of the constant keys, in creation order, repeats included.
std::span<const char* const> GetBindingClipPathTexts();
std::span<const char* const> GetBindingEventTexts();
std::span<const char* const> GetBindingSettingTexts();
std::span<const char* const> GetBindingCursorTexts();

// Up to three characters of the text lower-cased, packed into 32 bits with the first in the
// lowest byte; -1 for an empty text.
int32_t PackBindingShortCode(std::string_view text);

// The request-made kickers (objective text, level-up, wargear drop), where each kicker sits on
// the screen, our kicker movies against the classes' clip paths, and the kicker hooks in a
// decorator manager playing our movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/observable.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/util/resource/warehouse.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/gamemodui/decorators/kickerfactory.h"
#include "game/gamemodui/decorators/levelupkickerdecorator.h"
#include "game/gamemodui/decorators/objectivetextkickerdecorator.h"
#include "game/gamemodui/decorators/textkickerdecorator.h"
#include "game/gamemodui/decorators/wargeardropkickerdecorator.h"
#include "game/gamemodui/testvisual.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// The alias in SetUp is registered under this name and TearDown removes it by the same name, so
// both must use this constant.
constexpr const char* kDataSource = "kickerdecorators-data";

GFxPtr<GFxMovieView> NewView()
{
    // All views share one static definition, but each call creates its own instance, so a test's
    // journal and call counts start from nothing.
    static GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("kicker.uid", 320.0f, 64.0f)};
    return GFxPtr<GFxMovieView>(definition->CreateInstance(true));
}

RecordingMovieView& Recording(const GFxPtr<GFxMovieView>& view)
{
    // The cast is unchecked, so only views from NewView may come here. The views in
    // KickerHooksTest are runtime ones (GFxMovieViewImpl) and are read through Clip instead.
    return *static_cast<RecordingMovieView*>(view.Get());
}

// The arguments after the clip path of the newest call of `method` on `path`.
std::vector<GFxStoredValue> LastCall(const GFxPtr<GFxMovieView>& view, const char* method,
                                     const std::string& path)
{
    // Stays empty when no call matches, so a caller that reads element 0 relies on the call having
    // been made.
    std::vector<GFxStoredValue> last;
    Recording(view).Journal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            // The clip path travels as the first argument of the call. The emptiness test has to
            // come before args[0] is read.
            if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                !entry.args.empty() && entry.args[0].GetString() == path)
            {
                // Each match overwrites the one before, which leaves the last entry visited.
                // Starting at begin() + 1 drops the path, so element 0 is the first real argument.
                last.assign(entry.args.begin() + 1, entry.args.end());
            }
        });
    return last;
}

// A UI entity whose visual stands at `position` and reaches up to `top`; its bounding box is
// `boxHeight` high.
struct TestUnit
{
    // `top` is a height in the world, not a distance from the origin: position.y 2 with top 7
    // reaches 5 above the origin. It only shapes the visual's bounds, while `boxHeight` only
    // shapes the entity's box, so a test can tell which of the two a kicker uses.
    TestUnit(uint32_t id, const Math::Vector3f& position, float top, float boxHeight)
        : visual(static_cast<int32_t>(id))
    {
        UIEntityState state;
        // The box starts at y = 1 rather than 0, so its height and its upper edge differ. With a
        // boxHeight of 2.5 the box runs from 1 to 3.5, and a kicker that used the upper edge alone
        // would be off by 1.
        state.boundsMin = {0.0f, 1.0f, 0.0f};
        state.boundsMax = {1.0f, 1.0f + boxHeight, 1.0f};
        entity = std::make_unique<UIEntity>(id, nullptr, false, state, nullptr, 0u, -1);
        Math::Matrix43f transform;
        transform.SetIdentityWithTranslation(position);
        visual.SetTransform(transform);
        // Taking the lower of origin and top keeps the minimum under the maximum even for a visual
        // that lies below its origin: position.y 3 with top 1 gives 0 to 1, where the origin alone
        // would give 2 to 1.
        visual.SetBounds({{position.x - 1.0f, std::min(position.y, top) - 1.0f, position.z - 1.0f},
                          {position.x + 1.0f, top, position.z + 1.0f}});
        // One link object is registered on both sides, so the visual leads to its entity and the
        // entity to its visual.
        auto* link = new UIAnimator(&visual, entity.get());
        visual.SetUI(link);
        entity->SetAnimator(link);
    }

    // The entity outlives the visual, whose link reads it as it goes.
    std::unique_ptr<UIEntity> entity;
    // Members are destroyed in reverse order of declaration, so this one must stay declared after
    // `entity` to go first.
    uitest::TestVisual visual;
};

TEST(ObjectiveTextKickerTest, ItsTextAndColourAndItsClosingPart)
{
    GFxPtr<GFxMovieView> view = NewView();
    ObjectiveTextKickerDecorator kicker(view.Get());
    EXPECT_EQ(kicker.GetKind(), 5);
    ASSERT_NE(kicker.GetTextWidget(), nullptr);
    EXPECT_EQ(kicker.GetWidgetCount(), 1u);
    kicker.SetText(u"Capture the relay");
    // The colour is set twice on purpose; the count of one further down shows that an unchanged
    // colour is not sent again.
    kicker.SetTextColour(0xFFFFFFFFu);
    kicker.SetTextColour(0xFFFFFFFFu);
    EXPECT_EQ(LastCall(view, "Receive_SetText", "/kicker/kicker_text")[0].GetStringW(),
              u"Capture the relay");
    EXPECT_EQ(Recording(view).InvokeCount("Receive_SetTextColor"), 1u);

    // Closing plays the closing part; the timeline's end then finishes the kicker.
    kicker.PlayClosing();
    EXPECT_EQ(LastCall(view, "Receive_SetFrame", "/kicker/kicker_text"),
              (std::vector<GFxStoredValue>{GFxStoredValue::String("closing"),
                                           GFxStoredValue::Bool(true)}));
    EXPECT_FALSE(kicker.IsFinished());
    // The recording view is told of the timeline's end by hand. Before this command the kicker
    // must still count as unfinished, even though its closing part has been asked for.
    Recording(view).RaiseFSCommand("OnTimelineComplete", "");
    EXPECT_TRUE(kicker.IsFinished());
}

// The raise is the visual's top less its origin, plus 3. For a single entity the difference may be
// negative: 1 - 3 = -2 gives a raise of 1. For a squad the highest member counts and the
// difference stops at 0, so the same unit as a squad's only member gives 3.
TEST(ObjectiveTextKickerTest, TheTextFloatsThreeAboveTheHighestVisual)
{
    TestUnit tall(1, {0.0f, 2.0f, 0.0f}, 7.0f, 1.0f);    // 5 above its origin
    TestUnit short_(2, {4.0f, 1.0f, 0.0f}, 2.5f, 1.0f);  // 1.5
    TestUnit sunk(3, {8.0f, 3.0f, 0.0f}, 1.0f, 1.0f);    // -2: below its origin
    UISquad squad(100, nullptr, UISquadState{}, nullptr);
    // The shorter unit joins first, so a rule that took the first member would give 1.5 + 3 = 4.5
    // instead of the expected 8.
    squad.AddMember(short_.entity.get(), true);
    squad.AddMember(tall.entity.get(), true);
    UISquad sunken(101, nullptr, UISquadState{}, nullptr);
    sunken.AddMember(sunk.entity.get(), true);
    UIEntityState state;
    UIEntity bare(4, nullptr, false, state, nullptr, 0u, -1);  // no visual

    struct Case
    {
        const char* name;
        // Entity, squad and point targets are set through different methods, so each case brings
        // its own call.
        std::function<void(Decorator&)> target;
        float raise;
    };
    const Case cases[] = {
        {"entity", [&](Decorator& d) { d.SetTargetEntity(tall.entity.get()); }, 8.0f},
        {"entity below its origin", [&](Decorator& d) { d.SetTargetEntity(sunk.entity.get()); },
         1.0f},
        {"entity without a visual", [&](Decorator& d) { d.SetTargetEntity(&bare); }, 3.0f},
        {"squad: its highest member", [&](Decorator& d) { d.SetTargetSquad(&squad); }, 8.0f},
        {"squad below its origins, never below 0", [&](Decorator& d) { d.SetTargetSquad(&sunken); },
         3.0f},
        {"point",
         [&](Decorator& d) {
             d.SetTargetPosition({1.0f, 2.0f, 3.0f});
         },
         3.0f},
    };
    for (const Case& c : cases)
    {
        // A new view and kicker for each case keep the target of one case from reaching the next.
        GFxPtr<GFxMovieView> view = NewView();
        ObjectiveTextKickerDecorator kicker(view.Get());
        c.target(kicker);
        EXPECT_FLOAT_EQ(kicker.GetRaise(), c.raise) << c.name;
    }
}

// The raise comes from the box height of the first member (2.5), neither from the taller box of
// the second (6) nor from the tops of the visuals (9). This sets it apart from the objective text,
// which goes by the highest visual.
TEST(LevelUpKickerTest, ItHasNoWidgetsAndStandsOnTheFirstMembersBox)
{
    TestUnit first(1, {0.0f, 0.0f, 0.0f}, 9.0f, 2.5f);
    TestUnit second(2, {2.0f, 0.0f, 0.0f}, 9.0f, 6.0f);
    UISquad squad(100, nullptr, UISquadState{}, nullptr);
    squad.AddMember(first.entity.get(), true);
    squad.AddMember(second.entity.get(), true);

    GFxPtr<GFxMovieView> view = NewView();
    LevelUpKickerDecorator kicker(view.Get());
    EXPECT_EQ(kicker.GetKind(), 6);
    EXPECT_EQ(kicker.GetWidgetCount(), 0u);
    // Creating the kicker sends no text to the movie, which fits its having no widgets.
    EXPECT_EQ(Recording(view).InvokeCount("Receive_SetText"), 0u);
    kicker.SetTargetSquad(&squad);
    EXPECT_FLOAT_EQ(kicker.GetRaise(), 2.5f);
    // Only a squad target is raised.
    kicker.SetTargetEntity(second.entity.get());
    EXPECT_FLOAT_EQ(kicker.GetRaise(), 0.0f);
    kicker.SetTargetPosition({1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(kicker.GetRaise(), 0.0f);
    // A squad that lost its members is a lost point.
    kicker.SetTargetSquad(&squad);
    // Both members must go before the check: with only the first removed, the second would still
    // be there to stand on.
    squad.RemoveMember(first.entity.get());
    squad.RemoveMember(second.entity.get());
    EXPECT_FLOAT_EQ(kicker.GetRaise(), 0.0f);

    Recording(view).RaiseFSCommand("OnTimelineComplete", "");
    EXPECT_TRUE(kicker.IsFinished());
}

TEST(WargearDropKickerTest, ItemNameColourAndIcon)
{
    GFxPtr<GFxMovieView> view = NewView();
    WargearDropKickerDecorator kicker(view.Get());
    EXPECT_EQ(kicker.GetKind(), 12);
    EXPECT_EQ(kicker.GetWidgetCount(), 2u);
    kicker.SetItem(u"Power Sword", 0xFFA040FFu, "wargear/power_sword");
    EXPECT_EQ(LastCall(view, "Receive_SetText", "/kicker/item_name_txt")[0].GetStringW(),
              u"Power Sword");
    // The top byte of the colour is dropped on the way to the movie: 0xFFA040FF arrives as the
    // number 0xA040FF.
    EXPECT_EQ(LastCall(view, "Receive_SetTextColor", "/kicker/item_name_txt")[0].GetNumber(),
              0xA040FF);
    EXPECT_EQ(LastCall(view, "Receive_LoadMovie", "/kicker/icon/image")[0].GetString(),
              "img://wargear/power_sword");
    // The same colour is not sent twice; no icon unloads the picture.
    kicker.SetItem(u"Power Sword", 0xFFA040FFu, nullptr);
    EXPECT_EQ(Recording(view).InvokeCount("Receive_SetTextColor"), 1u);
    EXPECT_EQ(LastCall(view, "Receive_LoadMovie", "/kicker/icon/image")[0].GetString(), "");
}

// Place scales the projected point by 0.85 of the whole grid's size, takes off a share of the grid
// and, for the top only, half the movie's height. The movie's width is not a parameter, so the
// left edge does not depend on it. Fractions are cut toward zero at the end.
TEST(WargearDropKickerTest, ItSitsAt85PercentOfTheProjectedPointNotCentredOnIt)
{
    struct Case
    {
        // The projected point as a fraction of the whole grid, from 0 to 1 in these cases.
        double sx, sy;
        int32_t columns, rows, cellWidth, cellHeight, height;
        // The two axes take off different shares of the grid. Two columns of 320 cost 160, half a
        // cell, as in the last case; two rows of 600 cost 600, a whole cell. One formula cannot
        // serve both.
        int32_t left, top;
    };
    const Case cases[] = {
        // 0.85 x 800 x 0.5 = 340 (centred would be 400 less half the width); 255 - 32.
        {0.5, 0.5, 1, 1, 800, 600, 64, 340, 223},
        {0.0, 0.0, 1, 1, 800, 600, 64, 0, -32},
        {1.0, 1.0, 1, 1, 800, 600, 64, 680, 478},
        // 25.5 - 32 = -6.5 is cut toward zero.
        {0.5, 0.05, 1, 1, 800, 600, 64, 340, -6},
        // 0.85 x 2400 x 0.5 = 1020, less 2 half cells; 510 - 600 - 32.
        {0.5, 0.5, 3, 2, 800, 600, 64, 220, -122},
        // An odd height: half of 65 is 32.5 in double precision; 255 - 32.5 = 222.5.
        {0.5, 0.5, 1, 1, 800, 600, 65, 340, 222},
        // 0.85 x 640 x (1/3) = 181.33.
        {1.0 / 3.0, 0.25, 2, 1, 320, 480, 20, 181 - 160, 92},
    };
    for (const Case& c : cases)
    {
        int32_t left = 0;
        int32_t top = 0;
        WargearDropKickerDecorator::Place(c.sx, c.sy, c.columns, c.rows, c.cellWidth, c.cellHeight,
                                          c.height, left, top);
        EXPECT_EQ(left, c.left) << c.sx << " " << c.columns;
        EXPECT_EQ(top, c.top) << c.sy << " " << c.rows;
    }
}

// Exposes the projection of the decorator base.
class Projection : public Decorator
{
public:
    using Decorator::ProjectToScreen;
};

TEST(KickerPlacementTest, EachKickerPlacesItsMovieByItsOwnRule)
{
    // The camera manager exists for this test alone: it is created before the first projection and
    // destroyed after the blocks below have let go of their kickers.
    ra::CameraManager::Create();

    TestUnit unit(1, {1.0f, 0.5f, 20.0f}, 2.5f, 4.0f);
    UISquad squad(100, nullptr, UISquadState{}, nullptr);
    squad.AddMember(unit.entity.get(), true);
    // The position is read back from the entity, so the expected values start from the same point
    // that an entity target uses.
    const Math::Vector3f at = unit.entity->GetPosition();
    constexpr int32_t kCellWidth = 800;
    constexpr int32_t kCellHeight = 600;
    constexpr int32_t kWidth = 200;
    constexpr int32_t kHeight = 60;
    // ASSERT_TRUE can only stand in a function that returns void, so the projected point comes
    // back through references. A failure leaves this lambda, not the whole test.
    auto project = [](const Math::Vector3f& point, float& sx, float& sy)
    { ASSERT_TRUE(Projection::ProjectToScreen(point, sx, sy)); };
    // Passes copies of the size and checks them afterwards: a kicker may move its movie but must
    // not resize it. The position is what each block then compares.
    auto place = [&](Decorator& decorator, int32_t& left, int32_t& top)
    {
        int32_t width = kWidth;
        int32_t height = kHeight;
        decorator.AdjustViewport(kCellWidth, kCellHeight, 1.0f, left, top, width, height);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
    };
    float plainX = 0.0f;
    float plainY = 0.0f;
    project(at, plainX, plainY);

    {
        // Objective text: centred, raised by the visual (2 above the origin) + 3.
        GFxPtr<GFxMovieView> view = NewView();
        ObjectiveTextKickerDecorator kicker(view.Get());
        kicker.SetTargetEntity(unit.entity.get());
        float sx = 0.0f;
        float sy = 0.0f;
        project({at.x, at.y + 5.0f, at.z}, sx, sy);
        // Makes sure the raise is visible on the screen. If the raised and the plain point
        // projected to the same height, the check of `top` could not tell whether the raise was
        // applied.
        ASSERT_NE(sy, plainY);
        int32_t left = 0;
        int32_t top = 0;
        place(kicker, left, top);
        // Centring takes off half the size, 100 across and 30 down, and only then cuts the result
        // toward zero.
        EXPECT_EQ(left, static_cast<int32_t>(std::trunc(kCellWidth * sx - kWidth / 2)));
        EXPECT_EQ(top, static_cast<int32_t>(std::trunc(kCellHeight * sy - kHeight / 2)));
    }
    {
        // Level-up: stands on the point raised by the first member's box (4 high).
        GFxPtr<GFxMovieView> view = NewView();
        LevelUpKickerDecorator kicker(view.Get());
        kicker.SetTargetSquad(&squad);
        // Taken from the kicker's own target, so the expected value does not depend on how a squad
        // works out its position.
        const Math::Vector3f squadAt = kicker.GetTarget().GetPosition();
        float sx = 0.0f;
        float sy = 0.0f;
        project({squadAt.x, squadAt.y + 4.0f, squadAt.z}, sx, sy);
        int32_t left = 0;
        int32_t top = 0;
        place(kicker, left, top);
        EXPECT_EQ(left, static_cast<int32_t>(std::trunc(kCellWidth * sx - kWidth / 2)));
        // The movie's lower edge stands on the point, so the full height of 60 is taken off
        // instead of half. The projected height is cut to an integer first.
        EXPECT_EQ(top, static_cast<int32_t>(std::trunc(kCellHeight * sy)) - kHeight);
    }
    {
        // Wargear drop: 85 % of the projected point.
        GFxPtr<GFxMovieView> view = NewView();
        WargearDropKickerDecorator kicker(view.Get());
        kicker.SetTargetPosition(at);
        int32_t left = 0;
        int32_t top = 0;
        place(kicker, left, top);
        int32_t expectedLeft = 0;
        int32_t expectedTop = 0;
        // The expected values come from Place itself with a grid of one column and one row. Its
        // arithmetic has a test of its own, so this block only checks that the kicker hands over
        // the right point and sizes.
        WargearDropKickerDecorator::Place(plainX, plainY, 1, 1, kCellWidth, kCellHeight, kHeight,
                                          expectedLeft, expectedTop);
        EXPECT_EQ(left, expectedLeft);
        EXPECT_EQ(top, expectedTop);
        // Shows that this kicker really differs from the centred ones at the point used here, so
        // the two rules cannot be mistaken for each other.
        EXPECT_NE(left, static_cast<int32_t>(std::trunc(kCellWidth * plainX - kWidth / 2)));
    }
    {
        // Text kicker: centred on the point raised by the kicker offset (none without a UI
        // tuning).
        GFxPtr<GFxMovieView> view = NewView();
        TextKickerDecorator kicker(view.Get());
        EXPECT_FLOAT_EQ(kicker.GetKickerOffset().y, 0.0f);
        kicker.SetTargetPosition(at);
        int32_t left = 0;
        int32_t top = 0;
        place(kicker, left, top);
        // Uses the plain projection with no raise, because the offset was just checked to be 0.
        EXPECT_EQ(left, static_cast<int32_t>(std::trunc(kCellWidth * plainX - kWidth / 2)));
        EXPECT_EQ(top, static_cast<int32_t>(std::trunc(kCellHeight * plainY - kHeight / 2)));
    }
    ra::CameraManager::Destroy();
}

// ---------------------------------------------------------------------------------------------
// Our movies

GFxMovieData LoadMovie(const char* file)
{
    GFxMovieData movie;
    std::string error;
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    // A function that returns a value cannot use ASSERT, so an unset variable is recorded as a
    // failure and the load goes on from the current directory.
    EXPECT_NE(root, nullptr);
    EXPECT_TRUE(LoadUIDescriptionFile(std::string(root != nullptr ? root : ".") +
                                          "/data/GameAssets/Data/UI/movies/decorators/" + file,
                                      movie, error))
        << error;
    return movie;
}

// The paths are asked from live kicker objects, not written down again here. Renaming a clip in a
// class without changing its movie, or the other way round, therefore fails this test.
TEST(KickerMoviesTest, OurMoviesHaveEveryClipAndLabelTheKickersUse)
{
    struct Case
    {
        const char* file;
        // A function rather than a finished list, so the kickers are built inside the loop and a
        // failure there carries the movie's name from SCOPED_TRACE.
        std::function<std::vector<std::string>()> widgets;
        // Clip and label pairs the code sends.
        std::vector<std::pair<std::string, std::string>> labels;
    };
    auto textKicker = []
    {
        std::vector<std::string> paths;
        // Each style is a clip of its own in the same movie, and the widgets lie inside it, so all
        // three styles must be walked to collect every path.
        for (const char* style : {"default_kicker", "grakka_kicker", "rear_hit_kicker"})
        {
            GFxPtr<GFxMovieView> view = NewView();
            TextKickerDecorator kicker(view.Get());
            // The flag brings in the shadow widget, the third of the three counted below along
            // with the style clip and the text.
            kicker.SetStyleFlags(TextKickerDecorator::kStyleDropShadow);
            kicker.SetStyle(Dictionary::Instance().GetKey(style));
            EXPECT_EQ(kicker.GetWidgetCount(), 3u) << style;
            const SFWidget* widgets[] = {kicker.GetStyleClip(), kicker.GetTextWidget(),
                                         kicker.GetDropShadowWidget()};
            for (const SFWidget* widget : widgets)
            {
                // The paths are stored as strings of their own, since the kicker that supplied
                // them ends with this loop pass.
                paths.push_back(widget->GetClipPath());
            }
        }
        return paths;
    };
    auto objective = []
    {
        GFxPtr<GFxMovieView> view = NewView();
        ObjectiveTextKickerDecorator kicker(view.Get());
        return std::vector<std::string>{kicker.GetTextWidget()->GetClipPath()};
    };
    auto wargear = []
    {
        GFxPtr<GFxMovieView> view = NewView();
        WargearDropKickerDecorator kicker(view.Get());
        // The `image` clip inside the icon is not one of the kicker's two widgets but receives the
        // picture, so its path is added by hand.
        const std::string icon = kicker.GetIconWidget()->GetClipPath();
        return std::vector<std::string>{kicker.GetNameWidget()->GetClipPath(), icon,
                                        icon + "/image"};
    };
    const Case cases[] = {
        {"text_kicker.uid",
         textKicker,
         {{"/default_kicker", "start"},
          {"/grakka_kicker", "start"},
          {"/rear_hit_kicker", "start"}}},
        {"objective_text_kicker.uid",
         objective,
         {{"/kicker/kicker_text", "start"}, {"/kicker/kicker_text", "closing"}}},
        {"level_up.uid", [] { return std::vector<std::string>{}; }, {}},
        {"wargear_drop.uid", wargear, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const GFxMovieData movie = LoadMovie(c.file);
        UIContract contract;
        contract.widgetPaths = c.widgets();
        contract.events = {"OnTimelineComplete"};
        // The check returns a list of what the movie lacks, and an empty list means that the
        // contract is met. The level-up movie names no widgets, so for it the contract is only the
        // event.
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
        for (const auto& [clip, label] : c.labels)
        {
            const int32_t index = movie.FindClip(clip);
            // Must stop the test, because the index is used as a subscript on the next line and a
            // negative one would read outside the clips.
            ASSERT_GE(index, 0) << clip;
            // FindLabel gives a frame number, and 0 stands for a label that is not there.
            EXPECT_NE(movie.clips[static_cast<size_t>(index)].FindLabel(label), 0u)
                << clip << " " << label;
        }
    }
}

// The kicker hooks in a decorator manager, with our movies read by the movie loader and
// played by the runtime.
class KickerHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        // Stops here when the variable is unset, since the next statement builds a string from the
        // pointer.
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        ASSERT_TRUE(SFMovieLoader::Create("english"));
        SFMovieManager::Create();
        DecoratorFactory factory;
        SetKickerHooks(factory);
        // Replaces the hook that SetKickerHooks has just filled in, so it has to come after it.
        // The new one still makes the kicker through CreateTextKicker and only notes it in `pool`,
        // which gives the tests access to the manager's own kickers.
        factory.createTextKicker = [this]
        {
            Decorator* kicker = CreateTextKicker();
            pool.push_back(dynamic_cast<TextKickerDecorator*>(kicker));
            return kicker;
        };
        manager = std::make_unique<DecoratorManager>(std::move(factory));
        // Works off the movie requests of the pooled kickers, so that each has its view before a
        // test begins.
        Apply();
        UIEntityState state;
        state.flags = 0x18;
        lookup.AddPendingEntity(
            std::make_unique<UIEntity>(1, nullptr, false, state, nullptr, 0u, -1));
        // An added entity is only pending until Commit, and the tests look up entity 1 by its id.
        lookup.Commit();
    }
    void TearDown() override
    {
        // The manager goes first, while the movie manager, the loader and the lookup still exist.
        // The rest follows in roughly the reverse order of SetUp, with the file alias last.
        manager.reset();
        lookup.Clear();
        SFMovieManager::Destroy();
        SFMovieLoader::Destroy();
        Inv::Warehouse::Instance().Flush();
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    void Apply() { SFMovieManager::Instance()->ProcessRequestQueue(); }
    // Runs one step of the manager and then the movie requests it raised. A kicker made by the
    // step therefore already has its movie when this returns.
    void Step()
    {
        DecoratorFrame frame;
        frame.lookup = &lookup;
        manager->Step(frame, true);
        Apply();
    }
    // Plays the movie for a number of frames (at 30 a second).
    static void Play(Decorator& decorator, int frames)
    {
        // Only the movie of this one decorator moves on. Kickers that are not played stand still,
        // which lets a test compare them; 60 frames are two seconds.
        GFxPtr<GFxMovieView> view(decorator.GetMovieView());
        for (int i = 0; i < frames; ++i)
        {
            view->Advance(1.0f / 30.0f);
        }
    }
    // Works only on views of the runtime, where clips can be looked up by path. A clip that is not
    // found fails the test but yields an empty static instance, so the caller can go on reading a
    // valid reference.
    static const GFxClipInstance& Clip(const Decorator& decorator, const char* path)
    {
        GFxPtr<GFxMovieView> view(decorator.GetMovieView());
        const auto* runtime = dynamic_cast<const GFxMovieViewImpl*>(view.Get());
        static const GFxClipInstance none;
        const GFxClipInstance* clip = runtime != nullptr ? runtime->FindClip(path) : nullptr;
        EXPECT_NE(clip, nullptr) << path;
        return clip != nullptr ? *clip : none;
    }

    ast::Observable<IUIWorldObserver> observers;
    // Built from a reference to `observers`, so it must be declared after it.
    UIWorldLookup lookup{observers};
    // Plain pointers to the pooled text kickers in the order they were made. They own nothing.
    std::vector<TextKickerDecorator*> pool;
    std::unique_ptr<DecoratorManager> manager;
};

TEST_F(KickerHooksTest, AQueuedEntityTextShowsOnAPooledKickerAndTheKickerComesBackFree)
{
    ASSERT_EQ(pool.size(), DecoratorManager::kTextKickerCount);
    for (TextKickerDecorator* kicker : pool)
    {
        ASSERT_TRUE(kicker->HasMovieView());
        EXPECT_FALSE(kicker->IsVisible());
        EXPECT_TRUE(kicker->IsFree());
    }
    manager->QueueEntityText(
        1, Localizer::String2LocString("+25"), static_cast<int32_t>(0xFF40FF40),
        Dictionary::Instance().GetKey("default_kicker"), TextKickerDecorator::kStyleDropShadow, 7);
    // The request only waits in the queue until this step; then the first pooled kicker takes it
    // and the second stays free.
    Step();
    TextKickerDecorator& kicker = *pool[0];
    EXPECT_EQ(manager->GetBusyTextKickerCount(), 1u);
    EXPECT_TRUE(kicker.IsVisible());
    EXPECT_FALSE(kicker.IsFree());
    EXPECT_EQ(kicker.GetDedupId(), 7);
    EXPECT_EQ(kicker.GetTarget().GetUIEntity(), lookup.FindUIEntity(1));
    EXPECT_TRUE(pool[1]->IsFree());
    EXPECT_FALSE(IsTextKickerFree(kicker));

    // The movie shows the style with its text and shadow, and plays "start".
    const GFxClipInstance& style = Clip(kicker, "/default_kicker");
    EXPECT_TRUE(style.visible);
    EXPECT_TRUE(style.playing);
    const GFxClipInstance& text = Clip(kicker, "/default_kicker/kicker/kicker_text");
    EXPECT_EQ(text.text, u"+25");
    // The mask leaves out the top byte, so only red, green and blue are compared: 0xFF40FF40
    // becomes 0x40FF40.
    EXPECT_EQ(text.textColor & 0xFFFFFFu, 0x40FF40u);
    EXPECT_TRUE(Clip(kicker, "/default_kicker/kicker/drop_shadow").visible);
    EXPECT_EQ(Clip(kicker, "/default_kicker/kicker/drop_shadow").text, u"+25");
    EXPECT_FALSE(Clip(kicker, "/grakka_kicker").visible);

    // The timeline runs to its end by itself: the kicker is free and hidden, never finished.
    Play(kicker, 60);
    EXPECT_TRUE(kicker.IsFree());
    EXPECT_FALSE(kicker.IsFinished());
    EXPECT_FALSE(kicker.IsVisible());
    // Once it is free the kicker has let go of its widgets, and its style clip is hidden, stopped
    // and back on frame 1, ready for the next text.
    EXPECT_EQ(kicker.GetWidgetCount(), 0u);
    EXPECT_FALSE(Clip(kicker, "/default_kicker").visible);
    EXPECT_FALSE(Clip(kicker, "/default_kicker").playing);
    EXPECT_EQ(Clip(kicker, "/default_kicker").frame, 1u);
    EXPECT_TRUE(IsTextKickerFree(kicker));
    // The manager takes it back into its pool at its next step.
    Step();
    EXPECT_EQ(manager->GetBusyTextKickerCount(), 0u);
}

TEST_F(KickerHooksTest, TheRequestMadeKickersPlayOurMoviesToTheirEnd)
{
    // The lookup takes ownership of the squad, so the plain pointer is kept beforehand in order to
    // add the member after Commit.
    UISquad* squad = nullptr;
    {
        auto made = std::make_unique<UISquad>(100, nullptr, UISquadState{}, nullptr);
        squad = made.get();
        lookup.AddPendingSquad(std::move(made));
        lookup.Commit();
        squad->AddMember(lookup.FindUIEntity(1), true);
    }
    // The same position serves as the key for closing later on. The second objective text hangs on
    // the squad, so closing by position reaches only the first.
    const Math::Vector3f at{4.0f, 0.0f, 9.0f};
    manager->QueueObjectiveTextAtPosition(at, Localizer::String2LocString("Hold the bridge"));
    manager->QueueObjectiveTextOnSquad(100, Localizer::String2LocString("Escort them"));
    manager->QueueLevelUp(100, 3, -1);
    manager->QueueWargearDrop(at, Localizer::String2LocString("Iron Halo"),
                              static_cast<int32_t>(0xFFFFC040), "wargear/iron_halo");
    Step();
    // The kickers stand in the order they were queued, which the four casts below depend on.
    ASSERT_EQ(manager->GetActiveKickerCount(), 4u);
    auto* early = dynamic_cast<ObjectiveTextKickerDecorator*>(manager->GetActiveKicker(0));
    auto* late = dynamic_cast<ObjectiveTextKickerDecorator*>(manager->GetActiveKicker(1));
    auto* level = dynamic_cast<LevelUpKickerDecorator*>(manager->GetActiveKicker(2));
    auto* drop = dynamic_cast<WargearDropKickerDecorator*>(manager->GetActiveKicker(3));
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(Clip(*early, "/kicker/kicker_text").text, u"Hold the bridge");
    EXPECT_EQ(Clip(*drop, "/kicker/item_name_txt").text, u"Iron Halo");
    EXPECT_EQ(Clip(*drop, "/kicker/item_name_txt").textColor & 0xFFFFFFu, 0xFFC040u);
    EXPECT_EQ(Clip(*drop, "/kicker/icon/image").image, "wargear/iron_halo");

    // One objective text is closed early by the manager: it plays its closing part and ends
    // first.
    Play(*early, 20);
    Play(*late, 20);
    manager->CloseObjectiveTextAtPosition(at);
    // Closing moves the clip to its "closing" label at once, without another step of the manager.
    EXPECT_EQ(Clip(*early, "/kicker/kicker_text").frame,
              Clip(*early, "/kicker/kicker_text").node->FindLabel("closing"));
    Play(*early, 25);
    // After the same 45 frames in all, the closed text has finished and the other has not. Left
    // alone, that one needs more than 45 frames and at most 165.
    Play(*late, 25);
    EXPECT_TRUE(early->IsFinished());
    EXPECT_FALSE(late->IsFinished());
    Play(*late, 120);
    EXPECT_TRUE(late->IsFinished());
    // These two have not been played yet, so they are still on their way although both objective
    // texts are done.
    EXPECT_FALSE(level->IsFinished());
    EXPECT_FALSE(drop->IsFinished());
    Play(*level, 60);
    Play(*drop, 90);
    EXPECT_TRUE(level->IsFinished());
    EXPECT_TRUE(drop->IsFinished());
    // Finished kickers stay in the active list until the manager's next step, which clears all
    // four.
    Step();
    EXPECT_EQ(manager->GetActiveKickerCount(), 0u);
}
}  // namespace

// The tutorial panel's slot (48) found through the table of live panel movies.

#include <gtest/gtest.h>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// Null without a movie manager, without a movie in the slot, or once the slot is cleared;
// the slot's live movie otherwise, never another slot's.
TEST(PanelMovieSlot, Panel48IsTheLiveMovieOfItsSlotOnly)
{
    EXPECT_EQ(GetPanel48Movie(), nullptr);
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("tutorial.uid", 800.0f, 600.0f)};
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    auto* movie = new SFMovie(view.Get(), "tutorial");
    SFMovieManager::Instance()->AddMovie(movie, 3);
    SFMovieManager::Instance()->Update(0.0f);
    EXPECT_EQ(GetPanel48Movie(), nullptr);
    SetPanelMovieID(PanelMovieIDs::kUIDimmer, movie->GetMovieId());
    EXPECT_EQ(GetPanel48Movie(), nullptr);
    SetPanelMovieID(PanelMovieIDs::kTutorial, movie->GetMovieId());
    EXPECT_EQ(GetPanel48Movie(), movie);
    ClearPanelMovieID(PanelMovieIDs::kTutorial);
    ClearPanelMovieID(PanelMovieIDs::kUIDimmer);
    EXPECT_EQ(GetPanel48Movie(), nullptr);
    SFMovieManager::Destroy();
}
}  // namespace

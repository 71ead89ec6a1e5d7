/*
 * Checks that event controllers survive saving, loading, copying and cloning by comparing their
 * serialized bytes. Helpers write a controller to a byte buffer and read one back, so a test can
 * change or reload a controller and compare whole states at once. Key ids come from a shared
 * counter and controller ids from the constructor or the factory. Neither is restored by a load,
 * so tests that expect exact key ids reset the counter first.
 */
#include "game/nis/eventcontroller.h"

#include <gtest/gtest.h>

#include <string>

#include "game/nis/controllerfactory.h"
#include "game/nis/nisevents.h"
#include "support/chunkbytes.h"

namespace
{
using testsupport::Bytes;

Bytes Saved(const NIS::EventController& controller)
{
    return testsupport::Write([&](fs::Chunky& chunky) { controller.Save(chunky); });
}

// The id is the caller's, since loading leaves it alone. The default 7 differs from the ids of the
// controllers saved below (3, 4 and 9), so finding 7 after a load shows that the id did not come
// from the bytes.
std::unique_ptr<NIS::EventController> Loaded(const Bytes& bytes, int32_t id = 7)
{
    auto controller = std::make_unique<NIS::EventController>(id);
    testsupport::Read(bytes, [&](fs::Chunky& chunky) { controller->Load(chunky); });
    return controller;
}

// A controller of camera cuts at 0.5 and 2.5 s (ids 10 and 11).
std::unique_ptr<NIS::EventController> MakeCuts()
{
    auto controller = std::make_unique<NIS::EventController>(3);
    controller->Init(Dictionary::Instance().GetKey("Camera Cuts"), NIS::kEventCameraCut);
    auto second = std::make_unique<NIS::EventCameraCut>(11, 2.5f);
    second->cameraName = "camera_two";
    auto first = std::make_unique<NIS::EventCameraCut>(10, 0.5f);
    first->cameraName = "camera_one";
    // Both insertions return index 0: the 2.5 s key enters an empty channel, then the 0.5 s key
    // sorts in front of it. Key 0 is therefore id 10 and key 1 is id 11. The checks are EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(controller->GetChannel()->AddKey(std::move(second)), 0);
    EXPECT_EQ(controller->GetChannel()->AddKey(std::move(first)), 0);
    return controller;
}

TEST(EventControllerTest, InitGivesAnEmptyChannelOfTheKindAndNoSubControllers)
{
    NIS::EventController controller(5);
    // The channel does not exist until Init creates it for the given event kind.
    EXPECT_EQ(controller.GetChannel(), nullptr);
    controller.Init(Dictionary::Instance().GetKey("Fades"), NIS::kEventCameraFade);
    EXPECT_STREQ(controller.GetName(), "Fades");
    EXPECT_EQ(controller.GetKind(), NIS::kControllerEvent);
    EXPECT_EQ(controller.GetId(), 5);
    ASSERT_NE(controller.GetChannel(), nullptr);
    EXPECT_EQ(controller.GetChannel()->GetKeyKind(), static_cast<uint32_t>(NIS::kEventCameraFade));
    EXPECT_EQ(controller.GetChannel()->GetKeyCount(), 0u);
    EXPECT_EQ(controller.GetSubControllerCount(), 0);
    EXPECT_EQ(controller.GetSubController(0), nullptr);
    EXPECT_FALSE(controller.SetSubController(0, std::make_unique<NIS::EventController>(6)));
}

TEST(EventControllerTest, SavedControllersLoadAndSaveTheSameBytes)
{
    auto cards = std::make_unique<NIS::EventController>(4);
    cards->Init(Dictionary::Instance().GetKey("Cards"), NIS::kEventCameraCard);
    auto cardEvent = std::make_unique<NIS::EventCameraCard>(20, 1.0f);
    cardEvent->cards.resize(2);
    cards->GetChannel()->AddKey(std::move(cardEvent));
    // A key of another kind stays in the channel but is not saved.
    cards->GetChannel()->AddKey(std::make_unique<NIS::EventBool>(21, 0.0f));
    // Never initialised, so it has no channel when saved. Loading those bytes still yields a
    // channel, which the loop checks.
    NIS::EventController unset(9);

    const std::unique_ptr<NIS::EventController> cuts = MakeCuts();
    for (const NIS::EventController* controller : {cuts.get(), cards.get(), &unset})
    {
        SCOPED_TRACE(controller->GetName());
        const Bytes bytes = Saved(*controller);
        NIS::EventIdCounter::Reset();
        const std::unique_ptr<NIS::EventController> loaded = Loaded(bytes);
        EXPECT_EQ(loaded->GetId(), 7);
        EXPECT_STREQ(loaded->GetName(), controller->GetName());
        ASSERT_NE(loaded->GetChannel(), nullptr);
        // Byte equality holds although controller and key ids differ after the load.
        EXPECT_EQ(Saved(*loaded), bytes);
    }
    // Restarts the numbering, so the two loaded keys draw 1 and 2 in time order instead of keeping
    // 10 and 11. The counter then stands at 3, the next id to hand out.
    NIS::EventIdCounter::Reset();
    const std::unique_ptr<NIS::EventController> loaded = Loaded(Saved(*cuts));
    ASSERT_EQ(loaded->GetChannel()->GetKeyCount(), 2u);
    EXPECT_EQ(loaded->GetChannel()->GetKey(0)->GetId(), 1);
    EXPECT_EQ(loaded->GetChannel()->GetKey(1)->GetId(), 2);
    EXPECT_EQ(static_cast<const NIS::EventCameraCut*>(loaded->GetChannel()->GetKey(1))->cameraName,
              "camera_two");
    EXPECT_EQ(*NIS::EventIdCounter::Get(), 3);
    // Two keys went into this channel, but the one of the other kind was left out of the bytes, so
    // one comes back.
    EXPECT_EQ(Loaded(Saved(*cards))->GetChannel()->GetKeyCount(), 1u);
}

TEST(EventControllerTest, CopiesKeepTheNameAndKeepOrDrawKeyIds)
{
    const std::unique_ptr<NIS::EventController> source = MakeCuts();
    for (const bool keepIds : {true, false})
    {
        // Reset in each pass, so the copy that draws new ids starts at 1 whatever ran before.
        NIS::EventIdCounter::Reset();
        const NIS::EventController copy(30, *source, keepIds);
        EXPECT_EQ(copy.GetId(), 30);
        EXPECT_STREQ(copy.GetName(), "Camera Cuts");
        // The copy must own a separate channel, not share the source's.
        ASSERT_NE(copy.GetChannel(), source->GetChannel());
        ASSERT_EQ(copy.GetChannel()->GetKeyCount(), 2u);
        EXPECT_EQ(copy.GetChannel()->GetKey(0)->GetId(), keepIds ? 10 : 1);
        EXPECT_EQ(copy.GetChannel()->GetKey(1)->GetId(), keepIds ? 11 : 2);
        EXPECT_EQ(Saved(copy), Saved(*source));
    }
    const NIS::EventController unset(1);
    // Copying a controller without a channel gives none either, unlike saving and loading it.
    EXPECT_EQ(NIS::EventController(2, unset, true).GetChannel(), nullptr);
}

TEST(EventControllerTest, StoredKindWithoutLoaderLoadsEmptyAndLongNamesAreCut)
{
    for (const uint32_t kind : {uint32_t{NIS::kEventDialogue}, 4000u})
    {
        const Bytes bytes = testsupport::Write(
            [&](fs::Chunky& chunky)
            {
                // Builds the stored layout by hand: a folder holding a DATA chunk with name and
                // kind, followed by the channel. The first PopChunk closes DATA, so the channel
                // lands beside it inside the folder; the second closes the folder.
                chunky.WriteFolderChunk("Evnt", 1000);
                chunky.WriteDataChunk("DATA", 1000);
                chunky.GetAdapter().WriteString(std::string(1500, 'n'));
                chunky.GetAdapter().WriteInt32(static_cast<int32_t>(kind));
                chunky.PopChunk();
                NIS::Channel channel(kind);
                channel.AddKey(std::make_unique<NIS::EventDialogue>(1, 1.0f));
                channel.Save(chunky);
                chunky.PopChunk();
            });
        const std::unique_ptr<NIS::EventController> loaded = Loaded(bytes);
        // The 1500 stored characters are cut to 1023, and reading continues correctly with the
        // kind that follows the name.
        EXPECT_EQ(std::string(loaded->GetName()), std::string(1023, 'n'));
        ASSERT_NE(loaded->GetChannel(), nullptr);
        // The stored kind is kept even though no keys are loaded for it.
        EXPECT_EQ(loaded->GetChannel()->GetKeyKind(), kind);
        EXPECT_EQ(loaded->GetChannel()->GetKeyCount(), 0u);
    }
}

TEST(EventControllerTest, MalformedChunksAreRefusedAndLeaveTheControllerUnchanged)
{
    const Bytes good = Saved(*MakeCuts());
    const std::unique_ptr<NIS::EventController> before = MakeCuts();
    const Bytes beforeBytes = Saved(*before);
    // The same controller takes every truncated load, so the comparison afterwards covers all the
    // failed attempts together.
    testsupport::ExpectEveryTruncationFails(good,
                                            [&](fs::Chunky& chunky) { before->Load(chunky); });
    EXPECT_EQ(Saved(*before), beforeBytes);

    const Bytes wrongVersion = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            // Version 1001 on the folder is what gets this refused; the layout test above loads
            // with 1000. The name "x" differs from the controller's own, so a name taken over
            // before the refusal would show in the saved bytes.
            chunky.WriteFolderChunk("Evnt", 1001);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteString(std::string_view("x"));
            chunky.GetAdapter().WriteInt32(3);
            chunky.PopChunk();
            NIS::Channel(3).Save(chunky);
            chunky.PopChunk();
        });
    EXPECT_THROW(testsupport::Read(wrongVersion, [&](fs::Chunky& chunky) { before->Load(chunky); }),
                 std::runtime_error);
    EXPECT_EQ(Saved(*before), beforeBytes);
}

TEST(EventControllerTest, TheControllerFactoryMakesClonesAndLoadsEventControllers)
{
    // The factory has to be created before Instance is used, and is destroyed at the end of the
    // test.
    ASSERT_TRUE(NIS::CreateControllerFactory());
    NIS::ControllerFactory& factory = *NIS::ControllerFactory::Instance();
    const std::unique_ptr<NIS::Controller> made = factory.CreateWithNextId(NIS::kControllerEvent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), NIS::kControllerEvent);
    EXPECT_EQ(made->GetId(), 1);
    EXPECT_EQ(made->GetChannel(), nullptr);

    const std::unique_ptr<NIS::EventController> cuts = MakeCuts();
    const std::unique_ptr<NIS::Controller> kept = factory.Clone(*cuts, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetId(), cuts->GetId());
    EXPECT_EQ(kept->GetChannel()->GetKey(0)->GetId(), 10);
    const std::unique_ptr<NIS::Controller> fresh = factory.Clone(*cuts, false);
    ASSERT_NE(fresh, nullptr);
    // The factory gave out 1 above, and the clone that kept its id used up no number, so this one
    // gets 2.
    EXPECT_EQ(fresh->GetId(), 2);

    const Bytes bytes = Saved(*cuts);
    std::unique_ptr<NIS::Controller> loaded;
    testsupport::Read(bytes, [&](fs::Chunky& chunky) { loaded = factory.LoadController(chunky); });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKind(), NIS::kControllerEvent);
    // This 3 is the factory's next number after 1 and 2. It merely coincides with the id of the
    // saved controller, which a load does not restore.
    EXPECT_EQ(loaded->GetId(), 3);
    const Bytes again = testsupport::Write([&](fs::Chunky& chunky) { loaded->Save(chunky); });
    EXPECT_EQ(again, bytes);
    EXPECT_TRUE(NIS::DestroyControllerFactory());
}
}  // namespace

// The visualisation manager's precache list, objects and object references in a save.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"
#include "game/viz/vizobserver.h"
#include "support/vizboxobject.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using VizTest::BoxObject;

// Gives the bytes that `write` puts into a new stream. The Chunky sits in a scope of its own, so
// its destructor has run before the buffer is copied.
Bytes Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Runs `read` over the given bytes. A failed ASSERT_TRUE returns from this helper alone: the
// callback is skipped but the calling test goes on. In the same way an ASSERT inside a callback
// leaves only that callback.
void Read(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    read(chunky);
}

// Counts the objects added and removed.
class CountingObserver final : public Viz::Observer
{
public:
    void OnObjectAdded(Viz::Object* /*object*/) override { ++added; }
    // This callback is the removal count, which the failed-load test balances against `added`.
    void NotifyObject(Viz::Object* /*object*/) override { ++removed; }
    void OnUpdate(float /*dt*/) override {}
    int added = 0;
    int removed = 0;
};

class VizManagerPersistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_manager = Viz::Manager::Instance();
        // Kept as a raw pointer so that a test can read `precached`. The fixture never deletes it.
        m_factory = new VizTest::BoxFactory;
        m_manager->RegisterFactory(m_factory, "test");
        m_manager->AddObserver(&m_observer);
    }
    void TearDown() override
    {
        // Needs a live manager, so it comes before Shutdown. A test that restarts the manager does
        // not add the observer to the new instance, so the call must also accept an observer that
        // is not registered.
        m_manager->RemoveObserver(&m_observer);
        Viz::Manager::Shutdown();
    }

    BoxObject* Make(const std::string& name)
    {
        // The cast is unchecked. It relies on names starting with "test:", the prefix BoxFactory
        // is registered under, and callers use the result without testing it for null.
        return static_cast<BoxObject*>(m_manager->CreateObject(name.c_str(), nullptr, 0));
    }
    // Three objects, the middle one hidden, the last not persistent.
    void MakeScene()
    {
        BoxObject* tree = Make("test:tree");
        tree->hitDistance = 2.5f;
        m_manager->SetObjectVisible(Make("test:rock"), false);
        Make("test:temporary")->SetPersistent(false);
    }
    Bytes SaveObjects()
    {
        return Write([this](fs::Chunky& chunky) { m_manager->SaveObjects(chunky); });
    }
    size_t ObjectCount() const { return m_manager->GetObjectCount(); }

    Viz::Manager* m_manager = nullptr;
    // Valid for the manager it was registered with. A test that calls Shutdown either sets it anew
    // or stops using it.
    VizTest::BoxFactory* m_factory = nullptr;
    CountingObserver m_observer;
};

TEST_F(VizManagerPersistence, ObjectsSaveLoadAndSaveToTheSameBytes)
{
    MakeScene();
    const Bytes saved = SaveObjects();
    // Loading into the same manager would add to the three objects already there and give five. A
    // new manager shows that the count and the indices 0 and 1 come from the load alone. The
    // instance and factory pointers have to be fetched again.
    Viz::Manager::Shutdown();
    ASSERT_TRUE(Viz::Manager::Initialize());
    m_manager = Viz::Manager::Instance();
    m_factory = new VizTest::BoxFactory;
    m_manager->RegisterFactory(m_factory, "test");

    Read(saved, [this](fs::Chunky& chunky) { EXPECT_TRUE(m_manager->LoadObjects(chunky)); });
    ASSERT_EQ(ObjectCount(), 2u);
    const auto* tree = static_cast<const BoxObject*>(m_manager->GetObject(0));
    EXPECT_STREQ(tree->GetName(), "test:tree");
    EXPECT_EQ(tree->hitDistance, 2.5f);
    // The visibility is restored with the object: the tree was left shown and the rock was hidden
    // before the save.
    EXPECT_NE(m_manager->GetRecord(0)->state & Viz::kStateShown, 0);
    EXPECT_EQ(m_manager->GetRecord(1)->state & Viz::kStateShown, 0);
    // Comparing whole saves also covers state that the expectations above do not name, as far as
    // it is written at all.
    EXPECT_EQ(SaveObjects(), saved);
}

TEST_F(VizManagerPersistence, ThePrecacheListIsLeftForItsReaderAndNamesReachTheirFactory)
{
    MakeScene();
    const Bytes bytes = Write(
        [this](fs::Chunky& chunky)
        {
            // The enclosing folder lets the reader check below that, after the list is read,
            // nothing is left inside it.
            chunky.WriteFolderChunk("GEWD", 1);
            m_manager->SavePrecacheList(chunky);
            chunky.PopChunk();
        });
    Read(bytes,
         [this](fs::Chunky& chunky)
         {
             chunky.ReadFolderChunk("GEWD", 1);
             // The data chunk 'VIZ' is not the objects' folder: nothing is read.
             EXPECT_FALSE(m_manager->LoadObjects(chunky));
             // Peeking shows that the refused LoadObjects did not consume the chunk. A data chunk
             // and a folder may share the id 'VIZ', and the kind tells them apart.
             fs::Chunky::ChunkHeader next;
             ASSERT_TRUE(chunky.PeekNextChunk(next));
             EXPECT_FALSE(next.IsFolder());
             EXPECT_EQ(next.GetId(), fs::ChunkId("VIZ"));
             m_manager->LoadPrecacheList(chunky);
             EXPECT_FALSE(chunky.PeekNextChunk(next));
         });
    // Sorted, persistent objects only.
    EXPECT_EQ(m_factory->precached, (std::vector<std::string>{"test:rock", "test:tree"}));

    // Nothing to precache writes nothing; a huge count is refused.
    Viz::Manager::Shutdown();
    ASSERT_TRUE(Viz::Manager::Initialize());
    m_manager = Viz::Manager::Instance();
    EXPECT_EQ(Write([this](fs::Chunky& chunky) { m_manager->SavePrecacheList(chunky); }),
              Write([](fs::Chunky&) {}));
    const Bytes huge = Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("VIZ", 1);
            // The chunk claims 0x7FFFFFFF entries and holds none, so the reader has to reject the
            // count with a Chunky exception.
            chunky.GetAdapter().WriteUInt32(0x7FFFFFFF);
            chunky.PopChunk();
        });
    Read(huge, [this](fs::Chunky& chunky)
         { EXPECT_THROW(m_manager->LoadPrecacheList(chunky), fs::Chunky::Exception); });
}

TEST_F(VizManagerPersistence, AFailedLoadThrowsAndLeavesTheManagerAsBefore)
{
    Make("test:kept");
    const Bytes good = Write(
        [this](fs::Chunky& chunky)
        {
            m_manager->SaveObjects(chunky);
            m_manager->SaveObjectReference(chunky, m_manager->GetObject(0));
        });
    // The load adds to the manager: object 0 is the one made here and object 1 its loaded copy. It
    // also sets up the reference table that every failed load below must leave intact.
    Read(good, [this](fs::Chunky& chunky) { ASSERT_TRUE(m_manager->LoadObjects(chunky)); });
    ASSERT_EQ(ObjectCount(), 2u);
    // A baseline, since the objects made so far were added without a matching removal.
    const int added = m_observer.added;

    // One good node, then a node whose chunk no factory reads, or whose factory fails, or a
    // truncated or out-of-range one.
    const auto node = [](fs::Chunky& chunky, uint32_t id, const std::string& name)
    {
        // The layout of a node: a NODE folder holding an INFO chunk, with a 32-bit id and one
        // byte, and then the chunk the factory writes for the object.
        chunky.WriteFolderChunk("NODE", 1);
        chunky.WriteDataChunk("INFO", 1);
        chunky.GetAdapter().WriteUInt32(id);
        chunky.GetAdapter().WriteUInt8(1);
        chunky.PopChunk();
        // A factory and an object of its own, outside the manager, so that building the bytes
        // changes neither the object count nor the observer's counts.
        VizTest::BoxFactory writer;
        BoxObject object(-1, name);
        writer.SaveObject(chunky, &object);
        chunky.PopChunk();
    };
    // The case with the truncated id must stay last. The loop recognises it by its index, 5 of 0
    // to 5, and expects a ByteStream exception there and a Chunky exception for the others.
    const std::vector<std::function<void(fs::Chunky&)>> bad = {
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("NODE", 1);
            chunky.WriteDataChunk("INFO", 1);
            chunky.GetAdapter().WriteUInt32(1);
            chunky.GetAdapter().WriteUInt8(1);
            chunky.PopChunk();
            chunky.WriteDataChunk("XXXX", 1);
            chunky.PopChunk();
            chunky.PopChunk();
        },
        [&node](fs::Chunky& chunky) { node(chunky, 1, "test:broken"); },
        [&node](fs::Chunky& chunky) { node(chunky, 0, "test:again"); },  // a repeated id
        [&node](fs::Chunky& chunky) { node(chunky, 0xFFFFFFF0u, "test:far"); },
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("NODE", 1);  // no object chunk
            chunky.WriteDataChunk("INFO", 1);
            chunky.GetAdapter().WriteUInt32(1);
            chunky.GetAdapter().WriteUInt8(1);
            chunky.PopChunk();
            chunky.PopChunk();
        },
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("NODE", 1);
            chunky.WriteDataChunk("INFO", 1);
            // One byte stands where the 32-bit id needs four, so the failure comes from the stream
            // read and not from a check of the node.
            chunky.GetAdapter().WriteUInt8(1);  // the id cut short
            chunky.PopChunk();
            chunky.PopChunk();
        },
    };
    for (size_t i = 0; i < bad.size(); ++i)
    {
        const Bytes bytes = Write(
            [&](fs::Chunky& chunky)
            {
                chunky.WriteFolderChunk("VIZ", 1);
                // A good node comes first so that the load fails after it has already made an
                // object, which it then has to undo. Its id 0 is also what makes "test:again" a
                // repeated id.
                node(chunky, 0, "test:first");
                bad[i](chunky);
                chunky.PopChunk();
            });
        SCOPED_TRACE(i);
        const bool truncated = i + 1 == bad.size();
        Read(bytes,
             [&](fs::Chunky& chunky)
             {
                 if (truncated)
                 {
                     EXPECT_THROW(m_manager->LoadObjects(chunky), fs::ByteStream::Exception);
                 }
                 else
                 {
                     EXPECT_THROW(m_manager->LoadObjects(chunky), fs::Chunky::Exception);
                 }
             });
        EXPECT_EQ(ObjectCount(), 2u);
        // The first node's object was made and destroyed again.
        EXPECT_EQ(m_observer.added - added, m_observer.removed);
        // The table of the good load still stands.
        Read(good,
             [this](fs::Chunky& chunky)
             {
                 // Steps over the objects' folder to the reference behind it. Loading the folder
                 // again would replace the table being tested.
                 chunky.SkipNextChunk();
                 // The reference was saved for id 0, and the good load mapped that id to the copy,
                 // object 1.
                 EXPECT_EQ(m_manager->LoadObjectReference(chunky), m_manager->GetObject(1));
             });
    }
}

// The ids at saving are a = 0, b = 1 and c = 2, and c is not persistent. Loading into the same
// manager makes the new a = 3 and b = 4, so a saved 1 must come back as the object with id 4 and
// not as the old b.
TEST_F(VizManagerPersistence, ReferencesMapThroughTheLastLoadUntilTheNextUpdate)
{
    Make("test:a");
    Make("test:b");
    Make("test:c")->SetPersistent(false);
    const Bytes bytes = Write(
        [this](fs::Chunky& chunky)
        {
            m_manager->SaveObjects(chunky);
            m_manager->SaveObjectReference(chunky, m_manager->GetObject(1));
            m_manager->SaveObjectReference(chunky, m_manager->GetObject(2));  // not saved
            m_manager->SaveObjectReference(chunky, nullptr);
            chunky.WriteDataChunk("OREF", 1);
            // The load saved two objects, so 99 lies well beyond the table.
            chunky.GetAdapter().WriteUInt32(99);
            chunky.PopChunk();
            chunky.WriteDataChunk("ACTR", 1);
            chunky.PopChunk();
            // A valid reference, to "test:a", kept for the read after the Update: a null for it
            // shows that the table is gone.
            chunky.WriteDataChunk("OREF", 1);
            chunky.GetAdapter().WriteUInt32(0);
            chunky.PopChunk();
        });
    Read(bytes,
         [this](fs::Chunky& chunky)
         {
             ASSERT_TRUE(m_manager->LoadObjects(chunky));
             ASSERT_EQ(ObjectCount(), 5u);
             Viz::Object* b = m_manager->LoadObjectReference(chunky);
             ASSERT_NE(b, nullptr);
             EXPECT_STREQ(b->GetName(), "test:b");
             EXPECT_EQ(b->GetId(), 4);
             // The reads follow the order in which the chunks were written, so the two sequences
             // have to be changed together.
             EXPECT_EQ(m_manager->LoadObjectReference(chunky), nullptr);  // not saved
             EXPECT_EQ(m_manager->LoadObjectReference(chunky), nullptr);  // negative
             EXPECT_EQ(m_manager->LoadObjectReference(chunky), nullptr);  // out of the table
             EXPECT_EQ(m_manager->LoadObjectReference(chunky), nullptr);  // 'ACTR'
             // The table is gone after the next Update.
             m_manager->Update(0.0f);
             EXPECT_EQ(m_manager->LoadObjectReference(chunky), nullptr);
             EXPECT_EQ(m_manager->LoadObjectReference(chunky), nullptr);  // no chunk left
         });
}
}  // namespace

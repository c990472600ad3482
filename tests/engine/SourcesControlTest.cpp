/*
 * Tests SourcesControl against a fake view that records the rows it makes and lists and keeps the
 * callbacks the control installs, so tests can fire them as a user would. serve installs a fake
 * index, datastream and catalogue that accept a URI. addSource binds each kind, assigns ids
 * starting at 2, lists a named row and reports the source's collections through onSourceAdded. A
 * failed or duplicate add logs a message and leaves no row, id or binding behind.
 */
#include "FakeConnectors.h"

#include "engine/SourcesControl.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// Records what the control writes; its own callbacks are dropped.
struct FakeRow : ISourceWidget {
    bool setName(const std::string& text) override
    {
        name = text;
        return true;
    }
    bool setLabel(const std::string& text) override
    {
        label = text;
        return true;
    }
    void setInfoCallback(std::function<void(ISourceWidget*)>) override {}
    void setSelectionCallback(std::function<void(ISourceWidget*, bool)>) override {}

    std::string name;
    std::string label;
};

struct FakeView : ISourcesControlView {
    ISourceWidget* createSource() override
    {
        created.push_back(std::make_unique<FakeRow>());
        return created.back().get();
    }
    bool addSource(ISourceWidget* row) override
    {
        shown.push_back(static_cast<FakeRow*>(row));
        return true;
    }
    bool removeSource(ISourceWidget*) override { return false; }
    void setAddSourceCallback(std::function<void(const std::string&)> callback) override { add = std::move(callback); }
    void setInfoCallback(std::function<void(const std::string&)> callback) override { info = std::move(callback); }
    void setSelectionCallback(std::function<void(const std::string&, bool)> callback) override
    {
        select = std::move(callback);
    }
    void setSize(int, int) override {}

    // created owns every row made; shown keeps those passed to addSource, in order.
    std::vector<std::unique_ptr<FakeRow>> created;
    std::vector<FakeRow*> shown;
    std::function<void(const std::string&)> add;
    std::function<void(const std::string&)> info;
    std::function<void(const std::string&, bool)> select;
};

class SourcesControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // init stores the add, info and select callbacks in the view, which the tests call
        // directly.
        ASSERT_TRUE(control.init(&view));
        control.onSourceAdded = [this](uint32_t id, const std::set<CollectionId>& collections) {
            added.emplace_back(id, collections);
        };
    }

    // Serves the URI with all three kinds.
    FakeCatalogue* serve(const std::string& uri)
    {
        // All three kinds must accept the URI; a source lacking an index fails to add, as shown
        // further down.
        install(control.model.indexes(), new FakeIndex(uri));
        install(control.model.datastreams(), new FakeDatastream(uri));
        return install(control.model.catalogues(), new FakeCatalogue(uri));
    }

    LogCapture log;
    FakeView view;
    SourcesControl control;
    std::vector<std::pair<uint32_t, std::set<CollectionId>>> added;
};

} // namespace

TEST_F(SourcesControlTest, SourcesGetIdsFromTwoARowAndTheirCollections)
{
    serve("alpha")->ids = {1, 2, 3};
    serve("beta");
    // Adding through the view callback behaves the same as calling addSource.
    view.add("alpha");
    control.addSource("beta");

    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[0]->name, "alpha");
    EXPECT_EQ(view.shown[0]->label, "alpha");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].first, 2u);
    // Catalogue ids 1, 2, 3 of source 2 become collection ids {2, 1}, {2, 2}, {2, 3}.
    EXPECT_EQ(added[0].second, (std::set<CollectionId>{{2, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(added[1].first, 3u);
    // Both sources list collection 1, one log line each.
    EXPECT_EQ(log.count("Source contains collection 1"), 2u);
    EXPECT_EQ(control.model.uriById(), (std::map<uint32_t, std::string>{{2, "alpha"}, {3, "beta"}}));
    EXPECT_EQ(control.model.sourcesByUri().at("beta").id, 3u);
}

TEST_F(SourcesControlTest, TheSameUriIsAddedOnce)
{
    serve("alpha");
    control.addSource("alpha");
    // The duplicate is logged at info and consumes no id: the next id stays 3.
    control.addSource("alpha");
    EXPECT_TRUE(log.contains("Source alpha already in the list", "info"));
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(control.model.nextSourceId(), 3u);
}

TEST_F(SourcesControlTest, TheNewestAcceptingInstanceIsBoundOnce)
{
    serve("alpha");
    // Installed after serve and accepting any URI, this newer catalogue is the one bound.
    FakeCatalogue* newest = install(control.model.catalogues(), new FakeCatalogue("*"));
    control.addSource("alpha");

    bool found = false;
    EXPECT_EQ(control.model.getCatalogue(2, found)->instance, newest);
    EXPECT_TRUE(found);
    auto* index = static_cast<FakeIndex*>(control.model.getIndex(2, found)->instance);
    int asked = index->canHandleCalls;
    // The binding is kept after the first lookup, so canHandle is not asked again.
    control.model.getIndex(2, found);
    EXPECT_EQ(index->canHandleCalls, asked);
    EXPECT_TRUE(log.contains("Index found for source 2", "debug"));

    // An id with no URI returns null, clears found and logs an error.
    EXPECT_EQ(control.model.getIndex(42, found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_TRUE(log.contains("Could not find URI for source 42", "error"));
}

TEST_F(SourcesControlTest, AFailedAddLeavesNothingBehind)
{
    // "bad" has a catalogue but no index.
    install(control.model.catalogues(), new FakeCatalogue("bad"));
    serve("good");
    // The add fails at the index of source 2, so no row, report, URI or id remains.
    control.addSource("bad");
    EXPECT_TRUE(log.contains("Could not find a suitable plugin for the index of source 2", "error"));
    EXPECT_TRUE(log.contains("Could not add bad in the sources list", "error"));
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(added.empty());
    EXPECT_FALSE(control.model.contains("bad"));
    EXPECT_TRUE(control.model.uriById().empty());

    // The id comes back free, with no binding left over from the failure.
    control.addSource("good");
    bool found = false;
    // Id 2 is reused and bound to good's catalogue, showing no binding survived from bad's failed
    // add.
    EXPECT_EQ(static_cast<FakeCatalogue*>(control.model.getCatalogue(2, found)->instance)->accepts, "good");
    log.clear();
    control.addSource("bad");
    // A later failed add of bad is attempted as source 3, since 2 is now taken.
    EXPECT_TRUE(log.contains("Could not find a suitable plugin for the index of source 3", "error"));
}

TEST_F(SourcesControlTest, ASourceWhoseCatalogueCannotListStaysWithoutCollections)
{
    // The row is still listed, but without collections onSourceAdded never fires.
    serve("alpha")->listed = false;
    control.addSource("alpha");
    EXPECT_TRUE(log.contains("Could not list collections for source 2", "error"));
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_TRUE(added.empty());
}

TEST_F(SourcesControlTest, TheInfoCallbackNamesUnknownSources)
{
    serve("alpha");
    control.addSource("alpha");
    view.info("alpha");
    // Info and selection for a known source log no "information" error; only the unknown zzz does.
    view.select("alpha", true);
    EXPECT_FALSE(log.contains("Could not find information about source alpha"));
    view.info("zzz");
    EXPECT_TRUE(log.contains("Could not find information about source zzz", "error"));

    SourcesControl other;
    // init with a null view returns false and logs an error.
    EXPECT_FALSE(other.init(nullptr));
    EXPECT_TRUE(log.contains("Cannot use a null view", "error"));
}

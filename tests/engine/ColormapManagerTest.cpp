/*
 * Checks ColormapManager and ColormapFile against files written to a temporary directory. It
 * covers which files loadDirectory reads, how each run of three integers becomes one colour, when
 * a table is refused, and how names are derived and looked up. Each test writes its files and
 * loads the directory, then reads the tables back through getColormap or colormaps().
 */
#include "engine/ColormapFile.h"
#include "engine/ColormapManager.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Vorlanex;

namespace {

// A colormap directory in a temporary folder.
class ColormapManagerTest : public ::testing::Test {
protected:
    // Marks the test failed, naming the table, when the lookup fails; an empty table comes back
    // then.
    Colormap load(const std::string& name)
    {
        Colormap out;
        EXPECT_TRUE(manager.getColormap(name, out)) << name;
        return out;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture log;
    ColormapManager manager;
};

} // namespace

TEST_F(ColormapManagerTest, ReadsTriplesWithOrWithoutTheFinalLineBreak)
{
    dir.write("blue-red.rgb", "0 0 255\n255 0 0\n");
    dir.write("no-break.rgb", "0 0 255\n255 0 0");
    // Values wrap to a byte: 300 becomes 300 - 256 = 44 and -1 becomes 255.
    dir.write("wrap.rgb", "300 -1 0\n");
    dir.write("empty.rgb", "");
    ASSERT_TRUE(manager.loadDirectory(dir.path()));

    EXPECT_EQ(load("blue-red"), (Colormap{{0, 0, 255}, {255, 0, 0}}));
    EXPECT_EQ(load("no-break"), (Colormap{{0, 0, 255}, {255, 0, 0}}));
    EXPECT_EQ(load("wrap"), (Colormap{{44, 255, 0}}));
    // An empty file still yields a table, one with no colours.
    EXPECT_TRUE(load("empty").empty());
}

TEST_F(ColormapManagerTest, ATableBeyondTheTextureLimitIsLeftOutAndTheOthersLoad)
{
    std::string four;
    for (int i = 0; i < 4; ++i)
        four += "1 2 3\n";
    dir.write("fits.rgb", four);
    dir.write("long.rgb", four + "4 5 6\n7 8 9\n");
    // The second argument caps the colours per table. Four rows fit and six exceed it, so only
    // that table is left out while the load still succeeds.
    ASSERT_TRUE(manager.loadDirectory(dir.path(), 4));
    EXPECT_EQ(load("fits").size(), 4u);
    Colormap none;
    EXPECT_FALSE(manager.getColormap("long", none));
    EXPECT_TRUE(log.contains("Colormap " + dir.file("long.rgb") +
                                 " holds more than 4 colours, the most this GPU draws: it is not used",
                             "error"));
}

TEST_F(ColormapManagerTest, OnlyLowerCaseRgbFilesAreRead)
{
    dir.write("a.rgb", "1 2 3\n");
    // Only names ending in lower-case .rgb are read; b.RGB and c.txt are ignored.
    dir.write("b.RGB", "1 2 3\n");
    dir.write("c.txt", "1 2 3\n");
    ASSERT_TRUE(manager.loadDirectory(dir.path()));
    EXPECT_EQ(manager.colormaps().size(), 1u);
    EXPECT_EQ(manager.colormaps().begin()->first, "a");
}

TEST_F(ColormapManagerTest, NamesDropTheDirectoryAndTheLastExtension)
{
    EXPECT_EQ(ColormapFile::nameOf("/x/ocean.rgb"), "ocean");
    EXPECT_EQ(ColormapFile::nameOf("/x/sea.surface.rgb"), "sea.surface");
    // Backslashes separate directories as well as slashes.
    EXPECT_EQ(ColormapFile::nameOf("C:\\maps\\jet.rgb"), "jet");
}

TEST_F(ColormapManagerTest, ReadingStopsAtANonInteger)
{
    dir.write("bad.rgb", "1 2 3\n4 5 x 6\n7 8 9\n");
    dir.write("huge.rgb", "1 2 3 99999999999 0 0\n");
    ASSERT_TRUE(manager.loadDirectory(dir.path()));
    // Reading stops at x, and the incomplete 4 5 before it is dropped, leaving only 1 2 3.
    EXPECT_EQ(load("bad"), (Colormap{{1, 2, 3}}));
    // A number too large for an int also stops reading, and its triple goes with it.
    EXPECT_EQ(load("huge"), (Colormap{{1, 2, 3}}));
}

TEST_F(ColormapManagerTest, FirstOfTwoEqualNamesStays)
{
    EXPECT_TRUE(manager.addColormap("gray", {{1, 1, 1}}));
    // A second table of the same name is refused, and the first keeps its colours.
    EXPECT_FALSE(manager.addColormap("gray", {{2, 2, 2}}));
    EXPECT_EQ(load("gray"), (Colormap{{1, 1, 1}}));
}

TEST_F(ColormapManagerTest, UnknownNameLeavesTheOutput)
{
    Colormap out{{9, 9, 9}};
    EXPECT_FALSE(manager.getColormap("missing", out));
    // An empty name is treated as just another unknown name.
    EXPECT_FALSE(manager.getColormap("", out));
    EXPECT_EQ(out, (Colormap{{9, 9, 9}}));
}

TEST_F(ColormapManagerTest, MissingDirectoryOrUnreadableFileFails)
{
    EXPECT_FALSE(manager.loadDirectory(dir.file("missing")));

    // A dangling link cannot be opened, whoever runs the test.
    std::string dangling = dir.file("dangling.rgb");
    // The directory lists the link but opening it fails, and that one failure makes the whole load
    // return false.
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(manager.loadDirectory(dir.path()));
    EXPECT_TRUE(log.contains("Could not read colormap from " + dangling, "error"));
}

TEST_F(ColormapManagerTest, DirectoryNamedLikeAColormapIsSkipped)
{
    dir.write("folder.rgb/inner.txt", "");
    dir.write("real.rgb", "1 2 3\n");
    // A directory whose name ends in .rgb is passed over without failing the load.
    ASSERT_TRUE(manager.loadDirectory(dir.path()));
    EXPECT_EQ(manager.colormaps().size(), 1u);
}

/*
 * Checks PathImpl's file system queries and string helpers against a fresh temporary directory for
 * each test. It covers telling directories, files and missing paths apart, size and modification
 * time with what each leaves on failure, directory and file creation, split and join, directory
 * listing and file removal. LogCapture collects logged lines so the tests can check the error
 * messages.
 */
#include "runtime/PathImpl.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace Vorlanex;

namespace {

// The fixture is created for each test, so every test gets its own empty directory.
class PathImplTest : public ::testing::Test {
protected:
    // Copies the list into a vector so that EXPECT_EQ can compare it and it can be sorted.
    std::vector<std::string> toVector(const std::forward_list<std::string>& list)
    {
        return {list.begin(), list.end()};
    }

    TestSupport::TempDir dir;
    PathImpl paths;
};

} // namespace

TEST_F(PathImplTest, TellsDirectoriesFilesAndMissingPaths)
{
    std::string file = dir.write("a.txt", "hello");
    EXPECT_TRUE(paths.isDirectory(dir.path()));
    EXPECT_FALSE(paths.isDirectory(file));
    EXPECT_FALSE(paths.isDirectory(dir.file("missing")));
    EXPECT_TRUE(paths.exists(file));
    EXPECT_FALSE(paths.exists(dir.file("missing")));

    // The -1 starting values show that the successful calls wrote their outputs.
    int64_t size = -1;
    EXPECT_TRUE(paths.fileSize(file, size));
    EXPECT_EQ(size, 5);
    EXPECT_FALSE(paths.fileSize(dir.file("missing"), size));
    // A failed fileSize() sets the size to 0, while a failed modificationTime() leaves its output
    // at 7.
    EXPECT_EQ(size, 0);

    int64_t seconds = -1;
    EXPECT_TRUE(paths.modificationTime(file, seconds));
    EXPECT_GT(seconds, 1600000000);
    seconds = 7;
    EXPECT_FALSE(paths.modificationTime(dir.file("missing"), seconds));
    EXPECT_EQ(seconds, 7);
}

TEST_F(PathImplTest, MakeDirectoryAcceptsAnExistingDirectoryAndRefusesAFile)
{
    TestSupport::LogCapture log;
    // An existing directory counts as success and logs nothing.
    EXPECT_TRUE(paths.makeDirectory(dir.path(), 0755));
    EXPECT_TRUE(log.lines().empty());

    std::string file = dir.write("plain", "");
    EXPECT_FALSE(paths.makeDirectory(file, 0755));
    // A file in the way fails with errno set to ENOTDIR and an error logged.
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_TRUE(log.contains("Path '" + file + "' exists but is not a directory", "error"));
}

TEST_F(PathImplTest, MakeDirectoriesCreatesEveryMissingLevel)
{
    // The doubled slash must not stop the levels from being created.
    std::string deep = dir.file("one//two/three");
    EXPECT_TRUE(paths.makeDirectories(deep, 0755));
    EXPECT_TRUE(paths.isDirectory(dir.file("one/two/three")));
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("one/two").c_str(), &info), 0);
    // Repeating the call on a tree that already exists still succeeds.
    EXPECT_TRUE(paths.makeDirectories(deep, 0755));

    std::string file = dir.write("blocker", "");
    // A file used as a parent component makes creation fail.
    EXPECT_FALSE(paths.makeDirectories(file + "/below", 0755));
}

TEST_F(PathImplTest, EnsureWritableFileKeepsContentAndCreatesParents)
{
    std::string existing = dir.write("state.db", "content");
    // An existing file is not truncated.
    EXPECT_TRUE(paths.ensureWritableFile(existing));
    std::ifstream in(existing);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "content");

    std::string nested = dir.file("a/b/state.db");
    // Missing parents are created and the new file is empty.
    EXPECT_TRUE(paths.ensureWritableFile(nested));
    int64_t size = -1;
    EXPECT_TRUE(paths.fileSize(nested, size));
    EXPECT_EQ(size, 0);

    std::string blocked = dir.write("file", "") + "/sub/state.db";
    // Fails when a plain file stands where a parent directory is needed.
    EXPECT_FALSE(paths.ensureWritableFile(blocked));
}

TEST_F(PathImplTest, SplitCutsAtEveryDelimiter)
{
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // Each delimiter cuts, so n delimiters give n + 1 pieces, empty ones included: ":b::c" has
    // three and gives four, and "" gives one empty piece.
    for (const Case& c : std::vector<Case>{{"127.0.0.1:7000", {"127.0.0.1", "7000"}},
                                           {"localhost", {"localhost"}},
                                           {"", {""}},
                                           {"a:", {"a", ""}},
                                           {":b::c", {"", "b", "", "c"}}}) {
        std::forward_list<std::string> out;
        paths.split(c.text, ":", out);
        EXPECT_EQ(toVector(out), c.pieces) << c.text;
    }
}

TEST_F(PathImplTest, JoinPutsOneSeparatorBetweenParts)
{
    std::string out = "old";
    // Replaces the old content of out instead of appending to it.
    paths.join({"workspace", "GLSL", "OGL"}, out);
    EXPECT_EQ(out, "workspace/GLSL/OGL");
    paths.join({"alone"}, out);
    EXPECT_EQ(out, "alone");
    EXPECT_EQ(paths.separator(), '/');
}

TEST_F(PathImplTest, ListDirectoryGivesEveryEntryWithItsDirectory)
{
    dir.write("a.rgb", "");
    dir.write("b.rgb", "");
    std::forward_list<std::string> out;
    ASSERT_TRUE(paths.listDirectory(dir.path(), out));
    auto entries = toVector(out);
    std::sort(entries.begin(), entries.end());
    // The listing includes "." and "..", each entry prefixed with the directory.
    EXPECT_EQ(entries, (std::vector<std::string>{dir.file("."), dir.file(".."), dir.file("a.rgb"),
                                                  dir.file("b.rgb")}));
    // A path that is not a directory makes listing fail.
    EXPECT_FALSE(paths.listDirectory(dir.file("a.rgb"), out));
}

TEST_F(PathImplTest, ListFilesRecursivelySkipsHiddenEntries)
{
    dir.write("top.txt", "");
    dir.write("sub/inner.txt", "");
    dir.write(".hidden/secret.txt", "");
    dir.write("sub/.dotfile", "");
    std::forward_list<std::string> out;
    ASSERT_TRUE(paths.listFilesRecursively(dir.path(), out));
    auto entries = toVector(out);
    std::sort(entries.begin(), entries.end());
    // Only files are listed: a hidden directory is skipped with everything inside it, a hidden
    // file is skipped too, and directories themselves never appear.
    EXPECT_EQ(entries, (std::vector<std::string>{dir.file("sub/inner.txt"), dir.file("top.txt")}));
}

TEST_F(PathImplTest, RemoveFileOfAMissingPathFails)
{
    // A path that does not exist cannot be removed.
    EXPECT_FALSE(paths.removeFile(dir.file("missing")));
    std::string file = dir.write("gone", "x");
    EXPECT_TRUE(paths.removeFile(file));
    EXPECT_FALSE(paths.exists(file));
}

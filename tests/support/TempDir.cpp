/*
 * Creates a unique directory in the temp directory with mkdtemp, and removes it with its contents
 * on destruction. The file and write methods build paths inside it.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Vorlanex::TestSupport {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlanex-test-XXXXXX").string();
    // If mkdtemp fails, _path stays empty, so the destructor removes nothing and file("x") gives
    // "/x".
    if (mkdtemp(pattern.data()) != nullptr)
        _path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload of remove_all keeps the destructor from throwing.
    std::error_code ignored;
    if (!_path.empty())
        std::filesystem::remove_all(_path, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return _path + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::string& text) const
{
    std::string target = file(name);
    // Parent directories are created first, so a name such as "a/b.txt" works.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::ofstream(target, std::ios::binary) << text;
    return target;
}

} // namespace Vorlanex::TestSupport

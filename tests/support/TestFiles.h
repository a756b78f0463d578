/*
 * Gives each test a scratch directory and moves whole files in and out as byte strings. Failures
 * to create or write are reported to the running test, which goes on; reading a file that cannot
 * be opened yields an empty string.
 */
#pragma once
// Files for tests: a fresh directory per test, and whole-file reads and writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavlik::test {

// A directory of its own, removed with everything in it afterwards.

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavlik-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and the name is
        // kept only on success.
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
        else
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    ~TempDir()
    {
        // The error_code overload reports a failed removal without throwing.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }

private:
    std::string path_;
};

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tavlik::test

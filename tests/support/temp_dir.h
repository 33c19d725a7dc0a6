// Per-test temporary directory under ::testing::TempDir(), named after the running test.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fixture
{

// Created empty on construction (any leftover of an earlier run is removed first) and removed
// with everything in it on destruction.
class TempDir
{
  public:
    // The process id keeps two builds running the same test apart.
    TempDir()
        : path_(std::filesystem::path(::testing::TempDir()) /
                ("kelvane_" + test_name() + "_" + std::to_string(process_id())))
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_);
    }

    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const
    {
        return path_;
    }

    // path() / name.
    std::filesystem::path file(const std::string& name) const
    {
        return path_ / name;
    }

  private:
    static long process_id()
    {
#if defined(_WIN32)
        return ::_getpid();
#else
        return static_cast<long>(::getpid());
#endif
    }

    // Suite and test name, with the '/' of parameterised names and anything else unsafe in a
    // file name replaced by '_'.
    static std::string test_name()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info == nullptr
                               ? std::string("no_test")
                               : std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
        {
            const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
            if (!safe)
            {
                c = '_';
            }
        }
        return name;
    }

    std::filesystem::path path_;
};

// The names in directory, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fixture

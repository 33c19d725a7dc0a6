// The archive reader of a build whose libarchive cannot be loaded (this program names a
// library that does not exist): each archive fails with one line that names the library and
// gives the loader's reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/archive.h"

namespace
{

TEST(ArchiveWithoutItsLibrary, SaysWhichLibraryAndWhy)
{
    const std::string line = "cannot read the archive: libarchive (libkelvane-absent.so.0) cannot "
                             "be loaded: libkelvane-absent.so.0: cannot open shared object file: "
                             "No such file or directory";
    // The second archive meets the library already found missing, with the same reason.
    for (const char* path : {"first.tar.gz", "second.tar"})
    {
        SCOPED_TRACE(path);
        std::vector<platform::ArchiveMember> members;
        std::string error;
        EXPECT_FALSE(platform::read_archive(
            path, [](const std::string&) { return true; }, members, error));
        EXPECT_EQ(error, line);
        EXPECT_TRUE(members.empty());
    }
}

} // namespace

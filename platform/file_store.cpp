// The installed file store, and what a store does unless it says otherwise.
#include "platform/file_store.h"

namespace platform
{
namespace
{

FileStore* g_file_store = nullptr;

} // namespace

std::vector<std::uint8_t>* FileStore::create(const std::string&)
{
    return nullptr;
}

bool FileStore::writable(const std::string&) const
{
    return true;
}

std::vector<std::string> FileStore::names() const
{
    return {};
}

FileStoreGuard::FileStoreGuard(FileStore& store) : previous_(g_file_store)
{
    g_file_store = &store;
}

FileStoreGuard::~FileStoreGuard()
{
    g_file_store = previous_;
}

FileStore* installed_file_store()
{
    return g_file_store;
}

} // namespace platform

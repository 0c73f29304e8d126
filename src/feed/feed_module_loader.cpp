#include "feed/feed_module.h"

#include <dlfcn.h>
#include <exception>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pellory {

namespace {

struct LoadedModule {
    std::once_flag once;
    FeedFetch fetch;   // empty when the module could not be loaded
    std::string error; // why not
};

// Code from a folder such as /tmp could be anyone's: the module must be the user's or root's, and
// neither it nor its folder writable by every user (a sticky folder is fine: there no one can
// replace another's file).
bool safeToRun(const struct stat& file, const struct stat& folder) {
    return S_ISREG(file.st_mode) && (file.st_uid == 0 || file.st_uid == ::geteuid()) &&
           (file.st_mode & S_IWOTH) == 0 &&
           ((folder.st_mode & S_IWOTH) == 0 || (folder.st_mode & S_ISVTX) != 0);
}

void load(LoadedModule& module, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kFeedModuleFile;
        struct stat file {};
        struct stat dir {};
        if (::stat(path.c_str(), &file) != 0)
            continue;
        if (::stat(folder.c_str(), &dir) != 0 || !safeToRun(file, dir)) {
            module.error = "the feed module " + path + " was not loaded: other users can change it";
            return;
        }
        // Never closed: the transport's code runs until the process ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            module.error = "the feed module could not be loaded: " + std::string(::dlerror());
            return;
        }
        const auto entry = reinterpret_cast<FeedModuleEntry>(::dlsym(handle, kFeedModuleEntry));
        if (!entry) {
            module.error = "the feed module " + path + " is of another version";
            return;
        }
        entry(&module.fetch);
        if (!module.fetch)
            module.error = "the feed module " + path + " gave no fetch";
        return;
    }
    std::string tried;
    for (const std::string& folder : folders)
        tried += (tried.empty() ? "" : ", ") + folder;
    module.error = std::string("the feed module ") + kFeedModuleFile + " was not found in " +
                   (tried.empty() ? "no folder" : tried);
}

} // namespace

FeedFetch feedModuleFetch(std::vector<std::string> folders) {
    auto module = std::make_shared<LoadedModule>();
    return
        [module, folders = std::move(folders)](const std::string& url, const LocaleFormats& formats,
                                               TDateTime now, const std::atomic<bool>& cancel) {
            // Like fetchFeed, this never throws: a load that runs out of memory is a failed fetch.
            try {
                std::call_once(module->once, [&] { load(*module, folders); });
            } catch (const std::exception& e) {
                module->error = std::string("the feed module could not be loaded: ") + e.what();
            }
            if (!module->fetch) {
                FetchedFeed failed;
                failed.error = module->error;
                return failed;
            }
            return module->fetch(url, formats, now, cancel);
        };
}

std::vector<std::string> feedModuleFolders() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size())
        return {};
    self.resize(static_cast<std::size_t>(n));
    const std::string folder = self.substr(0, self.rfind('/'));
    return {folder, folder + "/" + PELLORY_FEED_MODULE_FROM_BIN};
}

} // namespace pellory

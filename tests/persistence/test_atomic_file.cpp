#include "persistence/atomic_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pellory {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Records every call that changes the disk, naming each descriptor by the path it was opened
// with, so that the order of writes, syncs and the rename can be read back as text.
class RecordingFileOps final : public FileOps {
public:
    std::vector<std::string> calls;

    int open(const char* path, int flags, mode_t mode) override {
        const int fd = FileOps::open(path, flags, mode);
        if (fd >= 0)
            names_[fd] = path;
        calls.push_back("open " + std::string(path));
        return fd;
    }
    ssize_t write(int fd, const void* data, size_t size) override {
        calls.push_back("write " + names_[fd]);
        // Small pieces, so that several writes must all come before the sync.
        return FileOps::write(fd, data, std::min<size_t>(size, 7));
    }
    int fsync(int fd) override {
        calls.push_back("fsync " + names_[fd]);
        return FileOps::fsync(fd);
    }
    int close(int fd) override {
        calls.push_back("close " + names_[fd]);
        return FileOps::close(fd);
    }
    int rename(const char* from, const char* to) override {
        calls.push_back("rename " + std::string(from) + " " + to);
        return FileOps::rename(from, to);
    }

private:
    std::map<int, std::string> names_;
};

// The durable order: every byte written to the temporary file, the file synced, renamed over
// the target, and the target's directory synced so that the rename itself survives a crash.
TEST(AtomicFile, WritesSyncsRenamesThenSyncsTheDirectory) {
    struct Case {
        const char* name;
        bool existing;
        bool throughLink; // the path is a link into another directory
    };
    const Case cases[] = {
        {"new file", false, false},
        {"replaced file", true, false},
        {"file behind a link", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string realDir = c.throughLink ? dir.file("real") : dir.path();
        if (c.throughLink) {
            ASSERT_EQ(::mkdir(realDir.c_str(), 0755), 0);
        }
        const std::string target = realDir + "/Pellory.ini";
        if (c.existing)
            writeFile(target, "old");
        std::string path = target;
        if (c.throughLink) {
            path = dir.file("link.ini");
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        }

        RecordingFileOps ops;
        const std::string bytes = "[Config]\r\nHighNews=0\r\n\r\n";
        ASSERT_FALSE(replaceFileAtomically(path, bytes, ops));
        EXPECT_EQ(readFile(target), bytes);

        // The temporary file is whatever the first call opened.
        ASSERT_FALSE(ops.calls.empty());
        const std::string temp = ops.calls.front().substr(5);
        EXPECT_EQ(temp.rfind(target + ".tmp-", 0), 0u) << temp;

        // Consecutive writes fold into one step; opens and closes are not part of the order.
        std::vector<std::string> order;
        int writes = 0;
        for (const std::string& call : ops.calls) {
            if (call.starts_with("write ")) {
                ++writes;
                if (!order.empty() && order.back() == call)
                    continue;
            } else if (!call.starts_with("fsync ") && !call.starts_with("rename ")) {
                continue;
            }
            order.push_back(call);
        }
        EXPECT_EQ(writes, 4); // 25 bytes in pieces of 7
        const std::vector<std::string> expected = {
            "write " + temp,
            "fsync " + temp,
            "rename " + temp + " " + target,
            "fsync " + realDir,
        };
        EXPECT_EQ(order, expected);
        // The directory is closed last, after its sync.
        EXPECT_EQ(ops.calls.back(), "close " + realDir);
    }
}

} // namespace
} // namespace pellory

/*
 * Exercises the file helpers on real files in a temporary folder: appending and cutting back,
 * emptying, telling what stands at a path, and choosing the folder for temporary files. Failures
 * are checked by their full message where a user would read it. The tests on things that are no
 * regular file share one fixture: a maker from the table puts the thing at the path, and the
 * fixture keeps its descriptor open for the test and closes it afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <string>

#include "platform/DurableFile.h"
#include "platform/FileStatus.h"
#include "tests/support/TempDir.h"

using platform::AppendFile;
using platform::FileError;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

TEST(AppendFile, AddsToWhatIsThereAndNeverEmptiesIt) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    writeFile(path, "old line\r\n");
    AppendFile file(path);
    EXPECT_FALSE(file.created());
    // The size starts at what the file already holds: eight letters and blanks plus CR and LF make
    // 10.
    EXPECT_EQ(file.size(), 10u);
    file.write("new line\r\n");
    file.sync();
    file.close();
    EXPECT_EQ(readFile(path), "old line\r\nnew line\r\n");
}

TEST(AppendFile, CreatesAMissingFile) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    AppendFile file(path);
    EXPECT_TRUE(file.created());
    file.write("x");
    file.sync();
    file.close();
    EXPECT_EQ(readFile(path), "x");
}

TEST(AppendFile, TruncateTakesTheFileBackToAnEarlierLength) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    writeFile(path, "kept\r\n");
    AppendFile file(path);
    // The length is taken before the write, here 6 bytes, and the cut goes back to it. The next
    // write must land right there, not at the old end, which would leave a gap.
    const auto before = file.size();
    file.write("dropped\r\n");
    file.truncate(before);
    file.write("after\r\n");
    file.close();
    EXPECT_EQ(readFile(path), "kept\r\nafter\r\n");
}

TEST(AppendFile, AFileThatCannotBeOpenedNamesItselfAndTheReason) {
    TempDir dir;
    const std::string path = dir.file("no such folder/Clocks.dat");
    try {
        AppendFile file(path);
        // FAIL records the failure and returns from the test; it throws no FileError, so the
        // handler below cannot mistake it for the expected refusal.
        FAIL() << "opened";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". No such file or directory");
        EXPECT_NE(e.systemError(), 0);
    }
}

// What may stand at a clock file's path that is no regular file. Each is refused at once,
// named, and left without a byte; none may keep the open waiting (a FIFO without a reader
// would, for ever).
struct NotAFile {
    const char* name;
    // Makes it at path; returns a descriptor to close afterwards (a reader, a listener), or -1.
    int (*make)(const std::string& path);
};

// Makers return -2 when the thing could not be made, which keeps that apart from -1, made with
// nothing to close.
int makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0 ? -1 : -2; }

int makeFifoWithReader(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) return -2;
    // O_NONBLOCK lets the reading end open at once although there is no writer yet. With a reader
    // present, opening the FIFO for writing would succeed, so the refusal has to come from the
    // kind of file.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// A link to the device needs no special rights, which making a device node would.
int makeDevice(const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0 ? -1 : -2; }

// Binding is what creates the socket's entry at the path. The listener stays open so that the
// socket is a live one during the test.
int makeSocket(const std::string& path) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -2;
    ::listen(listener, 1);
    return listener;
}

class NotARegularFile : public ::testing::TestWithParam<NotAFile> {
protected:
    void SetUp() override {
        path_ = dir_.file("Clocks.dat");
        held_ = GetParam().make(path_);
        // A fatal failure here skips the test body, so no test runs against a path where nothing
        // was made.
        ASSERT_NE(held_, -2) << "cannot make the " << GetParam().name;
    }
    void TearDown() override {
        if (held_ >= 0) ::close(held_);
    }
    // What a reader on the other side of a FIFO got.
    std::string readerGot() const {
        // An empty result covers no descriptor, end of file and a failed read alike. The FIFO's
        // reading end is non-blocking and a listening socket cannot be read, so this does not
        // wait.
        if (held_ < 0) return {};
        char bytes[64];
        const ssize_t n = ::read(held_, bytes, sizeof bytes);
        return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
    }

    TempDir dir_;
    std::string path_;
    int held_ = -1;
};

TEST_P(NotARegularFile, IsRefusedForAppendingNamedAndNeverWaitedFor) {
    try {
        AppendFile file(path_);
        file.write("line\r\n");
        FAIL() << "opened and written";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + path_ + "\". It is not a regular file (a FIFO, a device or a socket).");
    }
    // Refusing with the right message is not enough: where a reader is attached, it must not have
    // received a byte of the line either.
    EXPECT_EQ(readerGot(), "");
}

TEST_P(NotARegularFile, IsNotCutBackAndNotWaitedFor) {
    try {
        platform::cutFileBack(path_, 0);
        FAIL() << "cut back";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + path_ + "\". It is not a regular file.");
    }
}

// The same condition is reported here as a returned reason instead of an exception, without the
// file's name.
TEST_P(NotARegularFile, IsAWriteProblemBeforeAnythingIsOpened) {
    EXPECT_EQ(platform::writeProblem(path_), "it is not a regular file (a FIFO, a device or a socket)");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile,
                         ::testing::Values(NotAFile{"FifoWithoutReader", makeFifo},
                                           NotAFile{"FifoWithReader", makeFifoWithReader},
                                           NotAFile{"Device", makeDevice}, NotAFile{"Socket", makeSocket}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs as another user through runUnprivileged. It returns 0 for a refusal over rights, 1 if the
// file opened and 2 for a refusal with another reason.
int openReadOnlyFile(void* argument) {
    const std::string& path = *static_cast<const std::string*>(argument);
    try {
        AppendFile file(path);
        return 1;
    } catch (const FileError& e) {
        return std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 2;
    }
}

TEST(AppendFile, AFileThisUserMayNotWriteIsRefusedAndLeftAsItWas) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    // The modes set next let other users enter the folder and read the file but not write it, so
    // the refusal comes from the file's own rights and not from the path.
    writeFile(path, "old\r\n");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    // The callback takes a plain void pointer, which the const path cannot become without a cast.
    std::string argument = path;
    EXPECT_EQ(testing_support::runUnprivileged(openReadOnlyFile, &argument), 0);
    EXPECT_EQ(readFile(path), "old\r\n");
}

TEST(EmptiedFile, CreatesOrEmptiesAndIgnoresFailures) {
    TempDir dir;
    writeFile(dir.file("Error.txt"), "something");
    { platform::EmptiedFile file(dir.file("Error.txt")); }
    // The inner block has ended the object's life by now, so the file is looked at after any
    // closing is done.
    EXPECT_EQ(readFile(dir.file("Error.txt")), "");
    { platform::EmptiedFile file(dir.file("new.txt")); }
    EXPECT_TRUE(testing_support::fileExists(dir.file("new.txt")));
    EXPECT_NO_THROW(platform::EmptiedFile(dir.file("missing folder/Error.txt")));
}

TEST(FileKind, TellsWhatStandsAtAPath) {
    TempDir dir;
    writeFile(dir.file("a"), "");
    EXPECT_EQ(platform::fileKind(dir.file("a")), platform::FileKind::File);
    EXPECT_EQ(platform::fileKind(dir.path()), platform::FileKind::Folder);
    EXPECT_EQ(platform::fileKind(dir.file("b")), platform::FileKind::Missing);
    // Here a file stands where a folder would have to be; the system reports that differently from
    // a missing name, yet both count as Missing.
    EXPECT_EQ(platform::fileKind(dir.file("a/b")), platform::FileKind::Missing);
    EXPECT_EQ(platform::fileKind("/dev/null"), platform::FileKind::Other);
}

// A file keeps its identity through a rename and a link; another file in its place, even a
// byte-for-byte copy, has another. Only a regular file has one.
TEST(FileIdentity, TellsOneFileFromAnother) {
    TempDir dir;
    writeFile(dir.file("a"), "12345");
    const auto first = platform::fileIdentity(dir.file("a"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5u);
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("link").c_str()), 0);
    const auto throughLink = platform::fileIdentity(dir.file("link"));
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(throughLink->inode, first->inode);
    EXPECT_EQ(throughLink->device, first->device);
    // The second file is made while the first still exists, so the two cannot share an inode
    // number. Deleting the first beforehand would let the system hand its number out again.
    writeFile(dir.file("b"), "12345");
    ASSERT_EQ(::rename(dir.file("b").c_str(), dir.file("a").c_str()), 0);
    const auto replaced = platform::fileIdentity(dir.file("a"));
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced->inode, first->inode);

    // Starting from -1 shows that the call sets the value itself: ENOENT for the missing file,
    // then 0 for the folder, where the system reported no error.
    int error = -1;
    EXPECT_FALSE(platform::fileIdentity(dir.file("missing"), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(platform::fileIdentity(dir.path(), &error));
    EXPECT_EQ(error, 0) << "a folder is there, but no file";
}

}  // namespace

namespace {

// TMPDIR counts when it names a folder by an absolute path; anything else means /tmp, as for
// the system's own tools.
TEST(TemporaryFolder, TmpdirWhenItNamesAFolderElseTmp) {
    TempDir dir;
    const char* saved = std::getenv("TMPDIR");
    // The text is copied because changing the environment below may invalidate the pointer getenv
    // gave.
    const std::string before = saved ? saved : "";
    struct Case {
        std::string tmpdir;
        std::string folder;
    };
    // The folder's path without its closing slash. Both spellings must give this one, so that
    // callers can add a slash and a name.
    std::string named = dir.path();
    named.pop_back();
    for (const Case& c : {Case{"", "/tmp"}, Case{"relative/folder", "/tmp"}, Case{dir.file("missing"), "/tmp"},
                          Case{dir.path(), named}, Case{named, named}}) {
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        EXPECT_EQ(platform::temporaryFolder(), c.folder) << "TMPDIR=" << c.tmpdir;
    }
    // A variable that was not set is removed again rather than left empty, so later tests see the
    // environment as it was.
    if (saved)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace

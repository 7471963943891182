/*
 * Implements the file services with POSIX calls on paths passed through ToPosixPath. Most
 * operations that fail store errno in a thread-local variable through Failed() or Noted(), and
 * failureText() later turns it into words for the same thread. Whole-file reads and writes open,
 * transfer and close in one call, while FdReader and FdWriter own a descriptor for work in pieces.
 * A writer's finish() must be called to learn whether the data was written, as its destructor
 * closes without a report.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/posix/posix_path.h"
#include "platform/posix/posix_services.h"

namespace kestrel::platform {

namespace {

// errno of this thread's last call that failed, for failureText().
thread_local int t_failure = 0;

// Notes why the call fails; false, to return.
bool Failed() {
    // Must run before any other call that could change errno, such as close().
    t_failure = errno;
    return false;
}

// Notes the cause when the call fails.
bool Noted(bool ok) { return ok || Failed(); }

// A descriptor open for reading that is no folder's; else closed, with the cause noted.
bool NoFolder(int fd) {
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && !S_ISDIR(st.st_mode)) return true;
    // fstat() succeeded, so errno says nothing about a folder; the cause is set by hand for
    // Failed().
    if (known) errno = EISDIR;
    Failed();
    ::close(fd);
    return false;
}

std::string Strip(const std::string& path) {
    std::string p = ToPosixPath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// write() may take only part of the data, so the loop goes on from done until all is written; a
// signal's interruption is no failure.
bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed();
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file from the descriptor's position to its end into data; data is empty after a failed
// read.
bool ReadToEnd(int fd, std::string& data) {
    data.clear();
    struct stat st;
    size_t want = 65536;
    // One more than the reported size, so a file that reports 0 is still asked for a byte; a
    // request for 0 bytes would look like its end. The size is only a first guess: reading goes on
    // until read() returns 0.
    if (::fstat(fd, &st) == 0 && st.st_size >= 0) want = static_cast<size_t>(st.st_size) + 1;
    for (;;) {
        const size_t have = data.size();
        data.resize(have + want);
        const ssize_t n = ::read(fd, data.data() + have, want);
        if (n < 0 && errno == EINTR) {
            // Takes back the room added for this read, since the next pass measures data.size()
            // again.
            data.resize(have);
            continue;
        }
        if (n < 0) {
            data.clear();
            return Failed();
        }
        data.resize(have + static_cast<size_t>(n));
        if (n == 0) return true;
        want = 65536;
    }
}

// The caller's flags choose between replacing and appending. The mode 0644, less the umask, counts
// only when the file is created.
bool WriteWith(const std::string& path, const std::string& data, int flags, bool durable) {
    int fd = ::open(ToPosixPath(path).c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Failed();
    // fsync() runs only after a complete write, and only when durable.
    bool ok = WriteAll(fd, data) && Noted(!durable || ::fsync(fd) == 0);
    // After a failed write, the write's cause is the one to tell.
    if (::close(fd) != 0 && ok) ok = Failed();
    return ok;
}

class FdReader : public FileReader {
  public:
    explicit FdReader(int fd) : fd_(fd) {}
    ~FdReader() override { ::close(fd_); }
    bool read(char* buffer, size_t capacity, size_t& count) override {
        // A true result with count 0 is the end of the file, provided capacity is not 0.
        count = 0;
        for (;;) {
            ssize_t n = ::read(fd_, buffer, capacity);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Failed();
            count = static_cast<size_t>(n);
            return true;
        }
    }

  private:
    int fd_;
};

class FdWriter : public FileWriter {
  public:
    FdWriter(int fd, bool durable) : fd_(fd), durable_(durable) {}
    ~FdWriter() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool write(std::string_view data) override {
        if (fd_ < 0) return false;
        // One failed write is final: later ones are not tried and finish() returns false, so a
        // file with a gap is never reported as whole.
        ok_ = ok_ && WriteAll(fd_, data);
        return ok_;
    }
    bool finish() override {
        if (fd_ < 0) return false;
        bool ok = ok_ && Noted(!durable_ || ::fsync(fd_) == 0);
        if (::close(fd_) != 0 && ok) ok = Failed();
        // Marks the descriptor as closed, even after a failed close(), so the destructor cannot
        // close a number that another open() may have been given since.
        fd_ = -1;
        return ok;
    }

  private:
    int fd_;
    bool durable_;
    bool ok_ = true;
};

std::unique_ptr<FileWriter> CreateWriter(const std::string& path, bool durable) {
    int fd = ::open(ToPosixPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Failed();
        return nullptr;
    }
    return std::make_unique<FdWriter>(fd, durable);
}

// Local time, in whole seconds.
TDateTime FromTimeT(time_t t) {
    struct tm lt;
    localtime_r(&t, &lt);
    TDateTime d = 0;
    TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d);
    return d + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec);
}

}  // namespace

bool PosixFileSystem::fileExists(const std::string& path) {
    struct stat st;
    // stat() follows symbolic links, so a link to a file counts and a dangling one does not.
    // Whatever exists and is no folder counts as a file. No failure is noted here.
    return ::stat(Strip(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::folderExists(const std::string& path) {
    struct stat st;
    return ::stat(Strip(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::removeFile(const std::string& path) {
    return Noted(::unlink(ToPosixPath(path).c_str()) == 0);
}

bool PosixFileSystem::replaceFile(const std::string& from, const std::string& to) {
    const std::string target = ToPosixPath(to);
    // rename() replaces an existing target in one step, so others opening that name get the old
    // file or the new one. Both paths must be on the same file system.
    if (::rename(ToPosixPath(from).c_str(), target.c_str()) != 0) return Failed();
    // The new name on disk too, as MOVEFILE_WRITE_THROUGH puts it there for kestrel.exe; a
    // folder that cannot be opened for that still has the file in place.
    const size_t slash = target.rfind('/');
    // "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

bool PosixFileSystem::setModifiedTime(const std::string& path, int64_t unixSeconds) {
    // The access time stays as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixSeconds), 0}};
    return Noted(::utimensat(AT_FDCWD, ToPosixPath(path).c_str(), times, 0) == 0);
}

bool PosixFileSystem::createFolder(const std::string& path) {
    return Noted(::mkdir(Strip(path).c_str(), 0755) == 0);
}

bool PosixFileSystem::removeFolder(const std::string& path) {
    return Noted(::rmdir(Strip(path).c_str()) == 0);
}

bool PosixFileSystem::listFolder(const std::string& folder, std::vector<DirEntry>& entries) {
    entries.clear();
    const std::string dir = Strip(folder);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return Failed();
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // An entry that vanished since readdir(), or a dangling link, is left out without failing
        // the listing.
        if (::stat((dir + "/" + name).c_str(), &st) != 0) continue;
        DirEntry entry;
        entry.name = name;
        entry.size = static_cast<uint64_t>(st.st_size);
        entry.modified = FromTimeT(st.st_mtime);
        if (S_ISDIR(st.st_mode))
            entry.attributes |= kAttrDirectory;
        else
            entry.attributes |= kAttrArchive;
        if (name[0] == '.') entry.attributes |= kAttrHidden;
        // Looks at the owner's write bit only, not at whether this process may write.
        if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
        entries.push_back(std::move(entry));
    }
    ::closedir(d);
    return true;
}

bool PosixFileSystem::readFile(const std::string& path, std::string& data) {
    data.clear();
    int fd = ::open(ToPosixPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed();
    // open() accepts a folder for reading, so that case is refused here; NoFolder() has then
    // closed fd already.
    if (!NoFolder(fd)) return false;
    const bool read = ReadToEnd(fd, data);
    ::close(fd);
    return read;
}

bool PosixFileSystem::writeFile(const std::string& path, const std::string& data) {
    return WriteWith(path, data, O_TRUNC, false);
}

bool PosixFileSystem::writeFileDurable(const std::string& path, const std::string& data) {
    return WriteWith(path, data, O_TRUNC, true);
}

bool PosixFileSystem::appendFile(const std::string& path, const std::string& data) {
    return WriteWith(path, data, O_APPEND, false);
}

std::unique_ptr<FileReader> PosixFileSystem::openReader(const std::string& path) {
    int fd = ::open(ToPosixPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Failed();
        return nullptr;
    }
    if (!NoFolder(fd)) return nullptr;
    return std::make_unique<FdReader>(fd);
}

std::unique_ptr<FileWriter> PosixFileSystem::createDurableWriter(const std::string& path) {
    return CreateWriter(path, true);
}

std::unique_ptr<FileWriter> PosixFileSystem::createWriter(const std::string& path) {
    return CreateWriter(path, false);
}

std::string PosixFileSystem::failureText() {
    // Success does not clear t_failure, so the text is meaningful only right after a failed call
    // on this thread.
    return t_failure == 0 ? std::string() : std::generic_category().message(t_failure);
}

}  // namespace kestrel::platform

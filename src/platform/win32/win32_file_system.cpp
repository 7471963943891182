/*
 * Carries out file and folder operations through the wide-character Win32 calls, converting paths
 * with ToWide on the way. Whole-file reads and writes open a handle, run a shared loop over it and
 * close it before returning, while streaming readers and writers own their handle until it is
 * closed or they are destroyed. Failure comes back as false or a null pointer, without the
 * system's error code. A writer has to be ended with finish(), since the destructor closes the
 * handle without flushing it or reporting a result.
 */
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "base/sjis.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {

// Closes the handle on every path out of a call sequence.
class FileHandle {
  public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // The handle is marked invalid whether or not CloseHandle worked, so a second call, such as
    // the destructor's after an explicit close, does nothing and returns true.
    bool close() {
        if (!valid()) return true;
        bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

  private:
    HANDLE h_;
};

HANDLE OpenForWrite(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(ToWide(path).c_str(), access, share, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE h, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        // WriteFile takes a 32-bit length, so the data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes writes of 1, 1 and 0.5 GiB if none falls short.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        DWORD written = 0;
        // A short write only moves `done` forward, but one of zero bytes counts as failure, or the
        // loop could run for ever.
        if (!WriteFile(h, data.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool WriteNew(const std::string& path, const std::string& data, bool durable) {
    // CREATE_ALWAYS empties an existing file on opening, so after a later failure the old content
    // is gone.
    FileHandle file(OpenForWrite(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    if (!file.valid()) return false;
    bool ok = WriteAll(file.get(), data) && (!durable || FlushFileBuffers(file.get()));
    // close() stands first so that it runs even when the writing failed; its own failure also
    // makes the result false.
    return file.close() && ok;
}

HANDLE OpenForRead(const std::string& path) {
    return CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

class Win32FileReader : public FileReader {
  public:
    explicit Win32FileReader(HANDLE h) : file_(h) {}
    // True with a count of 0 means the end of the file. On failure `count` keeps its old value.
    bool read(char* buffer, size_t capacity, size_t& count) override {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, 1u << 30));
        if (!ReadFile(file_.get(), buffer, want, &n, nullptr)) return false;
        count = n;
        return true;
    }

  private:
    FileHandle file_;
};

class Win32FileWriter : public FileWriter {
  public:
    Win32FileWriter(HANDLE h, bool durable) : file_(h), durable_(durable) {}
    bool write(std::string_view data) override {
        // The first failure sticks: later writes are skipped and finish() returns false, so a
        // caller may test the result once at the end.
        ok_ = ok_ && file_.valid() && WriteAll(file_.get(), data);
        return ok_;
    }
    bool finish() override {
        if (!file_.valid()) return false;
        // The flush needs the handle still open, so it comes before close(). A second finish()
        // finds the handle invalid and returns false.
        ok_ = ok_ && (!durable_ || FlushFileBuffers(file_.get()));
        return file_.close() && ok_;
    }

  private:
    FileHandle file_;
    bool durable_;
    bool ok_ = true;
};

// The handle's file from its start into data: one ReadFile for a file that keeps its size (a
// short read is the end of the file).
bool ReadToEnd(HANDLE h, std::string& data) {
    data.clear();
    LARGE_INTEGER size;
    size_t want = 65536;
    if (GetFileSizeEx(h, &size) && size.QuadPart < (1LL << 30)) {
        // One byte more than the size makes the first read fall short and end the loop: a 100-byte
        // file asks for 101, gets 100 and returns. A file of 1 GiB or more, or of unknown size,
        // starts with 64 KiB instead.
        want = static_cast<size_t>(size.QuadPart) + 1;
    }
    for (;;) {
        const size_t have = data.size();
        data.resize(have + want);
        DWORD n = 0;
        if (!ReadFile(h, data.data() + have, static_cast<DWORD>(want), &n, nullptr)) {
            data.clear();
            return false;
        }
        // Drops the part of the buffer that the read did not fill, so `have` is right in the next
        // round.
        data.resize(have + n);
        if (n < want) return true;
        // Reached when the read filled its whole request, as with a file that grew meanwhile;
        // reading goes on by 64 KiB until one falls short.
        want = 65536;
    }
}

std::unique_ptr<FileWriter> CreateWriter(const std::string& path, bool durable) {
    HANDLE h = OpenForWrite(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32FileWriter>(h, durable);
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(ToWide(path).c_str()); }

TDateTime LocalTimeOf(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME st;
    // A time that cannot be converted gives 0, so listFolder still lists the entry.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
    TDateTime date = 0;
    if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, date)) return 0;
    return date + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

}  // namespace

bool Win32FileSystem::fileExists(const std::string& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::folderExists(const std::string& path) {
    DWORD a = Attributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too; without the first test a
    // missing path would pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileSystem::setModifiedTime(const std::string& path, int64_t unixSeconds) {
    // Changing the times needs only FILE_WRITE_ATTRIBUTES, and sharing all access lets the call
    // work while others have the file open.
    HANDLE file = CreateFileW(ToWide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // FILETIME counts 100 ns from 1601-01-01 UTC.
    const uint64_t ticks = (static_cast<uint64_t>(unixSeconds) + 11644473600ull) * 10000000ull;
    // 0 gives 116444736000000000 ticks, the start of 1970. A time before 1970 works too, as the
    // unsigned sum wraps: -1 gives 11644473599 seconds.
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const bool ok = SetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
    return ok;
}

bool Win32FileSystem::removeFile(const std::string& path) {
    return DeleteFileW(ToWide(path).c_str()) != 0;
}

bool Win32FileSystem::replaceFile(const std::string& from, const std::string& to) {
    // Returns only once the move is on the disk. Copying is not allowed for, so a move to another
    // volume fails.
    return MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool Win32FileSystem::createFolder(const std::string& path) {
    // False also when the folder already exists; missing parent folders are not created.
    return CreateDirectoryW(ToWide(path).c_str(), nullptr) != 0;
}

bool Win32FileSystem::removeFolder(const std::string& path) {
    // Removes an empty folder only.
    return RemoveDirectoryW(ToWide(path).c_str()) != 0;
}

bool Win32FileSystem::listFolder(const std::string& folder, std::vector<DirEntry>& entries) {
    entries.clear();
    std::string pattern = folder;
    if (!EndsWithPathDelimiter(pattern)) pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(ToWide(pattern).c_str(), &found);
    // The root of an empty drive has no "." entry to find, so "file not found" means success with
    // no entries; a missing folder gives another error and false.
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        DirEntry entry;
        entry.name = FromWide(name);
        entry.attributes = found.dwFileAttributes;
        // The size comes in two halves: high 1 and low 5 make 4294967301.
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.modified = LocalTimeOf(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

bool Win32FileSystem::readFile(const std::string& path, std::string& data) {
    data.clear();
    FileHandle file(OpenForRead(path));
    if (!file.valid()) return false;
    return ReadToEnd(file.get(), data);
}

bool Win32FileSystem::writeFile(const std::string& path, const std::string& data) {
    return WriteNew(path, data, false);
}

bool Win32FileSystem::writeFileDurable(const std::string& path, const std::string& data) {
    return WriteNew(path, data, true);
}

// The host writes the same log: shared for reading and writing, and appended at its end.
bool Win32FileSystem::appendFile(const std::string& path, const std::string& data) {
    // With FILE_APPEND_DATA and no general write access, the system puts each write at the current
    // end, even if another process has added to the file since it was opened.
    FileHandle file(
        OpenForWrite(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS));
    if (!file.valid()) return false;
    bool ok = WriteAll(file.get(), data);
    return file.close() && ok;
}

std::unique_ptr<FileReader> Win32FileSystem::openReader(const std::string& path) {
    HANDLE h = OpenForRead(path);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32FileReader>(h);
}

std::unique_ptr<FileWriter> Win32FileSystem::createDurableWriter(const std::string& path) {
    return CreateWriter(path, true);
}

std::unique_ptr<FileWriter> Win32FileSystem::createWriter(const std::string& path) {
    return CreateWriter(path, false);
}

}  // namespace kestrel::platform

/*
 * Creates a folder for a test under the temporary folder and deletes the whole tree when the
 * object goes. The process id and a counter make up the name, so parallel runs and several folders
 * in one run stay apart.
 */
#include "scratch_folder.h"

#include <windows.h>

#include <stdexcept>

#include "platform/win32/win32_text.h"

namespace kestrel::testing {

namespace {

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // Windows refuses to delete a read-only file, so the attributes are reset first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &found));
        // The search holds the folder open, so it must end before the folder is removed.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    static unsigned counter = 0;
    const std::wstring path = std::wstring(temp) + L"kestrel-test-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
    if (!CreateDirectoryW(path.c_str(), nullptr)) throw std::runtime_error("CreateDirectoryW");
    path_ = platform::FromWide(path);
}

ScratchFolder::~ScratchFolder() { RemoveTree(platform::ToWide(path_)); }

}  // namespace kestrel::testing

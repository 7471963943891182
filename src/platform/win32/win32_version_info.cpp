/*
 * Reads three strings from a file's version resource. ReadVersionInfo loads the whole block, makes
 * a string table key from its first translation entry, and has Entry look up each name under that
 * key. A missing resource or translation still returns true, with version left at its defaults.
 */
#include <windows.h>

#include <vector>

#include "platform/version_info.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {

constexpr size_t kMaxEntryBytes = 256;

std::wstring Hex4(WORD value) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring s(4, L'0');
    // Fills from the last digit back, so leading zeros stay: 0x3A4 gives "03A4".
    for (int i = 3; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return s;
}

std::string Entry(const std::vector<BYTE>& info, const std::wstring& key, const wchar_t* name) {
    const std::wstring path = L"\\StringFileInfo\\" + key + L"\\" + name;
    void* value = nullptr;
    UINT length = 0;
    // value points into info, so the text is copied out before the block goes away.
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || !value) return {};
    const auto* text = static_cast<const wchar_t*>(value);
    // For strings length counts characters, not bytes; the scan stops there or at the first
    // terminator.
    size_t n = 0;
    while (n < length && text[n] != L'\0') ++n;
    std::string s = FromWide(std::wstring_view(text, n));
    if (s.size() > kMaxEntryBytes) s.resize(kMaxEntryBytes);
    return s;
}

}  // namespace

bool ReadVersionInfo(const std::string& fileName, TVersion& version) {
    version = TVersion();
    const std::wstring file = ToWide(fileName);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return true;
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return true;

    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 2 * sizeof(WORD)) {
        return true;
    }
    const auto* translation = static_cast<const WORD*>(value);  // language, code page
    // Language 0x0411 with code page 0x04B0 gives "041104B0".
    const std::wstring key = Hex4(translation[0]) + Hex4(translation[1]);

    version.FileVersion = Entry(info, key, L"FileVersion");
    version.LegalCopyright = Entry(info, key, L"LegalCopyright");
    version.ProductName = Entry(info, key, L"ProductName");
    return true;
}

}  // namespace kestrel::platform

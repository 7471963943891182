/*
 * Converts strings between a code page's bytes and UTF-16; the four public functions only choose
 * the code page, while Widen and Narrow measure the result with one call and fill it with a
 * second.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace kestrel::platform {

namespace {

std::wstring Widen(UINT codePage, std::string_view text) {
    // The API fails on a length of 0, so empty text returns here; a failed conversion gives an
    // empty string too.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, out.data(), n);
    return out;
}

std::string Narrow(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The length is passed explicitly, so n counts no terminator and is exactly the string's size.
    int n = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring ToWide(std::string_view sjis) { return Widen(kSjisCodePage, sjis); }
std::string FromWide(std::wstring_view wide) { return Narrow(kSjisCodePage, wide); }
std::wstring Utf8ToWide(std::string_view utf8) { return Widen(CP_UTF8, utf8); }
std::string WideToUtf8(std::wstring_view wide) { return Narrow(CP_UTF8, wide); }

}  // namespace kestrel::platform

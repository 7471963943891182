/*
 * Reads and writes string and 32-bit integer values below HKEY_CURRENT_USER. Each call opens its
 * key anew and closes it on return through the destructor, so no handle is kept between calls.
 * Reading opens existing keys only and gives nullopt for a missing key or a value of another type,
 * while writing creates the key when needed.
 */
#include <windows.h>

#include <vector>

#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {

namespace {

// Key paths are taken relative to HKEY_CURRENT_USER, with or without a leading '\'.
std::wstring SubKey(const std::string& key) {
    std::wstring w = ToWide(key);
    size_t start = w.find_first_not_of(L'\\');
    // An empty key, or one of backslashes alone, gives an empty path, which stands for
    // HKEY_CURRENT_USER itself.
    return start == std::wstring::npos ? std::wstring() : w.substr(start);
}

class Key {
  public:
    Key() = default;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // To be called once per object, like create(): a second success would overwrite h_ without
    // closing the first handle.
    bool open(const std::string& key) {
        return RegOpenKeyExW(HKEY_CURRENT_USER, SubKey(key).c_str(), 0, KEY_READ, &h_) ==
               ERROR_SUCCESS;
    }
    bool create(const std::string& key) {
        return RegCreateKeyExW(HKEY_CURRENT_USER, SubKey(key).c_str(), 0, nullptr,
                               REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h_,
                               nullptr) == ERROR_SUCCESS;
    }
    HKEY get() const { return h_; }

  private:
    HKEY h_ = nullptr;
};

}  // namespace

bool Win32Registry::keyExists(const std::string& key) {
    Key k;
    return k.open(key);
}

std::optional<std::string> Win32Registry::readString(const std::string& key,
                                                     const std::string& name) {
    Key k;
    if (!k.open(key)) return std::nullopt;
    const std::wstring value = ToWide(name);
    DWORD type = 0, bytes = 0;
    // The first query passes no buffer and fetches only the type and the size in bytes.
    if (RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // The extra zeroed element guarantees a NUL even when the stored text has none. 6 bytes give 4
    // elements, of which the next query is offered only 3, or 6 bytes.
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    // If the value has grown since the first query, this one fails and the result is nullopt.
    if (RegQueryValueExW(k.get(), value.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buf.data()), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The stored text may or may not carry its NUL; it ends at the first one.
    return FromWide(std::wstring_view(buf.data()));
}

std::optional<long long> Win32Registry::readInteger(const std::string& key,
                                                    const std::string& name) {
    Key k;
    if (!k.open(key)) return std::nullopt;
    DWORD type = 0, value = 0, bytes = sizeof value;
    if (RegQueryValueExW(k.get(), ToWide(name).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof value) {
        return std::nullopt;
    }
    // Going through int32_t restores the sign: 0xFFFFFFFF is read as -1, not 4294967295.
    return static_cast<long long>(static_cast<int32_t>(value));
}

bool Win32Registry::writeString(const std::string& key, const std::string& name,
                                const std::string& value) {
    Key k;
    if (!k.create(key)) return false;
    const std::wstring w = ToWide(value);
    // The size is in bytes and includes the closing NUL: "ab" is stored as 6 bytes.
    return RegSetValueExW(k.get(), ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(w.c_str()),
                          static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool Win32Registry::writeInteger(const std::string& key, const std::string& name, long long value) {
    Key k;
    if (!k.create(key)) return false;
    // Keeps the low 32 bits, so values in the int32_t range come back unchanged from readInteger:
    // -1 is stored as 0xFFFFFFFF.
    const DWORD v = static_cast<DWORD>(value);
    return RegSetValueExW(k.get(), ToWide(name).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

}  // namespace kestrel::platform

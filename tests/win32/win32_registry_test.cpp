/*
 * Exercises Win32Registry against the real HKEY_CURRENT_USER hive. Each test gets a fixture with
 * its own key path, which does not exist until a first write creates it, and the fixture's
 * destructor deletes the key again. Values go in through the class's own writers, or through
 * setRaw when a test needs a type or byte length it wants to choose itself. They are read back as
 * optionals, so an absent value differs from an empty or zero one.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"

namespace kestrel::platform {
namespace {

class Win32RegistryTest : public ::testing::Test {
  protected:
    // The process ID keeps test programs that run at the same time off each other's key.
    Win32RegistryTest() : key_("Software\\KestrelTest\\" + std::to_string(GetCurrentProcessId())) {}
    ~Win32RegistryTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, ToWide(key_).c_str()); }
    // Stores exactly the given bytes under the given type. A failed ASSERT leaves only this
    // helper, before k is used.
    void setRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, ToWide(key_).c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(k);
    }

    std::string key_;
    Win32Registry reg_;
};

TEST_F(Win32RegistryTest, WrittenValuesReadBackWithOrWithoutALeadingBackslash) {
    EXPECT_FALSE(reg_.keyExists(key_));
    EXPECT_EQ(reg_.readString(key_, "Start Page"), std::nullopt);
    ASSERT_TRUE(reg_.writeString(key_, "Start Page", "http://例え.jp/番組表"));
    ASSERT_TRUE(reg_.writeInteger(key_, "ProxyEnable", 1));
    // Must come back signed, not as 4294967291.
    ASSERT_TRUE(reg_.writeInteger(key_, "Left", -5));
    for (const std::string& key : {key_, "\\" + key_}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(reg_.keyExists(key));
        EXPECT_EQ(reg_.readString(key, "Start Page"), "http://例え.jp/番組表");
        EXPECT_EQ(reg_.readInteger(key, "ProxyEnable"), 1);
        EXPECT_EQ(reg_.readInteger(key, "Left"), -5);
    }
}

TEST_F(Win32RegistryTest, ValuesOfAnotherTypeOrMissingReadAsAbsent) {
    ASSERT_TRUE(reg_.writeString(key_, "ProxyServer", "hostA:8080"));
    ASSERT_TRUE(reg_.writeInteger(key_, "ProxyEnable", 0));
    EXPECT_EQ(reg_.readInteger(key_, "ProxyServer"), std::nullopt);
    EXPECT_EQ(reg_.readString(key_, "ProxyEnable"), std::nullopt);
    EXPECT_EQ(reg_.readString(key_, "Missing"), std::nullopt);
    EXPECT_EQ(reg_.readInteger(key_, "Missing"), std::nullopt);
    // A stored 0 is a value, not nullopt.
    EXPECT_EQ(reg_.readInteger(key_, "ProxyEnable"), 0);
}

// Other programs store strings as they like: expandable, or without the closing NUL.
TEST_F(Win32RegistryTest, StringsAreReadAsStored) {
    const wchar_t expand[] = L"%TEMP%\\x";
    setRaw(L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
    const wchar_t unterminated[] = L"hostB:3128";
    // The array takes 22 bytes with its NUL; 20 are stored, just the ten characters.
    setRaw(L"NoNul", REG_SZ, unterminated, sizeof unterminated - sizeof(wchar_t));
    setRaw(L"Empty", REG_SZ, L"", 0);
    EXPECT_EQ(reg_.readString(key_, "Expand"), "%TEMP%\\x");
    EXPECT_EQ(reg_.readString(key_, "NoNul"), "hostB:3128");
    EXPECT_EQ(reg_.readString(key_, "Empty"), "");
}

}  // namespace
}  // namespace kestrel::platform

// A host folder in a temporary folder with the native kestrel in host/plugin, run as the host
// runs the plug-in: from host/plugin, with host/olm.ini and its own temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrel::testing {

// The console prints UTF-8; narrow literals in the tests are Shift_JIS.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class NativeHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("kestrel-host-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "host" / "plugin");
        std::filesystem::create_directories(root / "tmp");
        std::filesystem::copy_file(KESTREL_NATIVE_EXE, root / "host" / "plugin" / "kestrel");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path host() const { return root / "host"; }
    void WriteIni(const std::string& text) {
        std::ofstream(host() / "olm.ini", std::ios::binary) << text;
    }
    // Runs the program with its arguments and scripted presses (UTF-8); returns its exit code
    // and keeps what it printed in `output`.
    int RunKestrel(const std::string& args = "", const std::string& presses = "") {
        return Run(args, presses, "2>&1");
    }
    // The same with standard error apart, in `errors`.
    int RunKestrelApart(const std::string& args) {
        const std::filesystem::path err = root / "stderr.txt";
        const int code = Run(args, "", "2>'" + err.string() + "'");
        std::ifstream in(err, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        errors = ss.str();
        return code;
    }
    std::string Log() const {
        std::ifstream in(host() / "olm.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root;
    std::string output;
    std::string errors;

  private:
    int Run(const std::string& args, const std::string& presses, const std::string& err) {
        const std::string cmd = "cd '" + (host() / "plugin").string() + "' && TMPDIR='" +
                                (root / "tmp").string() + "' KESTREL_PRESSES='" + presses +
                                "' timeout 120 ./kestrel " + args + " " + err;
        FILE* p = ::popen(cmd.c_str(), "r");
        output.clear();
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
        const int status = ::pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace kestrel::testing

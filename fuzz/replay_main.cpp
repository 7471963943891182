// Runs a fuzz target once over every file of the folders or files given.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Replays saved inputs through the linked fuzz target without a fuzzing engine. Every file runs in
// this one process, so whatever the target keeps in statics carries over from file to file, and a
// failed check that traps or aborts ends the whole replay.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
void RunFile(const std::filesystem::path& p, int& count) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++count;
}
}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
                if (e.is_regular_file()) RunFile(e.path(), count);
            }
        } else {
            RunFile(p, count);
        }
    }
    std::printf("replayed %d inputs\n", count);
    // With no arguments or only empty folders the exit code is 1.
    return count > 0 ? 0 : 1;
}

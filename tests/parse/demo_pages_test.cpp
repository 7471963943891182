// The 522 pages the demo caches, through the product's parse path:
// - every page's grid file equals, byte for byte, the one the first, plain implementation
//   (reference_grid_file.h) writes;
// - the parse stage's area files over them hash as recorded in fixtures/demo_pages.hashes.
//   Recorded anew (after a change of the listing site's pages, with a build whose output is
//   trusted) by running this test with KESTREL_RECORD_DEMO_HASHES=1.
#include "support/demo_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/form_dll.h"
#include "download/stage_fixture.h"
#include "fake_platform.h"
#include "parse/grid_file.h"
#include "parse/parse_listings.h"
#include "platform/posix/posix_path.h"
#include "reference_grid_file.h"
#include "support/fake_locale.h"
#include "support/fakes.h"
#include "support/recording_view.h"

namespace kestrel {
namespace {

const std::vector<testing::DemoPage>& Pages() {
    static const std::vector<testing::DemoPage> pages = testing::DemoPages();
    return pages;
}

uint64_t Fnv1a(std::string_view bytes, uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

TEST(DemoPages, GridFilesEqualTheReferenceOnes) {
    ASSERT_EQ(Pages().size(), 522u);
    const std::string pagePath = "C:\\Data\\Cache\\tokyo\\kestrel010504tb.htm";
    const std::string gridPath = "C:\\Temp\\kestrel.csv";
    testing::FakePlatform p;
    GridFileWriter writer;  // one for all pages, as the parse stage has
    int differing = 0;
    for (const testing::DemoPage& page : Pages()) {
        const reference::GridFile want = reference::MakeGridFile(page.bytes);
        ASSERT_GT(want.rows, 0) << page.name;
        p.fs.files[pagePath] = page.bytes;
        p.fs.files.erase(gridPath);
        const int rows = writer.Write(pagePath, gridPath);
        if (rows != want.rows || p.fs.files[gridPath] != want.text) {
            if (++differing <= 3) {
                ADD_FAILURE() << page.name << " of area " << page.area << ": " << rows
                              << " rows, want " << want.rows;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// The parse stage over both areas in a real temporary folder, with a fixed time format.
class DemoStage : public ::testing::Test {
  protected:
    DemoStage() {
        root = tmp.path();
        proc.program = platform::FromPosixPath(root + "/host/plugin/kestrel");
        proc.temp = platform::FromPosixPath(root + "/tmp/");
        std::filesystem::create_directories(root + "/tmp");
        locale.format = {};
        form.State().DataDir = platform::FromPosixPath(root + "/data");
        form.State().WindowStart = testing::DemoWindowStart();
        clock.value = form.State().WindowStart + 5 + EncodeTime(9, 0);
        for (const testing::DemoPage& page : Pages()) {
            const std::string area = AreaCodes[static_cast<size_t>(page.area)];
            testing::WriteFile(root + "/data/Cache/" + area + "/" + page.name, page.bytes);
            form.State().FetchedPages.push_back(form.State().DataDir + "\\Cache\\" + area + "\\" +
                                                page.name);
        }
    }

    testing::TempFolder tmp;
    std::string root;
    testing::FixedProcess proc;
    testing::FixedClock clock;
    testing::FakeLocale locale;
    platform::ScopedServices scope{{.clock = &clock, .locale = &locale, .process = &proc}};
    testing::RecordingView view;
    TFormDLL form{view};

    void ExpectRecordedHashes();
};

// Read from the cache, or (as after a download) from the bytes kept for every page or for every
// other one: the same area files.
TEST_F(DemoStage, AreaFilesHashAsRecorded) {
    for (const int heldEvery : {0, 1, 2}) {
        SCOPED_TRACE(heldEvery);
        int n = 0;
        for (const testing::DemoPage& page : Pages()) {
            const std::string path = form.State().DataDir + "\\Cache\\" +
                                     AreaCodes[static_cast<size_t>(page.area)] + "\\" + page.name;
            if (heldEvery != 0 && n++ % heldEvery == 0) {
                form.State().FetchedBytes.keep(path, std::string(page.bytes));
            }
        }
        EXPECT_EQ(form.State().FetchedBytes.heldBytes() > 0, heldEvery != 0);
        ExpectRecordedHashes();
        EXPECT_EQ(form.State().FetchedBytes.heldBytes(), 0u);  // all taken or dropped
    }
}

void DemoStage::ExpectRecordedHashes() {
    ParseListings(form.Run());
    std::map<std::string, std::string> got;
    uint64_t pages = Fnv1a("");
    for (const testing::DemoPage& page : Pages()) pages = Fnv1a(page.bytes, pages);
    got["pages"] = Hex(pages);
    for (int area : testing::kDemoAreas) {
        const std::string name = std::string(AreaCodes[static_cast<size_t>(area)]) + ".dat";
        const std::string file = testing::ReadFile(root + "/tmp/" + name);
        EXPECT_GT(std::count(file.begin(), file.end(), '\n'), 5000) << name;  // records
        got[name] = Hex(Fnv1a(file));
    }

    const std::string hashes = std::string(KESTREL_TEST_DATA) + "/parse/fixtures/demo_pages.hashes";
    if (const char* record = std::getenv("KESTREL_RECORD_DEMO_HASHES"); record && *record) {
        std::ofstream out(hashes, std::ios::binary);
        for (const auto& [key, value] : got) out << key << ' ' << value << '\n';
        GTEST_SKIP() << "recorded " << hashes;
    }
    std::map<std::string, std::string> want;
    std::istringstream in(testing::ReadFile(hashes));
    for (std::string key, value; in >> key >> value;) want[key] = value;
    ASSERT_FALSE(want.empty()) << hashes;
    if (want["pages"] != got["pages"]) {
        GTEST_SKIP() << "the listing site's pages are not those recorded; record the hashes "
                        "anew with KESTREL_RECORD_DEMO_HASHES=1";
    }
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace kestrel

// A data set file as another program reads it: Python's csv module must find the same values
// in it (texts after undoing their percent encoding). Skipped, visibly, without python3.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/posix/posix_path.h"
#include "table/programme_table.h"
#include "table/table_settings.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Prints every field of every record line, in UTF-8, one per line, as repr() shows it.
const char* const kReader = R"PY(
import csv, sys
def decode(v):
    out, i = [], 0
    while i < len(v):
        if v[i] == '%' and i + 1 < len(v) and v[i + 1] in '%cn0':
            out.append({'%': '%', 'c': '\r', 'n': '\n', '0': '\0'}[v[i + 1]]); i += 2
        else:
            out.append(v[i]); i += 1
    return ''.join(out)
with open(sys.argv[1], encoding='cp932', newline='') as f:
    rows = list(csv.reader(f))
print(len(rows))
for row in rows[1:]:
    print(len(row))
    for v in row:
        print(repr(decode(v)))
)PY";

std::string Output(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(PythonCsv, ReadsTheValuesTheTableWrote) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed: the csv check did not run";
    }
    const fs::path dir =
        fs::temp_directory_path() / ("kestrel-pycsv-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "tvdata0.csv").string();
    {
        ProgrammeTable t(MasTableSettings());
        t.SetPersistentFile(platform::FromPosixPath(file));
        t.Open();
        t.AppendRecord();
        t.WriteDateTime("StartDateTime", EncodeDate(2005, 1, 6) + EncodeTime(7, 30));
        t.WriteText("TVChannel", "ＮＨＫ総合");
        t.WriteDateTime("EndDateTime", EncodeDate(2005, 1, 6) + EncodeTime(8, 0));
        t.WriteText("Title", "ニュース, \"特集\" 100%");
        t.WriteText("Memo", "一行目\r\n二行目\n三行目");
        t.WriteInteger("Categorie", 3);
        t.WriteText("url", "http://127.0.0.1/a?b=1,2");
        t.WriteInteger("flag", 0);
        t.PostRecord();
        t.Close();
    }
    std::ofstream(dir / "read.py") << kReader;
    const std::string out = Output("python3 '" + (dir / "read.py").string() + "' '" + file + "'");
    fs::remove_all(dir);
    // The label line and one record of ten values and the empty one after the last comma.
    const char8_t* expected =
        u8"2\n11\n"
        u8"'06/01/2005 7:30:00'\n'ＮＨＫ総合'\n'06/01/2005 8:00:00'\n"
        u8"'ニュース, \"特集\" 100%'\n'一行目\\r\\n二行目\\n三行目'\n'3'\n"
        u8"'http://127.0.0.1/a?b=1,2'\n''\n'0'\n''\n''\n";
    EXPECT_EQ(out, reinterpret_cast<const char*>(expected));
}

}  // namespace
}  // namespace kestrel

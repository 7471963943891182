/*
 * Compresses texts and reads them back twice, with zlib called directly and with GzipDecompress,
 * so that an error shared by both of our own functions cannot hide. Broken input and the file name
 * rule follow.
 */
#include "base/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace kestrel {
namespace {

// What gunzip gives back.
std::string Gunzip(const std::string& gz) {
    z_stream z{};
    // 15 is the largest window; adding 16 makes zlib accept a gzip wrapper and nothing else.
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    // inflate is called just once, so the whole result must fit here; the largest text below is
    // 508890 bytes.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(Gzip, CompressesToOneGzipMemberThatReadsBack) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "<programme start=\"" + std::to_string(i) + "\">\n";
    for (const std::string& data : {std::string(), std::string("x"), big}) {
        const std::string gz = GzipCompress(data);
        // A gzip header takes 10 bytes and the trailer 8, even for empty data. ASSERT also
        // protects the two index reads below.
        ASSERT_GE(gz.size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);  // the gzip magic
        EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
        EXPECT_EQ(Gunzip(gz), data);
        // Old content shows that the result replaces the string and is not appended.
        std::string back = "left over";
        EXPECT_TRUE(GzipDecompress(gz, back));
        EXPECT_EQ(back, data);
    }
    std::string back;
    const std::string gz = GzipCompress(big);
    EXPECT_FALSE(GzipDecompress(gz.substr(0, gz.size() / 2), back));  // cut short
    EXPECT_FALSE(GzipDecompress("<tv>not compressed</tv>", back));
    EXPECT_LT(GzipCompress(big).size(), big.size() / 4);
}

// The ending counts in either case and needs its dot, though nothing has to stand before it.
TEST(Gzip, NamesEndingInGzAreCompressed) {
    struct Case {
        const char* name;
        bool gzip;
    };
    const Case cases[] = {{"listings.xml.gz", true},
                          {"A.GZ", true},
                          {"tvdata0.xml", false},
                          {"gz", false},
                          {".gz", true},
                          {"x.tgz", false},
                          {"x.gz.xml", false}};
    for (const Case& c : cases) EXPECT_EQ(IsGzipName(c.name), c.gzip) << c.name;
}

}  // namespace
}  // namespace kestrel

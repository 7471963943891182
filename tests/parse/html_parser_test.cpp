/*
 * Pins down how HTML is cut into tags and texts by two routes: a parser that turns a list of lines
 * into token objects, and a scanner that steps through one page string and hands out a token per
 * call. The parser takes its lines first and fills its token list when executed; the scanner is
 * advanced with Next, and the kind it returns decides whether Tag or Text is read. Both are held
 * to tables of input and expected tokens. The scanner's faster paths are also compared with slower
 * or separate code for the same job: attribute cutting with a byte-by-byte cutter, name packing
 * with its reference function, and attribute lookup with the parser's parameter object.
 */
#include "parse/html_parser.h"

#include <gtest/gtest.h>

#include <random>

#include "parse/html_entities.h"
#include "support/html_tokens.h"

namespace kestrel {
namespace {

// Tags as <NAME>, texts as [Text].
std::vector<std::string> Describe(const std::vector<THTMLToken>& tokens) {
    std::vector<std::string> out;
    for (const THTMLToken& t : tokens) {
        if (const auto* tag = std::get_if<THTMLTag>(&t)) {
            out.push_back("<" + tag->Name + ">");
        } else {
            // A token that is not a tag must be a text: std::get throws on any other alternative,
            // so a new token kind would fail here and not pass unnoticed.
            out.push_back("[" + std::get<THTMLText>(t).Text + "]");
        }
    }
    return out;
}

// Lines come without their line ends. The parser supplies one after each line of text, which is
// why a last line "x" is expected as "x " in the tables.
THTMLParser Tokenize(std::vector<std::string> lines) {
    THTMLParser p;
    p.Lines = std::move(lines);
    p.Execute();
    return p;
}

TEST(HTMLParser, SplitsLinesIntoTagsAndTexts) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> tokens;
    };
    // In "x > y<P>" the '>' completes a tag with no name, which is stored at once, while the text
    // is still being gathered. The text goes on to "x  y", its two blanks become one, and it is
    // stored when '<' arrives: hence "<>", "[x y]", "<P>".
    const Case cases[] = {
        {"line break inside a tag joins it", {"<TD", "ROWSPAN=2>"}, {"<TDROWSPAN=2>"}},
        {"lines of text join with LF", {"<p>", "A", "B", "<p>"}, {"<P>", "[A B ]", "<P>"}},
        {"lines of tags and empty lines add nothing",
         {"", "<b>", "x", "<i><u>", "<br>"},
         {"<B>", "[x ]", "<I>", "<U>", "<BR>"}},
        {"> in text is an empty tag before the text", {"x > y<P>"}, {"<>", "[x y]", "<P>"}},
        {"< inside a tag is dropped", {"<<b>z"}, {"<B>", "[z ]"}},
        {"closing and self-closing tags keep the slash",
         {"<td>a</td><br/>"},
         {"<TD>", "[a]", "</TD>", "<BR/>"}},
        {"tag left open at the end still counts", {"A<b"}, {"[A]", "<B>"}},
        {"empty tag left open at the end does not", {"A<"}, {"[A]"}},
        {"a tab is part of the name", {"<TD\tWIDTH=3>"}, {"<TD\tWIDTH=3>"}},
        {"only a-z change case, Shift_JIS second bytes stay", {"<ピza>"}, {"<ピZA>"}},
        {"a blank first gives an empty name", {"< td>"}, {"<>"}},
        {"nothing", {}, {}},
        {"text only", {"番組表", "  "}, {"[番組表 ]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe(Tokenize(c.lines).Tokens), c.tokens);
    }
}

TEST(HTMLParser, TextKeepsItsRawFormAndAnEmptyLineInsideTextAddsALineEnd) {
    THTMLParser p = Tokenize({"A", "B", "<p>"});
    // Stops the test if the count is off, since the lines below index into the list.
    ASSERT_EQ(p.Tokens.size(), 2u);
    EXPECT_EQ(std::get<THTMLText>(p.Tokens[0]).RawText, "A\nB\n");
    EXPECT_EQ(std::get<THTMLText>(p.Tokens[0]).Text, "A B ");

    p = Tokenize({"A", "", "B", "<p>"});
    // The empty line shows only in the raw form, as a second LF; in Text the run of line ends
    // becomes a single blank.
    EXPECT_EQ(std::get<THTMLText>(p.Tokens[0]).RawText, "A\n\nB\n");
    EXPECT_EQ(std::get<THTMLText>(p.Tokens[0]).Text, "A B ");
}

TEST(HTMLParser, SecondExecuteAppendsASecondCopy) {
    // Tokenize has already executed once, so the call below is the second. Neither Lines nor
    // Tokens is cleared by Execute, and three tokens become six.
    THTMLParser p = Tokenize({"<b>x</b>"});
    p.Execute();
    EXPECT_EQ(Describe(p.Tokens),
              (std::vector<std::string>{"<B>", "[x]", "</B>", "<B>", "[x]", "</B>"}));
}

TEST(HTMLParser, CutsAttributesAtBlanksOutsideDoubleQuotes) {
    struct Param {
        std::string name, value, raw;
        // The defaulted comparison lets whole vectors of attributes be compared in one EXPECT_EQ.
        bool operator==(const Param&) const = default;
    };
    struct Case {
        std::string tag;
        std::string name;
        std::vector<Param> params;
    };
    // Single quotes do not protect a blank, so alt='a b' falls into two attributes. The value
    // starts after the first '=', so a=b=c gives "b=c". Double quotes are taken off only as an
    // outer pair: "1""2" loses its first and last quote and keeps the inner two, and a lone quote
    // stays as the value.
    const Case cases[] = {
        {"a href=\"x y\" class=z",
         "A",
         {{"HREF", "x y", "href=\"x y\""}, {"CLASS", "z", "class=z"}}},
        {"img alt='a b'", "IMG", {{"ALT", "'a", "alt='a"}, {"B'", "", "b'"}}},
        {"a HREF=\"\"", "A", {{"HREF", "", "HREF=\"\""}}},
        {"a A=\"", "A", {{"A", "\"", "A=\""}}},
        {"td  rowspan=2   colspan=3 ",
         "TD",
         {{"ROWSPAN", "2", "rowspan=2"}, {"COLSPAN", "3", "colspan=3"}}},
        {"td nowrap", "TD", {{"NOWRAP", "", "nowrap"}}},
        {"p a=b=c", "P", {{"A", "b=c", "a=b=c"}}},
        {"p title=\"a b", "P", {{"TITLE", "\"a b", "title=\"a b"}}},  // no closing quote
        {"p x=\"1\"\"2\" y", "P", {{"X", "1\"\"2", "x=\"1\"\"2\""}, {"Y", "", "y"}}},
        {"td class=番組表 Width=10%",
         "TD",
         {{"CLASS", "番組表", "class=番組表"}, {"WIDTH", "10%", "Width=10%"}}},
        {"td", "TD", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        THTMLTag tag;
        tag.Params.emplace_back();  // replaced, not kept
        tag.SetRawText(c.tag);
        EXPECT_EQ(tag.RawText, c.tag);
        EXPECT_EQ(tag.Name, c.name);
        std::vector<Param> got;
        for (const THTMLParam& p : tag.Params) got.push_back({p.Name, p.Value, p.RawText});
        EXPECT_EQ(got, c.params);
    }
}

TEST(HTMLText, JoinsBlanksThenDecodesReferencesOnce) {
    struct Case {
        std::string raw;
        std::string text;
    };
    // Decoding is a single pass: "&amp;lt;" becomes "&lt;" and is not read again as '<'. A numeric
    // reference may end at a blank, which it uses up ("&#65 B" gives "AB"), but a named one needs
    // its semicolon. Names are case-sensitive. Whatever cannot be decoded stays as written.
    // Results above 127 are single bytes, such as "\xA9".
    const Case cases[] = {
        {"A\nB\n", "A B "},
        {"  A   \n\n B ", " A B "},
        {"A\t\tB", "A\t\tB"},
        {"&amp;lt;", "&lt;"},
        {"&#38;lt;", "&lt;"},
        {"&AMP;", "&AMP;"},
        {"&amp x", "&amp x"},
        {"&#65 B", "AB"},
        {"&#x41;&#X41;", "AA"},
        {"&#065;", "A"},
        {"&#1234;", "&#1234;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#x4G;", "&#x4G;"},
        {"&#xfff;", "&#xfff;"},
        {"&#xff;&#255;", "\xFF\xFF"},
        {"&#256;", "&#256;"},  // outside the table: as written
        {"&#999;", "&#999;"},
        {"&#-1;", "&#-1;"},
        {"&#+5;", "&#+5;"},
        {"&nbsp;", " "},
        {"&#10;", " "},
        {"&#0;", " "},
        {"&#160;", " "},
        {"&nbsp;&nbsp;", "  "},  // decoded blanks are not joined
        {"&copy;", "\xA9"},
        {"&times;&eacute;&szlig;&yuml;", "\xD7\xE9\xDF\xFF"},
        {"&quot;番組&quot;", "\"番組\""},
        {"&lt;b&gt;", "<b>"},
        {"a & b", "a & b"},
        {"&&amp;", "&&"},
        {"&x&#65;", "&xA"},
        {"&lt", "&lt"},
        {"&;", "&;"},
        {"&frac14;&frac14", "\xBC&frac14"},
        {"&unknownentity;", "&unknownentity;"},
        {"ニュース＆天気", "ニュース＆天気"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        THTMLText t;
        t.SetRawText(c.raw);
        EXPECT_EQ(t.RawText, c.raw);
        EXPECT_EQ(t.Text, c.text);
    }
}

TEST(HTMLEntities, TablesHoldTheMarkupCharactersAndTheLatin1Set) {
    // The fixed indexes below reach up to 99, so a shorter table has to end the test here.
    ASSERT_EQ(NamedEntities.size(), 100u);
    EXPECT_EQ(NamedEntities[0].named, "&quot;");
    EXPECT_EQ(NamedEntities[0].numeric, "&#34;");
    EXPECT_EQ(NamedEntities[1].numeric, "&#38;");
    EXPECT_EQ(NamedEntities[2].named, "&lt;");
    EXPECT_EQ(NamedEntities[3].numeric, "&#62;");
    EXPECT_EQ(NamedEntities[4].named, "&nbsp;");
    EXPECT_EQ(NamedEntities[13].named, "&copy;");
    EXPECT_EQ(NamedEntities[99].named, "&yuml;");
    // From index 4 on the table runs in code order, so the code is 156 + index: entry 4 is 160,
    // entry 13 is 169 and entry 99 is 255. An entry inserted or left out shifts the rest and fails
    // here.
    for (size_t i = 4; i < NamedEntities.size(); ++i) {
        EXPECT_EQ(NamedEntities[i].numeric, "&#" + std::to_string(156 + i) + ";") << i;
    }
    for (unsigned i = 0; i < 256; ++i) {
        // Control codes and the no-break space turn into plain blanks; each other byte stands for
        // itself.
        unsigned char want = (i < 32 || i == 160) ? ' ' : static_cast<unsigned char>(i);
        EXPECT_EQ(CodeChars[i], want) << i;
    }
}

// The scanner's tokens: T<raw> for a tag, [text] for a text, and whether each lies in the page
// itself (a view) or was made (a copy).
std::vector<std::string> Scan(const std::string& page) {
    std::vector<std::string> out;
    THTMLScanner scanner(page);
    // Tells a view from a copy by address: the bytes must lie wholly between the page's first byte
    // and its end. An empty view has no bytes to place, so it is never marked.
    auto where = [&page](std::string_view v) {
        return v.empty() ||
                       (v.data() >= page.data() && v.data() + v.size() <= page.data() + page.size())
                   ? ""
                   : "*";
    };
    // Next is called in the condition, so t is set before it is compared and End itself adds
    // nothing to the list.
    for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End;) {
        if (t == THTMLScanner::Token::Tag) {
            const THTMLTagView& tag = scanner.Tag();
            // The name follows a slash and keeps the page's case, unlike the parser's tags. A
            // closing tag's own slash belongs to the name, so </Td> is listed as "</Td>//Td".
            out.push_back("<" + std::string(tag.RawText) + ">" + where(tag.RawText) + "/" +
                          std::string(tag.Name));
        } else {
            const std::string_view text = scanner.Text();
            out.push_back("[" + std::string(text) + "]" + where(text));
        }
    }
    return out;
}

TEST(HTMLScanner, HandsOutViewsIntoThePageAndCopiesOnlyWhatNeedsWork) {
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::string> tokens;  // a * marks a copy
    };
    // Line ends are cut out of a tag but become a blank in a text, and either change forces a
    // copy. The final "x" is copied too, because the blank for its line end is not in the page.
    const Case cases[] = {
        {"tags and a text as written",
         "<td ROWSPAN=2>番組</Td>",
         {"<td ROWSPAN=2>/td", "[番組]", "</Td>//Td"}},
        {"a tag over a line end or with a '<' is copied without them",
         "<td\r\nrowspan=2><<b>",
         {"<tdrowspan=2>*/tdrowspan=2", "<b>*/b"}},
        {"references, line ends and two blanks make a copy",
         "<p>a &amp; b<p>x\r\ny<p>p  q<p>",
         {"<p>/p", "[a & b]*", "<p>/p", "[x y]*", "<p>/p", "[p q]*", "<p>/p"}},
        {"a blank alone does not", "<p> a b <p>", {"<p>/p", "[ a b ]", "<p>/p"}},
        {"line ends before a text's first byte are not part of it",
         "<p>\r\n\nA<p>\r\n<p>",
         {"<p>/p", "[A]*", "<p>/p", "<p>/p"}},
        {"the page's last line ends with the page", "<b>x", {"<b>/b", "[x ]*"}},
        {"a '>' in text is an empty tag before the text", "x > y<P>", {"<>/", "[x y]*", "<P>/P"}},
        {"a lone CR ends a line", "<p>a\rb<p>", {"<p>/p", "[a b]*", "<p>/p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.page), c.tokens);
    }
}

TEST(HTMLScanner, NamesCompareWithoutCaseInOneNumber) {
    struct Case {
        std::string name, upper;
        bool equal;
    };
    // Only ASCII letters are folded, so the full-width ＴＤ does not match. "rowspan", with seven
    // letters, is the longest name here that still gets a number of its own.
    const Case cases[] = {
        {"td", "TD", true},           {"Td", "TD", true},           {"/table", "/TABLE", true},
        {"td", "TH", false},          {"tdx", "TD", false},         {"", "", true},
        {"rowspan", "ROWSPAN", true}, {"rowspa", "ROWSPAN", false}, {"ＴＤ", "TD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EqualsUpperAscii(c.name, c.upper), c.equal);
        // Comparing the packed numbers must give the same answer as comparing the names, or a
        // lookup by number could take one tag for another.
        EXPECT_EQ(PackUpperName(c.name) == PackUpperName(c.upper), c.equal);
    }
    EXPECT_EQ(PackUpperName("longername"), 0u);  // longer than 7: no name packs to 0
    // The empty name, which a stray '>' produces, must stay distinct from the 0 that marks a name
    // too long to pack.
    EXPECT_NE(PackUpperName(""), 0u);
}

// The one-load packing gives the table's number for every byte at every place of a name of
// every length, whatever follows the name.
TEST(HTMLScanner, NamesPackTheSameFromOneLoad) {
    for (size_t n = 0; n <= 7; ++n) {
        for (size_t at = 0; at < 8; ++at) {
            for (unsigned c = 0; c < 256; ++c) {
                // '@', '[', '`' and '{' are the direct neighbours of A-Z and a-z in ASCII, so a
                // case fold that is off by one at either end shows up. The array has eight bytes
                // whatever n is, which keeps the eight-byte load inside it.
                char bytes[8] = {'t', 'D', '/', 'z', '@', '[', '`', '{'};
                bytes[at] = static_cast<char>(c);
                // When at is n or more, the changed byte lies behind the name and must not affect
                // the number: with n = 2 and at = 5 the name is still "tD".
                ASSERT_EQ(PackUpperName8(bytes, n), PackUpperName(std::string_view(bytes, n)))
                    << n << " " << at << " " << c;
            }
        }
    }
}

// The scanner gives each tag its name's number, near the page's end too (where it cannot load
// eight bytes at once), for a tag joined over a line end and for a '>' in text.
TEST(HTMLScanner, EachTagCarriesItsNamesNumber) {
    // Six tags: td, the empty one from the '>' between x and y, TR joined over the line end, Img,
    // a name too long to pack, and b, left open two bytes from the page's end.
    const std::string page = "<td rowspan=2>x>y<T\r\nR><Img src=a><verylongname><b";
    THTMLScanner scanner(page);
    int tags = 0;
    for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End;) {
        if (t != THTMLScanner::Token::Tag) continue;
        ++tags;
        SCOPED_TRACE(std::string(scanner.Tag().RawText));
        EXPECT_EQ(scanner.Tag().NameKey, PackUpperName(scanner.Tag().Name));
        // A view built from the raw text alone must arrive at the number the scanner worked out
        // while reading the page.
        EXPECT_EQ(THTMLTagView::Of(scanner.Tag().RawText).NameKey, scanner.Tag().NameKey);
    }
    // Without the count, a scanner that skipped tags would pass, as the checks in the loop would
    // simply run less often.
    EXPECT_EQ(tags, 6);
}

// Attributes as the plain definition cuts them: byte by byte, at blanks outside double quotes.
std::vector<std::string> PlainParams(std::string_view raw) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    // Starts at the first blank, which ends the name even if a quote comes before it. A tag with
    // no blank makes find return npos; min brings that down to the size, so substr gives an empty
    // range where it would otherwise throw.
    for (char c : raw.substr(std::min(raw.size(), raw.find(' ')))) {
        if (c == ' ' && !quoted) {
            // A run of blanks leaves nothing between them, and that must not count as an
            // attribute.
            if (!current.empty()) out.push_back(current);
            current.clear();
            continue;
        }
        // The quote switches the state but is also kept, since attributes are compared in their
        // raw form.
        if (c == '"') quoted = !quoted;
        current += c;
    }
    // The last attribute has no blank after it; an unclosed quote also ends up here, with
    // everything up to the end of the tag.
    if (!current.empty()) out.push_back(current);
    return out;
}

// Wherever blanks and quotes fall, in short tags and in tags of several blocks of sixteen bytes
// (the quoting carried from block to block), the attributes are the plain definition's.
TEST(HTMLScanner, CutsAttributesAtBlanksOutsideQuotesWhereverTheyFall) {
    // The fixed seed gives the same tags on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Blank and quote are listed twice, so about two bytes in three are one or the other and
    // quoting changes often.
    const char bytes[] = {' ', '"', 'a', '=', ' ', '"'};
    for (int round = 0; round < 20000; ++round) {
        std::string raw = "td";
        // Up to 69 bytes after "td" make at most 71: four blocks of sixteen and a rest of seven,
        // so block edges and short tails both occur.
        const size_t length = random() % 70;
        for (size_t i = 0; i < length; ++i) raw += bytes[random() % sizeof bytes];
        std::vector<std::string> params;
        THTMLTagView::Of(raw).ForEachParam(
            [&params](std::string_view p) { params.emplace_back(p); });
        ASSERT_EQ(params, PlainParams(raw)) << raw;
    }
    const std::string tag =
        R"(td rowspan="12" colspan="1" align="center" valign="top" bgcolor="#d0d0ff")";
    std::vector<std::string> params;
    THTMLTagView::Of(tag).ForEachParam([&params](std::string_view p) { params.emplace_back(p); });
    EXPECT_EQ(params,
              (std::vector<std::string>{R"(rowspan="12")", R"(colspan="1")", R"(align="center")",
                                        R"(valign="top")", R"(bgcolor="#d0d0ff")"}));
}

TEST(HTMLScanner, FindsAnAttributeByNameAsTheTagObjectsDo) {
    struct Case {
        std::string raw, upper;
        bool named;
        std::string value;
    };
    // The name must match in full: "hrefx" is too long and "hre" too short for HREF. A missing '='
    // and an empty value both give an empty string, so the value alone does not tell them apart.
    const Case cases[] = {
        {"href=\"x y\"", "HREF", true, "x y"},
        {"HREF=", "HREF", true, ""},
        {"href", "HREF", true, ""},
        {"hrefx=1", "HREF", false, ""},
        {"hre=1", "HREF", false, ""},
        {"src=\"", "SRC", true, "\""},
        {"Src='a b'", "SRC", true, "'a b'"},
        {"http-equiv=x", "HTTP-EQUIV", true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        std::string_view value;
        EXPECT_EQ(ParamNamed(c.raw, c.upper, value), c.named);
        // The value is checked only for a match; after a failed lookup the test expects nothing of
        // it.
        if (!c.named) continue;
        EXPECT_EQ(value, c.value);
        // The same text goes through the parser's parameter object, so the two ways of reading an
        // attribute cannot drift apart.
        THTMLParam p;
        p.SetRawText(c.raw);
        EXPECT_EQ(p.Name, c.upper);
        EXPECT_EQ(p.Value, c.value);
    }
}

}  // namespace
}  // namespace kestrel

/*
 * Turns scanner output into tokens that own their strings. Execute joins the lines, runs
 * THTMLScanner over them and appends a tag or text token for each result; a tag then splits itself
 * into parameters.
 */
#include "support/html_tokens.h"

#include "base/sjis.h"
#include "parse/html_parser.h"

namespace kestrel {

void THTMLParam::SetRawText(std::string_view text) {
    std::string_view name = text;
    std::string_view value;
    // Splits at the first "=", so a value may contain more of them: A=b=c gives A and b=c. Without
    // one, Value is empty.
    if (size_t eq = text.find('='); eq != std::string_view::npos) {
        value = WithoutEnclosingQuotes(text.substr(eq + 1));
        name = text.substr(0, eq);
    }
    Name = UpperAscii(name);
    Value.assign(value);
    RawText.assign(text);
}

void THTMLTag::SetRawText(std::string_view text) {
    RawText.assign(text);
    Params.clear();
    // The view is taken over the member copy, so RawText must not change until the name and
    // parameters have been copied out.
    const THTMLTagView tag = THTMLTagView::Of(RawText);
    Name = UpperAscii(tag.Name);
    tag.ForEachParam([this](std::string_view raw) { Params.emplace_back().SetRawText(raw); });
}

void THTMLText::SetRawText(std::string_view text) {
    RawText.assign(text);
    Text.clear();
    DecodeHTMLText(text, Text);
}

void THTMLParser::Execute() {
    std::string source;
    for (const std::string& line : Lines) {
        source += line;
        // Keeps words on neighbouring lines apart once the lines are joined.
        source += '\n';
    }
    THTMLScanner scanner(source);
    for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End;) {
        if (t == THTMLScanner::Token::Tag) {
            std::get<THTMLTag>(Tokens.emplace_back(std::in_place_type<THTMLTag>))
                .SetRawText(scanner.Tag().RawText);
        } else {
            THTMLText& text =
                std::get<THTMLText>(Tokens.emplace_back(std::in_place_type<THTMLText>));
            text.Text.assign(scanner.Text());
            text.RawText = scanner.RawText();
        }
    }
}

}  // namespace kestrel

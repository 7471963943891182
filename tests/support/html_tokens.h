// The tokens of a whole page as objects that own their strings: the scanner's tokens kept in a
// list, for tests and the fuzzer to compare with what they expect.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel {

class THTMLParam {
  public:
    std::string Name;     // before the first "=", upper-cased
    std::string Value;    // after the first "=", one pair of enclosing double quotes removed
    std::string RawText;  // as written
    void SetRawText(std::string_view text);
};

class THTMLTag {
  public:
    std::string Name;  // up to the first blank, upper-cased: "TD", "/TD", "BR/"
    std::string RawText;
    std::vector<THTMLParam> Params;
    void SetRawText(std::string_view text);
};

class THTMLText {
  public:
    std::string Text;     // line ends and blank runs made one blank, references decoded
    std::string RawText;  // as collected
    void SetRawText(std::string_view text);
};

using THTMLToken = std::variant<THTMLTag, THTMLText>;

class THTMLParser {
  public:
    std::vector<std::string> Lines;  // the source, without line ends; filled by the caller
    std::vector<THTMLToken> Tokens;

    // Appends the tokens of Lines to Tokens (a second call appends a second copy).
    void Execute();
};

}  // namespace kestrel

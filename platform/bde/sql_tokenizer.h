#pragma once
// Tokens of the local SQL dialect. Blanks and comments are kept as tokens so a
// rewritten text keeps the layout of the original.
#include <string>
#include <string_view>
#include <vector>

namespace bde::sql {

enum class Tok {
  Space,    // blanks, line breaks, comments
  Word,     // identifier or keyword
  Number,   // digits with any dots ("001.000100001" stays one token)
  String,   // '...'; value has the quotes removed and '' undoubled
  DQuoted,  // "..."; value has the quotes removed and "" undoubled
  Param,    // :name; value is the name
  Op,       // = <> != < > <= >= + - * / % ||
  LParen,
  RParen,
  Comma,
  Dot,
  Semicolon,
  Other,
};

struct Token {
  Tok kind;
  std::string text;   // exactly as written
  std::string value;  // unquoted content / parameter name / text
};

// Throws bde::EDatabaseError on an unterminated quote.
std::vector<Token> Tokenize(std::string_view sql);

// Case-insensitive comparison of a word with an upper-case keyword.
bool IsWord(const Token& t, std::string_view upperKeyword);

}  // namespace bde::sql

/*
 * Splits local SQL into tokens that keep their exact written text plus a normalized value. This
 * lets the translator rewrite some tokens and join the rest back unchanged. Runs of blanks and
 * both comment styles become Space tokens whose value is one blank. Quotes are undoubled into the
 * value. Numbers, words and :parameters are taken greedily. Every other character becomes an
 * operator or punctuation token of one or two characters.
 */
#include "platform/bde/sql_tokenizer.h"

#include <cctype>

#include "platform/bde/errors.h"

namespace bde::sql {
namespace {

// Bytes from 0x80 up count as letters, so accented UTF-8 names stay one word.
bool IdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// A $ may continue a name but cannot start one.
bool IdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

}  // namespace

// Only the token's text is upper-cased, so kw must already be upper case. A differing length fails
// at once.
bool IsWord(const Token& t, std::string_view kw) {
  if (t.kind != Tok::Word || t.text.size() != kw.size()) return false;
  for (size_t i = 0; i < kw.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(t.text[i])) != kw[i]) return false;
  return true;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  // text is the source slice from..to; value is the normalized form given.
  auto push = [&](Tok k, size_t from, size_t to, std::string value) {
    out.push_back({k, std::string(s.substr(from, to - from)), std::move(value)});
  };
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t start = i;
    if (std::isspace(c)) {
      while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      push(Tok::Space, start, i, " ");
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      // A -- comment runs up to the line break and leaves it for the next Space token.
      push(Tok::Space, start, i, " ");
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      push(Tok::Space, start, i, " ");
    } else if (c == '\'' || c == '"') {
      // Both quote kinds share this loop. A doubled quote adds one quote to value, so 'it''s'
      // gives it's.
      std::string value;
      ++i;
      for (;;) {
        if (i >= n) throw EDatabaseError("Texto entre aspas sem fim na SQL: " + std::string(s.substr(start)));
        if (static_cast<unsigned char>(s[i]) == c) {
          if (i + 1 < n && static_cast<unsigned char>(s[i + 1]) == c) {
            value += static_cast<char>(c);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += s[i++];
      }
      push(c == '\'' ? Tok::String : Tok::DQuoted, start, i, std::move(value));
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < n && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      // Dots among digits are not checked, so 1.2.3 is one Number. An exponent is taken only when
      // a digit follows the e and its optional sign; otherwise, as in 2e, the e starts a Word.
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      push(Tok::Number, start, i, std::string(s.substr(start, i - start)));
    } else if (IdentStart(c)) {
      while (i < n && IdentChar(static_cast<unsigned char>(s[i]))) ++i;
      push(Tok::Word, start, i, std::string(s.substr(start, i - start)));
    } else if (c == ':' && i + 1 < n && IdentStart(static_cast<unsigned char>(s[i + 1]))) {
      // A colon not followed by a name start is handled by the switch below, where it becomes
      // Other.
      ++i;
      while (i < n && IdentChar(static_cast<unsigned char>(s[i]))) ++i;
      push(Tok::Param, start, i, std::string(s.substr(start + 1, i - start - 1)));
    } else {
      // Operators are one character, or two for <=, <>, >=, != and ||. A lone | or ! is still an
      // Op.
      ++i;
      Tok k = Tok::Op;
      switch (c) {
        case '(':
          k = Tok::LParen;
          break;
        case ')':
          k = Tok::RParen;
          break;
        case ',':
          k = Tok::Comma;
          break;
        case '.':
          k = Tok::Dot;
          break;
        case ';':
          k = Tok::Semicolon;
          break;
        case '<':
          if (i < n && (s[i] == '=' || s[i] == '>')) ++i;
          break;
        case '>':
        case '!':
          if (i < n && s[i] == '=') ++i;
          break;
        case '|':
          if (i < n && s[i] == '|') ++i;
          break;
        case '=':
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
          break;
        // Any other character, such as [ or ?, is Other.
        default:
          k = Tok::Other;
      }
      push(k, start, i, std::string(s.substr(start, i - start)));
    }
  }
  return out;
}

}  // namespace bde::sql

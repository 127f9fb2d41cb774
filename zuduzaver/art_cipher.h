#pragma once
// Saved text reports (".art"): the coded copy of a document enciphered with
// Blowfish in CBC mode with ciphertext stealing (the CS3 variant: the last two
// blocks always swapped), a zero starting vector, written as Base64 in lines
// of 76 characters. Nothing in the suite reads them back.
#include <string>

namespace zz {

// The report key every ".art" save uses.
extern const char* const kChaveRelatorio;

// Blowfish CBC-CS3 of `data` (any length; under one block it is XORed with
// the enciphered starting vector).
std::string CifraCbcCs3(const std::string& key, const std::string& data);

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Linhas(const std::string& bytes);

// What a ".art" file holds for a coded copy.
std::string TextoArt(const std::string& codigos);

}  // namespace zz

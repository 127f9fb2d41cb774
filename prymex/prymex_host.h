#pragma once
// What a host program sets up in the fiscal printer library besides its 53
// C exports: C++ for the library's own tests, and one C entry for a host that
// loads it at run time (prymexLigaHospedeiro).
#include <chrono>
#include <functional>
#include <string>

namespace prymex {

enum class MessageKind { Error, Information };

// The library's message boxes (all with one OK button) go through this hook.
// The host binds it to its dialog service; without a host hook the text goes
// to standard error so a headless caller never blocks on a box.
using MessageHook = std::function<void(MessageKind, const std::string& utf8Text)>;
void SetMessageHook(MessageHook hook);

// Folder of the files the makers exchange with the library (mp20fi.ret,
// Y8000.CMD, sweda.log, memory.fis...). By default, as the makers' libraries
// find it: VOZ_ECF_DIR, else the "dir=" line of vozecf.ini in the program
// folder, else the current folder (empty).
void SetWorkFolder(const std::string& folder);
std::string WorkFolder();

// Longest wait for one command of the command-program maker: readings and
// reductions, and every other command. Defaults ten minutes and one minute.
void SetCommandLimits(std::chrono::milliseconds readings, std::chrono::milliseconds others);

// The folder the library was loaded from: maker libraries and the command
// program are taken from there, by absolute path.
std::string ProgramFolder();

}  // namespace prymex

// The message box a host gives the library: kind and UTF-8 text.
using PrymexCaixa = void (*)(prymex::MessageKind kind, const char* utf8Text);

extern "C" {
// A host that loads the library at run time binds its side here, found by its C name: the box the
// library's messages go to, and the work folder (null keeps the default). Declared once for both
// sides, so a change of either is a compile error and not a null pointer found at run time.
void prymexLigaHospedeiro(PrymexCaixa caixa, const char* pastaTrabalho);

// The library's file version, product version and description (UTF-8), as its version resource
// gave them; the same texts are in the file's section .prymex.versao.
struct PrymexVersao {
  const char* versaoArquivo;
  const char* versaoProduto;
  const char* descricao;
};
const PrymexVersao* prymexVersao();
}

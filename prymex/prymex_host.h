#pragma once
// What a host program sets up in the fiscal printer library besides its 53
// C exports. C++ (same toolchain on both sides), not part of the C interface.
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

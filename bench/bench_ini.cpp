// Reading VOZ.INI keys (vozini): one key of a 40 KB file of a thousand keys, against reading
// the file's bytes once. A read must not cost a parse of the whole file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "platform/ini/inifile.h"

namespace {

constexpr int kSections = 40, kKeysPerSection = 25;

std::string Build(const std::string& dir) {
  std::string text;
  for (int s = 0; s < kSections; ++s) {
    text += "[Secao" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < kKeysPerSection; ++k)
      text += "Chave" + std::to_string(k) + "=valor de configuracao da estacao " + std::to_string(s * 100 + k) + "\r\n";
  }
  const std::string path = dir + "/VOZ.INI";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string dir = voz_bench::BenchDir("ini");
  const std::string path = Build(dir);
  // A file changed this very moment is compared byte by byte; a station reads a settled one.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const ini::TIniFile ini(path);
  int next = 0;
  auto readKey = [&] {
    const int s = next % kSections, k = (next / kSections) % kKeysPerSection;
    ++next;
    return !ini.ReadString("Secao" + std::to_string(s), "Chave" + std::to_string(k), "").empty();
  };
  auto readFile = [&] {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return !bytes.empty();
  };
  std::printf("\nVOZ.INI of %d keys, %zu bytes\n", kSections * kKeysPerSection,
              size_t(std::ifstream(path, std::ios::binary | std::ios::ate).tellg()));
  voz_bench::Row("VOZ.INI, one key / reading the file's bytes",
                 voz_bench::Interleave(voz_bench::Rounds(15), 200, readKey, readFile), "< 1");
  voz_bench::RemoveBenchDir(dir);
  return 0;
}

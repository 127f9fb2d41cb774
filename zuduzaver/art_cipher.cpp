/*
 * Produces the text of a ".art" report: TextoArt enciphers a coded copy under the report key with
 * CifraCbcCs3, then Base64Linhas wraps the bytes in lines. CifraCbcCs3 keys one Blowfish context
 * and then enciphers every block through it in place.
 */
#include "zuduzaver/art_cipher.h"

#include <nettle/blowfish.h>

#include <QByteArray>

#include <cstring>
#include <stdexcept>

namespace zz {

const char* const kChaveRelatorio = "VozRelatorioTexto20!";

namespace {
constexpr size_t B = BLOWFISH_BLOCK_SIZE;

struct Blowfish {
  blowfish_ctx ctx;
  explicit Blowfish(const std::string& key) {
    // Throws std::invalid_argument on an empty key or on one longer than nettle's maximum, before
    // any output is made.
    if (key.empty() || key.size() > BLOWFISH_MAX_KEY_SIZE) throw std::invalid_argument("chave Blowfish inválida");
    // A weak key is still a key: the cipher runs with it.
    blowfish_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  }
  void cifra(uint8_t* block) { blowfish_encrypt(&ctx, B, block, block); }
};
}  // namespace

std::string CifraCbcCs3(const std::string& key, const std::string& data) {
  Blowfish bf(key);
  std::string out(data.size(), '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  const auto* in = reinterpret_cast<const uint8_t*>(data.data());
  uint8_t prev[B] = {};
  // Empty input returns an empty string; inputs of 1 to 7 bytes skip the block chain.
  if (data.size() < B) {
    bf.cifra(prev);
    for (size_t i = 0; i < data.size(); ++i) o[i] = in[i] ^ prev[i];
    return out;
  }
  const size_t n = (data.size() + B - 1) / B;  // blocks, the last possibly partial
  // Example: 13 bytes give n = 2 and d = 5. The output is C2 whole, then the first 5 bytes of C1,
  // which makes 13 bytes in all.
  const size_t d = data.size() - (n - 1) * B;  // bytes of the last block, 1..8
  std::string cipher(n * B, '\0');
  auto* c = reinterpret_cast<uint8_t*>(cipher.data());
  for (size_t k = 0; k < n; ++k) {
    uint8_t block[B] = {};
    const size_t len = k + 1 < n ? B : d;
    for (size_t i = 0; i < len; ++i) block[i] = in[k * B + i];
    for (size_t i = 0; i < B; ++i) block[i] ^= prev[i];
    bf.cifra(block);
    std::memcpy(c + k * B, block, B);
    std::memcpy(prev, block, B);
  }
  if (n == 1) {
    std::memcpy(o, c, B);
    return out;
  }
  // C1 .. C(n-2), then Cn whole, then the first d bytes of C(n-1).
  std::memcpy(o, c, (n - 2) * B);
  std::memcpy(o + (n - 2) * B, c + (n - 1) * B, B);
  std::memcpy(o + (n - 1) * B, c + (n - 2) * B, d);
  return out;
}

std::string Base64Linhas(const std::string& bytes) {
  const QByteArray b64 = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
  std::string out;
  // The last line may be shorter than 76 characters; empty input yields an empty string with no CR
  // LF.
  for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76).toStdString() + "\r\n";
  return out;
}

std::string TextoArt(const std::string& codigos) { return Base64Linhas(CifraCbcCs3(kChaveRelatorio, codigos)); }

}  // namespace zz

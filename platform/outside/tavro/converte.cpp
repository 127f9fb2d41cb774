// Converte: the stored form of an operator's password.
#include <fcntl.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "interfaces/tavro.h"
#include "platform/rtl/paths.h"

namespace tavro {
namespace {

// The salt is 16 random bytes. The file holds them as 32 hex digits and a newline, 33 bytes in
// all.
constexpr size_t kSaltBytes = 16;
// The SHA-256 output of PBKDF2 is 32 bytes, so Converte returns 64 hex characters.
constexpr size_t kHashBytes = 32;

// Guards g_folder and the salt cache, which are shared by every caller of SetSaltFolder,
// SaltFolder and Converte.
std::mutex g_mutex;
std::string g_folder;
// The cached salt is valid only for the folder in g_cachedFolder; Converte reloads whenever the
// set folder differs.
std::string g_cachedFolder, g_cachedSalt;

// Two lower-case digits per byte, high nibble first; 0xAB becomes "ab".
std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// Either letter case is accepted; any other character gives -1, which ReadSalt treats as damage.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string SaltPath(const std::string& folder) { return rtl::ResolvePath(rtl::IncluiBarra(folder) + kSaltFileName); }

// Reads the file; false when it does not exist.
bool ReadSalt(const std::string& path, std::string& salt) {
  // Only a missing file returns false and leads to creation; any other open error throws.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw ETavro("Não foi possível ler o arquivo de senhas " + path + ": " + std::strerror(errno));
  }
  // A single read of at most 128 bytes. A valid file needs only 33 bytes of them.
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  std::string text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Anything other than 32 digits is refused, including an empty file or "0011". A damaged file is
  // never replaced, because creation only follows a false return.
  if (text.size() != kSaltBytes * 2) throw ETavro("Arquivo de senhas danificado: " + path);
  salt.clear();
  // Each pair of digits becomes one byte; "0f" gives 15.
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) throw ETavro("Arquivo de senhas danificado: " + path);
    salt += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// Writes a fresh salt under a private name and links it into place, so that
// of two stations creating it at once both end up reading the one that won.
void CreateSalt(const std::string& folder, const std::string& path) {
  uint8_t bytes[kSaltBytes];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw ETavro("Não foi possível gerar o arquivo de senhas.");
  const std::string text = Hex(bytes, sizeof bytes) + "\n";
  // A random private name: stations on other computers may share the folder.
  uint8_t tag[8];
  if (::getrandom(tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag))
    throw ETavro("Não foi possível gerar o arquivo de senhas.");
  const std::string temp =
      rtl::IncluiBarra(rtl::ResolvePath(folder)) + kSaltFileName + "." + Hex(tag, sizeof tag) + ".tmp";
  // O_EXCL with the random tag keeps two creators from ever writing the same temporary file.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw ETavro("Não foi possível criar o arquivo de senhas em " + folder + ": " + std::strerror(errno));
  // The salt counts as written only after a full write and a successful fsync, before it is linked
  // into place.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link, unlike rename, never replaces an existing name. A station that loses the race gets
  // EEXIST and keeps the salt already in place.
  const int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
  // errno is saved before unlink can change it.
  const int linkErrno = errno;
  ::unlink(temp.c_str());
  // EEXIST is not an error: LoadOrCreateSalt then reads the winner's file.
  if (!written || (linked != 0 && linkErrno != EEXIST))
    throw ETavro("Não foi possível criar o arquivo de senhas em " + folder + ".");
  // The folder is synced so that the new name persists; if it cannot be opened, the sync is
  // skipped.
  const int dir = ::open(rtl::ResolvePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

void SetSaltFolder(const std::string& nativeFolder) {
  std::lock_guard lock(g_mutex);
  g_folder = nativeFolder;
}

std::string SaltFolder() {
  std::lock_guard lock(g_mutex);
  return g_folder;
}

// The salt is read again after creation, so a station that lost the link race returns the winner's
// salt rather than its own.
std::string LoadOrCreateSalt(const std::string& nativeFolder) {
  if (nativeFolder.empty()) throw ETavro("Pasta do arquivo de senhas não informada.");
  if (!rtl::DirectoryExists(nativeFolder)) throw ETavro("Pasta do arquivo de senhas não encontrada: " + nativeFolder);
  std::string salt;
  if (ReadSalt(SaltPath(nativeFolder), salt)) return salt;
  CreateSalt(nativeFolder, SaltPath(nativeFolder));
  if (!ReadSalt(SaltPath(nativeFolder), salt))
    throw ETavro("Não foi possível criar o arquivo de senhas em " + nativeFolder + ".");
  return salt;
}

// PBKDF2-HMAC-SHA256 with the given rounds, hex-encoded. With the 32-byte output the result is
// always 64 characters.
std::string DerivePassword(std::string_view password, std::string_view salt, unsigned iterations) {
  uint8_t out[kHashBytes];
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()), iterations, salt.size(),
                     reinterpret_cast<const uint8_t*>(salt.data()), sizeof out, out);
  return Hex(out, sizeof out);
}

// The second argument is ignored, so every mode gives the same text.
std::string Converte(const std::string& senha, int /*modo*/) {
  std::string salt;
  {
    std::lock_guard lock(g_mutex);
    if (g_folder.empty()) throw ETavro("Pasta do arquivo de senhas não informada.");
    // The file is read only on the first call for a folder. Reading happens under the lock, so
    // callers in one process share one load.
    if (g_cachedFolder != g_folder || g_cachedSalt.empty()) {
      g_cachedSalt = LoadOrCreateSalt(g_folder);
      g_cachedFolder = g_folder;
    }
    salt = g_cachedSalt;
  }
  // The derivation runs outside the lock on a copy of the salt.
  return DerivePassword(senha, salt, kConverteIterations);
}

}  // namespace tavro

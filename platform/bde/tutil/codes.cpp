/*
 * Turns the utility's result codes and finding codes into Portuguese message text, and sorts
 * finding codes into three repair classes. Both text functions are plain switches that return ""
 * for any code they do not list. The class predicates share one membership helper over fixed lists
 * that mix named constants with bare numbers.
 */
#include "platform/bde/tutil/codes.h"

#include <algorithm>
#include <initializer_list>

namespace tutil {

// kOk (0) has no case of its own, so it falls to default and gives "", like any unknown code.
std::string ErrorText(int code) {
  switch (code) {
    case kErrIO:
      return "Erro de leitura ou gravação de arquivo";
    case kErrInvalidHeader:
      return "Cabeçalho da tabela corrompido";
    case kErrNoStructure:
      return "Não foi possível obter a estrutura da tabela";
    case kErrTableInUse:
      return "Tabela em uso por outro usuário";
    case kErrEncrypted:
      return "Tabela protegida por senha";
    case kErrNotFound:
      return "Tabela não encontrada";
    case kErrCancelled:
      return "Operação interrompida";
    case kErrInvalidHandle:
      return "Sessão do utilitário de tabelas inválida";
    case kErrEngine:
      return "Erro do mecanismo de banco de dados";
    case kErrKeyLost:
      return "O cabeçalho perdeu a chave primária e o índice primário não a mostra";
    case kErrRebuiltWriteFailed:
      return "Tabela reconstruída, mas uma gravação após a reconstrução falhou";
    default:
      return "";
  }
}

// Codes such as HeaderLayout (22) or BlockChain (33) get their own text; a code with no case, for
// example 3, gives "".
std::string FindingText(int code) {
  using namespace finding;
  switch (code) {
    case NotParadox:
      return "Arquivo não é uma tabela Paradox";
    case IndexHeader:
      return "Cabeçalho do índice secundário corrompido";
    case Encrypted:
      return "Tabela criptografada";
    case BadBlockSize:
      return "Tamanho de bloco inválido";
    case PrimaryIndex:
      return "Índice primário danificado";
    case SecondaryIndex:
      return "Índice secundário danificado";
    case BadIndexName:
      return "Arquivo de índice com nome inválido";
    case TableHeader:
      return "Cabeçalho da tabela corrompido";
    case HeaderLayout:
      return "Cabeçalho da tabela não confere com os blocos de dados";
    case KeyLost:
      return "Cabeçalho da tabela sem a chave primária do seu índice primário";
    case CodePage:
      return "Página de código desconhecida no cabeçalho da tabela";
    case FreeBlocks:
      return "Blocos livres na tabela";
    case KeyOrder:
      return "Chaves fora de ordem ou repetidas";
    case BlobDamaged:
      return "Campo memo ou binário ilegível";
    case BlockChain:
      return "Cadeia de blocos de dados danificada";
    case FormattedMemo:
      return "Campo memo formatado ilegível";
    default:
      return "";
  }
}

namespace {
// Linear search over a short literal list; true as soon as one element equals the code.
bool In(std::initializer_list<int> set, int code) { return std::find(set.begin(), set.end(), code) != set.end(); }
}  // namespace

bool IsIrreparable(int code) {
  using namespace finding;
  // Matches by value alone, so a bare number in the list counts the same as a named constant.
  return In({NotParadox, Encrypted, BadBlockSize, 18, 63, 77, 78, 79, 80, 81, 82, 83, 84, 95}, code);
}

// FreeBlocks (28) is in the list; KeyOrder (31) is not, so out-of-order keys are never classed as
// pack-only.
bool IsPackOnly(int code) { return In({finding::FreeBlocks, 30, 37, 55}, code); }

bool IsIndexHeaderFinding(int code) {
  using namespace finding;
  // Worked example: TableHeader (21) is listed and below 72, so it gives true; HeaderLayout (22)
  // is not listed, so it gives false.
  return code < 72 && In({IndexHeader, 4, 5, 6, 9, 11, 12, 19, TableHeader, 29, 45, 57, 58, 64, 68, 69}, code);
}

}  // namespace tutil

#include "platform/bde/tutil/codes.h"

namespace tutil {

std::string ErrorText(int code) {
  switch (code) {
    case kErrIO: return "Erro de leitura ou gravação de arquivo";
    case kErrInvalidHeader: return "Cabeçalho da tabela corrompido";
    case kErrNoStructure: return "Não foi possível obter a estrutura da tabela";
    case kErrTableInUse: return "Tabela em uso por outro usuário";
    case kErrEncrypted: return "Tabela protegida por senha";
    case kErrNotFound: return "Tabela não encontrada";
    case kErrCancelled: return "Operação interrompida";
    case kErrInvalidHandle: return "Sessão do utilitário de tabelas inválida";
    case kErrEngine: return "Erro do mecanismo de banco de dados";
    default: return "";
  }
}

std::string FindingText(int code) {
  using namespace finding;
  switch (code) {
    case NotParadox: return "Arquivo não é uma tabela Paradox";
    case IndexHeader: return "Cabeçalho do índice secundário corrompido";
    case Encrypted: return "Tabela criptografada";
    case BadBlockSize: return "Tamanho de bloco inválido";
    case PrimaryIndex: return "Índice primário danificado";
    case SecondaryIndex: return "Índice secundário danificado";
    case BadIndexName: return "Arquivo de índice com nome inválido";
    case TableHeader: return "Cabeçalho da tabela corrompido";
    case FreeBlocks: return "Blocos livres na tabela";
    case KeyOrder: return "Chaves fora de ordem ou repetidas";
    case BlobDamaged: return "Campo memo ou binário ilegível";
    case BlockChain: return "Cadeia de blocos de dados danificada";
    case FormattedMemo: return "Campo memo formatado ilegível";
    default: return "";
  }
}

}  // namespace tutil

#pragma once
// VOZ.INI: the working settings, the appearance of the sale screen, the
// session values that survive a restart and the interrupted sale. Read whole,
// written by group so that keys changed by hand elsewhere survive.
#include <string>

#include "pdv/core/vocabulario.h"

namespace ini {
class TIniFile;
}

namespace core {

class TWinPdv;

// Texts marked [n] hold at most n characters (longer values are cut).
struct recParametrosGerais {
  std::string LOCAL;      // folder with a trailing separator (letter case kept)
  std::string path_pdv;   // same
  std::string usar_ecf;   // [3]
  std::string porta_ecf;  // [10]
  bool HorarioVerao = false;
  int vendedor_padrao = 0;
  int condicao_padrao = 0;
  int cliente_padrao = 0;
  int condicao_dinh = 0;
  int condicao_cheque = 0;
  int condicao_conven = 0;
  std::string pega_porta;      // [3]
  std::string pega_condicao;   // [3]
  std::string pega_vendedor;   // [3]
  std::string pega_cliente;    // [3]
  std::string pega_vasilhame;  // [3]
  std::string canhoto;         // [3]
  std::string texto_final;
  std::string imprimir_texto;             // [3]
  std::string imprimir_pedido;            // [3]
  std::string Tela_financeiro;            // [3]
  std::string Limpar_Dados;               // [3]
  std::string Campos_Valor;               // [3]
  std::string cnpj_instituicaopagamento;  // [20]
  std::string codigoautorizacao;          // [20]
};

struct recParametrosLocais {
  uint8_t tipo_fundo = 0;
  TColor cor_letra = 0;
  std::string propaganda;
  std::string relogio;          // [3]
  std::string imagem_produtos;  // [3]
  std::string logotipo;         // empty when no such file
  std::string logo_transp;      // [3]
  TColor cor_solido = 0;
  uint8_t estilo_solido = 0;
  TColor cor_inicio = 0;
  TColor cor_fim = 0;
  uint8_t estilo_degrade = 0;
  std::string imagem;  // empty when no such file
  uint8_t estilo_imagem = 0;
};

extern recParametrosGerais ParamGerais;
extern recParametrosLocais ParamLocais;
// funcionamento/Termica is "SIM": the direct Bematech path. Read only.
extern bool Termica;

// Reads VOZ.INI in the program folder, then applies the appearance and the
// mode's layout to the sale screen when one is registered. Missing file: "Arquivo VOZ.INI não
// localizado", false, nothing changed.
bool LePdvIni(TWinPdv& winPdv);
// Whether the VOZ.INI the last LePdvIni read had no [gerais] terminal, or an
// empty one: the station was taken as terminal 000, and the key is written
// back so. Two stations left so would share terminal 000's tables.
bool TerminalNaoInformado();
// What the start says of it.
inline constexpr const char* kTerminalNaoInformado =
    "O arquivo VOZ.INI não informa o número do terminal ([gerais] terminal).\r\n"
    "Esta estação será o terminal 000; outra estação sem o número também será o terminal 000 "
    "e as duas usarão as mesmas tabelas.\r\n"
    "Informe em [gerais] terminal o número desta estação, de 0 a 999.";
void LeParametrosGerais(const ini::TIniFile& ini, TWinPdv& winPdv);
void LeParametrosLocais(const ini::TIniFile& ini);
// The working settings alone, without the session values VOZ.INI also holds.
void LeAjustesGerais(const ini::TIniFile& ini);
// ParamGerais and ParamLocais read again after a save of the general settings;
// the session in memory stays as it is. False when there is no VOZ.INI.
bool RelePdvIni();
// The groups of VOZ.INI keys GravaPdvIni writes, in VOZ's own numbering.
enum class GrupoPdvIni : int {
  Tudo = 0,                // every key; no caller in the program
  Modo = 6,                // the operation mode and the till keys (F6)
  Impressora = 7,          // the printer settings (F7)
  AjustesGerais = 8,       // the general settings and appearance (F8)
  FechamentoTela = 11,     // the session state, at the sale screen's close
  CondicaoCarregada = 12,  // the open sale, once its condition is loaded
  VendaConcluida = 13,     // the saved sale cleared after a recorded sale
};

// Writes one group of keys. Never creates the file.
void GravaPdvIni(GrupoPdvIni grupo, const TWinPdv& winPdv);

// BEMAFI32.ini beside the program, Sistema/Porta: a non-blank port is written
// trimmed and in capitals; a blank one reads the key into `resultado`.
void PortaBematech(const std::string& porta, std::string& resultado);
// The same file's Sistema/Path (the folder of Retorno.txt), written untrimmed.
void CaminhoBematech(const std::string& caminho, std::string& resultado);

}  // namespace core

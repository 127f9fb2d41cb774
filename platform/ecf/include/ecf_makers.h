#pragma once
// Entry points of the fiscal printer makers' libraries, as the fiscal library
// resolves them by name. Our stand-ins (platform/ecf/makers) define them; the
// fiscal library takes its function-pointer types from here (decltype), so
// caller and callee agree on every signature at compile time.
//
// Conventions at this boundary:
// - const char* / char*: zero-terminated Windows-1252 text.
// - const unsigned char* / unsigned char*: a "short text": one length byte
//   (0-255) followed by that many Windows-1252 characters (no terminator
//   needed; an empty short text is a single zero byte).
// - Out buffers are at least the size named in the comment (1008 unless said).
// - Integer results are the maker's codes; the caller stores them as its last
//   error code unless it says otherwise.
// - Names the system resolves but never calls are kept with a minimal
//   signature (marked "not called") so binding finds them; they answer 0.
//
// Two Windows names cannot be ELF names as they stand:
// - "_IF_SendCmd@12" / "_IF_SetCommPort@4": '@' means a symbol version to the
//   ELF linker, so the stdcall byte-count suffix is dropped; the symbols are
//   "_IF_SendCmd" and "_IF_SetCommPort" (see ECF_SYM_* below for dlsym).
// - "FechaPorta" exists in two makers with different arguments; both libraries
//   export the symbol "FechaPorta", declared here under two C++ names.
// Every other symbol is the maker's name exactly.

#ifdef __cplusplus
extern "C" {
#endif

// Symbol names to resolve where they differ from the maker's documented name.
#define ECF_SYM_IF_SendCmd "_IF_SendCmd"         /* _IF_SendCmd@12 */
#define ECF_SYM_IF_SetCommPort "_IF_SetCommPort" /* _IF_SetCommPort@4 */
#define ECF_SYM_FechaPorta "FechaPorta"

// ---------------------------------------------------------------- NCR
// libecfdll32.so (ECFDLL32.DLL)
// cmd: two-digit code then fields joined by '\'. reply: buffer of `size`
// bytes (1008), zero-terminated answer. Result 0 = accepted, else NCR code.
int IF_SendCmd(const char* cmd, char* reply, int size) __asm__("_IF_SendCmd");
int IF_SetCommPort(int port) __asm__("_IF_SetCommPort");

// ---------------------------------------------------------------- Bematech
// libmp20fi32.so (MP20FI32.DLL)
// frame: ESC '|' code ('|' field)* '|' ESC. Data answers go to "mp20fi.ret"
// (status to "status.ret") in the fiscal work folder. 0 = accepted.
int IniPortaStr(const char* port);  // "COMn"
int FormataTX(const char* frame);
int FechaPorta_MP20FI32(void) __asm__("FechaPorta");  // 1 = closed
int Le_Variaveis(char* buffer);                       // raw bytes of the last "35" variable, 1008

// ---------------------------------------------------------------- Sweda
// libsersweda.so (SERSWEDA.DLL)
// frame: ESC '.' cc params '}'. reply: short text, 256-byte buffer; its second
// character '+' = accepted, third 'P' = printer error, else error text from
// the seventh character to the last but one.
int AbrePorta(int port, int timeout);  // Boolean: non-zero = opened
void EnviaComando(const char* frame, unsigned char* reply);
int FechaPorta_SERSWEDA(int port) __asm__("FechaPorta");  // Boolean

// ---------------------------------------------------------------- Schalter
// libdll32phi.so (DLL32PHI.DLL) and libdll32emu.so (DLL32EMU.DLL), same set.
// Texts are short texts unless declared const char*. Text results point into
// the library and stay valid until its next call.
int ecfImpCab(int kind);  // 31: coupon header
int ecfVenda_Item(const char* code, const char* description, const char* units, const char* thousandths,
                  const char* price, int rate);
const char* ecfStatusCupom(int what);       // positions 6-11: coupon number
int ecfAcertaData(void);                    // not called
int ecfLeituraXSerial(void);                // not called
const char* ecfStatusAliquotas(int index);  // 0-15: char 2 kind, 2-4 + 6-7 digits
int ecfCargaTabAliq(int position, const unsigned char* digits);
int ecfCargaAliqSelect(const unsigned char* position, const unsigned char* kind, const unsigned char* digits);
int ecfProgNFComprov(const unsigned char* index, const unsigned char* name, const unsigned char* f1,
                     const unsigned char* f2, const unsigned char* f3, const unsigned char* f4, const unsigned char* f5,
                     const unsigned char* f6);
int ecfLeitMemFisc(int mode, const unsigned char* from_date, const unsigned char* to_date, int from_reduction,
                   int to_reduction, const unsigned char* file_name);
int ecfReducaoZ(const unsigned char* text);
int ecfRZGerencial(const unsigned char* text);
int ecfLeituraX(const unsigned char* text);
int ecfLXGerencial(const unsigned char* text);
int ecfInicCupomNFiscal(int kind);
int ecfInicCNFVinculado(const unsigned char* coupon, const unsigned char* condition, const unsigned char* value);
int ecfVendaItem(const unsigned char* line, const unsigned char* amount, int rate);
int ecfDescItem(void);  // not called
int ecfCancItem(const unsigned char* text);
int ecfCancItemDef(const char* item, const char* text);
int ecfPagCancPag(int kind, const unsigned char* name, const unsigned char* amount, int f1, int f2);
int ecfImpLinha(const unsigned char* text);
int ecfCancVenda(const unsigned char* flags);  // the two bytes 1, 0
int ecfAutentica(void);                        // not called
int ecfAbreGaveta(void);
int ecfFimTrans(const unsigned char* text);
const char* ecfStatusImp(void);  // 3-5 state, 6 paper, 7 authentication, 8 drawer
int ChangePort(int port);        // zero-based; answers the port on success
int ecfLineFeed(int station, int lines);
int ecfCancAcresDescSubTotal(int surcharge, int cancel, const unsigned char* label, const unsigned char* amount);
int ecfPrazoCancPrazo(void);                 // not called
int ecfCancDoc(const unsigned char* flags);  // the two bytes 1, 0
int ecfPayPatterns(const unsigned char* index, const char* name);
int ecfPagamento(int kind, const unsigned char* index, const unsigned char* amount, int f);
int ecfSubTotal(void);
int ecfImpCheque(unsigned short bank, const unsigned char* amount, const unsigned char* payee,
                 const unsigned char* city, const unsigned char* date, const unsigned char* message);
int ecfStatusEquipo(char* buffer);  // 1008; "Err..." or printer number at 31-39

// ---------------------------------------------------------------- Itautec
// libecf4000.so (ECF4000.DLL)
int E4Open(int port, int mode);  // mode 1 printer, 2 emulator
int E4Close(void);
int E4Reset(void);   // not called
int E4RdData(void);  // not called
int E4Verao(void);   // not called
int E4RedZ(int kind, const char* time_hhmm);
int E4IniCup(int kind);                                         // 2 coupon, 4 X reading
int E4IteCF(void);                                              // not called
int E4OpeCNF(void);                                             // not called
int E4Print(const char* text);                                  // up to 48 characters
int E4DesIt(void);                                              // not called
int E4CanIt(void);                                              // not called
int E4DesCup(int kind, const char* amount, const char* label);  // "000000000.00"
int E4AcrCup(int kind, const char* amount, const char* label);
int E4TotCup(void);  // not called
int E4RegPag(void);  // not called
int E4Troco(void);   // not called
int E4Cons(void);    // not called
int E4FimCup(void);
int E4InfCup(void);  // not called
int E4CanCup(void);
int E4LMF(void);     // not called
int E4IniDoc(void);  // not called
int E4Aut(void);     // not called
int E4ImpChq(void);  // not called
int E4FimDoc(void);  // not called
// Seven 1008-byte areas: 1 serial number ... 7 printer number.
int E4InfECF(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6, char* a7, unsigned char what);
int E4StaECF(void);                           // not called
int E4ValAtu(int register_no, char* buffer);  // 20-39: rate values, 1008
int E4ValRed(void);                           // not called
int E4ValImp(void);                           // not called
int E4RPCria(void);                           // not called
int E4RPPrim(void);                           // not called
int E4RPProx(void);                           // not called
int E4OpenGv(void);
int E4StatGv(void);  // not called
int E4CnfKit(void);  // not called

// ---------------------------------------------------------------- Sigtron
// libfs345_32.so (FS345_32.DLL)
int DAR_AbreSerial(const char* settings);  // "COMn:9600,n,8,1"
int DAR_Envia(void);                       // not called
int DAR_FechaSerial(void);
int DAR_Status(void);                      // not called
int DAR_Resposta(char* buffer, int size);  // last answer, zero-terminated within size
int DAR_Erro(void);                        // not called
int DAR_AbreCupomFiscal(void);             // not called
int DAR_LeAliquotas(int kind);
int DAR_LeituraX(int kind);
int DAR_ReducaoZ(void);    // not called
int DAR_FechaCupom(void);  // not called
int DAR_Totaliza(void);    // not called

// ---------------------------------------------------------------- Elgin
// libecf32m.so (ECF32M.DLL). The port comes from "cif.ini" ([PORT] COM = n)
// in the fiscal work folder.
int OpenCif(void);
int CloseCif(void);
int AbrirGaveta(int a, int b, int c);  // 48, 12, 48
int ProgramaHorarioVerao(void);        // not called
int ProgMoeda(void);                   // not called
int ProgAliquotas(void);               // not called
int LeituraX(char managerial);         // '0' or '1'
int ReducaoZ(int mode);                // 48
int AbreCupomFiscal(void);
int VendaItem(int kind, const char* quantity, const char* price, const char* rate, int discount_kind,
              const char* discount, const char* unit, const char* code, char lines, const char* description,
              const char* extra);
int TransTabAliquotas(void);                                                     // not called
int LeMemFiscalData(void);                                                       // not called
int LeMemFiscalReducao(void);                                                    // not called
int EcfPar(const char* register_no);                                             // "16".."30"; then ObtemRetorno
int ObtemRetorno(char* buffer);                                                  // 1008
int CancelamentoItem(const char* item);                                          // "007"
int TotalizarCupomParcial(void);                                                 // not called
int TotalizarCupom(int kind, int width, const char* amount, const char* extra);  // 0 discount, 64 surcharge
int Pagamento(const char* index, const char* amount, int mode);
int FechaCupomFiscal(const char* header, const char* line);  // "S"+len3, the line
int CancelaCupomFiscal(void);
int ProgramaLegenda(const char* index, const char* name);
int DescontoItem(void);                   // not called
int TransStatus(int kind, char* buffer);  // 1008, '0'/'1' flags by position

// ---------------------------------------------------------------- Zanthus
// libzapif.so (ZAPIF.DLL): every command is a function number and "\f1\f2\".
// reply, error, extra: 1008-byte areas (reply 1024 where value says so).
// error: empty when accepted, else "E" + five digits (+ text).
short ZAPIF(int function, const char* params, char* reply, int value, char* error, char* extra);

// ---------------------------------------------------------------- Urano
// libdlllog32.so (DLLLOG32.DLL); every text argument is a short text.
int ecf_InicializaDLL(const unsigned char* port);  // "COMn"
int ecf_FinalizaDLL(void);
int ecf_Relatorio_XZ(const unsigned char* kind);  // "0" X, "1" Z, "2" X managerial
int ecf_CargaAliquota(const unsigned char* index, const unsigned char* digits);
int ecf_LeECF(const unsigned char* mode, const unsigned char* from, const unsigned char* to, const unsigned char* kind,
              const unsigned char* file_name);
int ecf_FinalizaRelatorio(void);  // not called
int ecf_ImprimeCabecalho(void);
int ecf_VendaItem(const unsigned char* code, const unsigned char* description, const unsigned char* quantity,
                  const unsigned char* price, const unsigned char* rate, const unsigned char* unit,
                  const unsigned char* discount);
int ecf_Pagamento(const unsigned char* index, const unsigned char* text, const unsigned char* amount,
                  const unsigned char* flag);
int ecf_FormaPagamento(const unsigned char* index, const unsigned char* name);
int ecf_FechaCupom(const unsigned char* text);
int ecf_AvancaLinhas(void);  // not called
int ecf_Vinculado(void);     // not called
int ecf_CancelaCupom(const unsigned char* text);
int ecf_AbreGaveta(void);
int ecf_EstadoImpressora(void);                 // state number 117-126
int ecf_IdComprador(void);                      // not called
int ecf_Propaganda(void);                       // not called
int ecf_LeSensor(const unsigned char* sensor);  // 49 when set
int ecf_CancelaVenda(const unsigned char* text);
int ecf_CancelaItem(const unsigned char* item);  // empty: the last
int ecf_AcrescimoSubtotal(const unsigned char* label, const unsigned char* amount);
int ecf_DescontoItem(void);  // not called
int ecf_DescontoSubtotal(const unsigned char* label, const unsigned char* amount);
int ecf_LeRegistrador(const unsigned char* register_no, char* buffer);  // 1008; 33 = read
int ecf_CargaNaoVinculado(const unsigned char* index, const unsigned char* name);
int ecf_EmiteNaoVinculado(const unsigned char* register_no, const unsigned char* text, const unsigned char* amount);
int ecf_EmiteVinculado(const unsigned char* coupon, const unsigned char* condition);
int ecf_LinhasLivres(const unsigned char* text);

// ---------------------------------------------------------------- Corisco
// libecfcom32.so (ECFCOM32.DLL)
// eEnviaString takes the address of a variable that points to the first
// character of ESC + code + params; the characters are followed by a zero
// byte and preceded by their 32-bit length (4 bytes before) and a 32-bit
// reference count (8 bytes before).
int eEnviaString(const char* const* text);
int eAbrePorta(int port, int mode, int flags);
int eRecebeString(char* buffer, short* count);  // buffer of 512
int eFechaPorta(void);
int eHouveEtx(void);  // not called
int eLimpafEtx(void);
int efQtdRxBuf(void);                 // bytes waiting
int ePegaTimeoutDeTransmissao(void);  // not called

#ifdef __cplusplus
}
#endif

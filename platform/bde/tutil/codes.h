#pragma once
// Our catalogue of the table utility's codes.
#include <string>

namespace tutil {

// Result codes of the utility calls (engine codes).
constexpr int kOk = 0;
constexpr int kErrIO = 8449;             // 0x2101
constexpr int kErrInvalidHeader = 8961;  // 0x2301 header unreadable
constexpr int kErrNoStructure = 10038;   // 0x2736 structure descriptor cannot be built
constexpr int kErrTableInUse = 10243;    // 0x2803 opened by another user
constexpr int kErrEncrypted = 10030;     // 0x272E protected table
constexpr int kErrNotFound = 11010;      // 0x2B02 table does not exist
constexpr int kErrCancelled = 10754;     // 0x2A02 stopped by the progress callback
constexpr int kErrInvalidHandle = 9985;  // 0x2701
constexpr int kErrEngine = 10024;        // 0x2728 any other engine failure
constexpr int kErrKeyLost = 10042;       // 0x273A header without its key, none to restore it from
// The rebuilt table stands; a write after it failed (the summary, the flush).
constexpr int kErrRebuiltWriteFailed = 10043;  // 0x273B

// Text of a result code, "" for 0 and unknown codes.
std::string ErrorText(int code);

// Finding codes written to the findings table (the low byte is the code).
namespace finding {
constexpr int NotParadox = 1;       // irreparable: not a table file / wrong file type
constexpr int IndexHeader = 2;      // secondary index header unreadable (row of the .Xnn)
constexpr int Encrypted = 8;        // irreparable: encrypted table
constexpr int BadBlockSize = 14;    // irreparable: block size not a table's
constexpr int PrimaryIndex = 15;    // .PX damaged: empty it and rebuild
constexpr int SecondaryIndex = 16;  // .Ynn/.Xnn content damaged: empty the .Ynn and rebuild
constexpr int BadIndexName = 17;    // .X file whose name is no index's
constexpr int TableHeader = 21;     // table header unreadable
constexpr int HeaderLayout = 22;    // header words that disagree with the file's blocks
constexpr int KeyLost = 23;         // header without its key beside a primary index
constexpr int CodePage = 24;        // header's code-page word names no code page tables use
constexpr int FreeBlocks = 28;      // blocks out of the chain: packing reclaims them
constexpr int KeyOrder = 31;        // keys out of order or repeated
constexpr int BlobDamaged = 32;     // a blob value cannot be read
constexpr int BlockChain = 33;      // data block chain damaged
constexpr int FormattedMemo = 96;   // a formatted memo value cannot be read
}  // namespace finding

std::string FindingText(int code);

// Classes of finding codes by what a repair can do with them. They cover the utility's whole
// catalogue, so some members are codes this utility never writes.
bool IsIrreparable(int code);         // recover the table from a backup
bool IsPackOnly(int code);            // packing the table is the whole repair
bool IsIndexHeaderFinding(int code);  // an index header that a backup copy may replace

}  // namespace tutil

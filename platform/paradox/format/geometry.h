#pragma once
// The layout of a .DB file as the file itself shows it: where the data blocks
// start, how large they are, how many there are and how their own headers link
// them. A repair reads the blocks by this and checks the header's words against
// it, so one damaged word never decides which rows are read.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/format/header.h"

namespace paradox {

class File;

struct FileGeometry {
  uint16_t headerSize = 0;
  int blockSize = 0;
  uint32_t blocks = 0;  // data blocks the file holds
  // The longest chain the blocks' own links show (next and back links agreeing).
  uint16_t firstBlock = 0, lastBlock = 0;
  uint32_t chainBlocks = 0;
  uint32_t records = 0;      // rows along that chain
  uint32_t usedRecords = 0;  // rows of every block whose count is sound, linked or not
  uint32_t freeBlocks = 0;
};

// Derives the geometry from the file's length and its blocks' headers. The header's own
// words (header size, block size, block count) only settle a tie between readings the blocks
// support equally.
FileGeometry GeometryOfFile(const TableHeader& h, File& f);

// A header word that disagrees with the file.
struct HeaderWordFix {
  int offset;
  int width;  // bytes
  uint32_t was, now;
};
// The words of the fixed part that describe the layout, compared with the geometry.
std::vector<HeaderWordFix> GeometryDisagreements(const TableHeader& h, const FileGeometry& g);
std::string DescribeFixes(const std::vector<HeaderWordFix>& fixes);

class Env;
// The key-field count the primary index at pxPath shows for a table of header h: the index's
// fields must be the table's leading fields. 0, with the reason in `why`, when it shows none.
int KeyFieldsOfPrimaryIndex(Env& env, const std::string& pxPath, const TableHeader& h, std::string& why);

}  // namespace paradox

#pragma once
// Internal state of an open table (shared by table.cpp and the utility code).
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/blobs.h"
#include "platform/paradox/blocks.h"
#include "platform/paradox/env.h"
#include "platform/paradox/lockfile.h"
#include "platform/paradox/pxindex.h"
#include "platform/paradox/table.h"

namespace paradox {

class TableWrite;

struct SecondaryIndex {
  IndexDef def;
  std::unique_ptr<BlockFile> x;  // .Xnn: index fields + primary key + hint
  std::unique_ptr<PxIndex> y;    // .Ynn over it
  int keyLen = 0;                // bytes of index fields + primary key
};

class TableImpl {
 public:
  Env* env = nullptr;
  std::string path;  // the .DB path as stored
  std::string base;  // path without extension
  OpenMode mode = OpenMode::Shared;
  LockOwner owner = 0;
  std::shared_ptr<TableLockFile> locks;
  std::unique_ptr<BlockFile> db;
  std::unique_ptr<PxIndex> px;
  std::shared_ptr<MbFile> mb;
  std::vector<SecondaryIndex> secs;
  std::shared_ptr<Schema> schema;
  std::vector<IndexDef> orders;
  bool writable = true;
  bool stale = false;
  Transaction* tx = nullptr;
  bool opened = false;

  ~TableImpl();
  void openFiles();
  void loadSecondaries();
  void buildOrders();
  void ensureFresh();  // under a read guard or write lock
  std::string familyPath(const std::string& ext) const;

  Record makeRecord(const uint8_t* bytes, int64_t recNo) const;
  Record readRowLocked(int order, uint32_t k);
  std::string secondaryRecord(const SecondaryIndex& s, const uint8_t* rec, uint16_t hint) const;
  uint32_t findPrimaryRow(const uint8_t* rec);  // keyed: row of the key; UINT32_MAX when absent
  void checkWritable() const;
  void finishWrite(TableWrite& w, bool keyChanged);
  void storeBlobs(WriteTx& w, Record& r, const uint8_t* oldBytes);
  uint64_t lockKeyOf(const Record& r) const;
};

}  // namespace paradox

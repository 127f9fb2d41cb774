#pragma once
// The .MB file that holds blob values (memo, formatted memo, binary, graphic, OLE)
// too long for the leader kept in the record. New values go into single-blob
// blocks; values written by other tools in sub-allocated blocks are read too.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/paradox/format/fields.h"
#include "platform/paradox/format/record.h"
#include "platform/paradox/storage/env.h"

namespace paradox {

class WriteTx;
class TableLockFile;

class MbFile : public BlobSource {
 public:
  MbFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  bool exists();

  // Reads the value a record field points at (the 10-byte tail after the leader).
  std::string readBlob(const uint8_t* fieldBytes, const FieldDesc& f) override;

  // Fills the field bytes (leader + tail) for `value`, writing it to the .MB when it
  // does not fit the leader. `modNumber` is the blob's modification number.
  void store(WriteTx& tx, uint8_t* fieldBytes, const FieldDesc& f, const std::string& value);
  // Marks the blocks of the value a field points at as free.
  void release(WriteTx& tx, const uint8_t* fieldBytes, const FieldDesc& f);
  // Checks that the field's value can be read; "" when sound.
  std::string check(const uint8_t* fieldBytes, const FieldDesc& f);
  void closeFile() { file_.reset(); }
  // The table's lock file, whose transaction may hold writes back past their statement.
  void setHeldWrites(TableLockFile* locks) { held_ = locks; }
  void forgetSharedBlock() { lastSub_ = lastSubEnd_ = 0; }  // after the file was rewritten

  static void CreateFile(WriteTx& tx, const std::string& path);

 private:
  File& file();
  size_t readAt(uint64_t off, void* buf, size_t n);  // through the held writes, if any
  void storeSubAllocated(WriteTx& tx, uint8_t* tail, const std::string& value);
  Env& env_;
  std::string path_;
  std::unique_ptr<File> file_;
  TableLockFile* held_ = nullptr;
  uint64_t lastSub_ = 0, lastSubEnd_ = 0;  // shared block being filled, file size then
};

}  // namespace paradox

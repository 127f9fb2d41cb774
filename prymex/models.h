#pragma once
// The model table (models.def): each model's name, maker library and family.
#include <span>
#include <string>
#include <vector>

namespace prymex {

struct Driver;

// What sets a model apart within its family (models.def): the family's code tests these.
enum Variant : unsigned {
  kPaysByName = 1u << 0,           // a payment names its method; the others send its number
  kWholeAmounts = 1u << 1,         // quantity and price as whole thousandths and cents, no decimal point
  kChequeInWords = 1u << 2,        // the cheque's amount printed in words too
  kRateKinds = 1u << 3,            // a rate is registered with its kind (T or S)
  kManagerialReports = 1u << 4,    // the day's opening, Z and X carry the managerial reports
  kTextLines = 1u << 5,            // free text lines printed on their own
  kPromoOnNonFiscal = 1u << 6,     // a non-fiscal entry prints the promotional line
  kRateMapInReply = 1u << 7,       // which rates are services is read from the reply file
  kFlagWordReversed = 1u << 8,     // the flag word comes high byte first, its bits reversed
  kLinkedOpeningPadded = 1u << 9,  // a linked voucher's opening ends in "00"
  kTextItemLine = 1u << 10,        // an item is one text line of code, "quantity x price" and name
  kEmulator = 1u << 11,            // the maker's emulator, told apart when the port opens
};

struct Model {
  const char* name;
  const char* dll;       // maker library file, "" for a family that runs a command program
  const Driver* driver;  // its family's table
  unsigned variant;      // Variant flags
};

extern const std::span<const Model> kModels;
const std::vector<std::string>& ModelNames();

// The maker library's file on this platform: "ECFDLL32.DLL" -> "libecfdll32.so".
std::string SharedObjectName(const std::string& dll);

}  // namespace prymex

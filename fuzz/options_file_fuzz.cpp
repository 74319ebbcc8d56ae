// Fuzz target for the options file: any bytes are read as an options file, written back and read
// again. Reading must never crash or run past the record, and what is written back must read
// back to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "options/options_file.h"
#include "options/processing_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (in == nullptr) return 0;
  kelvo::ProcessingOptions first;
  kelvo::readOptionsText(in, first);
  std::fclose(in);
  if (first.outputFolder[sizeof first.outputFolder - 1] != '\0') std::abort();

  // The written form of what was read must read back to the same record, save for a folder
  // with a line break in it, which the file format cannot hold.
  if (std::memchr(first.outputFolder, '\n', sizeof first.outputFolder) != nullptr ||
      std::memchr(first.outputFolder, '\r', sizeof first.outputFolder) != nullptr)
    return 0;
  const std::string text = kelvo::formatOptionsText(first);
  std::FILE* again = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (again == nullptr) return 0;
  kelvo::ProcessingOptions second;
  kelvo::readOptionsText(again, second);
  std::fclose(again);
  for (const kelvo::OptionField& f : kelvo::kOptionFields)
    if (first.*f.member != second.*f.member) std::abort();
  if (std::strcmp(first.outputFolder, second.outputFolder) != 0) std::abort();
  return 0;
}

// Assigning one option by its name, with the same checks a dialog commit makes: flags take 0 or
// 1, clamped fields are clamped silently, refused fields outside their range are refused with
// the field's own message and keep their value. kelvo-cli --set and --help walk the same table.
#pragma once

#include <string>
#include <string_view>

#include "options/processing_options.h"

namespace kelvo {

// The row of kOptionFields with this name, or nullptr.
const OptionField* findOptionField(std::string_view name);

// Parses text as a whole decimal integer that fits 32 bits (optional sign). False otherwise.
bool parseOptionNumber(std::string_view text, int32_t& value);

// Outcome of assignOption.
struct AssignOutcome {
  bool ok = false;      // the record was changed
  std::string message;  // why not, when ok is false
};

// Applies value to field of opts under the field's rule. A flag outside 0..1 and a refused field
// outside its range leave the record unchanged; a clamped field is stored clamped.
AssignOutcome assignOptionValue(ProcessingOptions& opts, const OptionField& field, int32_t value);

// Assigns "name" = text: any numeric field by its name, or "outputFolder" (cut to 255
// characters). Unknown names and texts that are not numbers are refused with a message.
AssignOutcome assignOption(ProcessingOptions& opts, std::string_view name, std::string_view text);

// One line per field for a help text: name, default and rule ("0..1000, clamped").
std::string describeOptionField(const OptionField& field);

}  // namespace kelvo

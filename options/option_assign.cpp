#include "options/option_assign.h"

#include <charconv>

namespace kelvo {

const OptionField* findOptionField(std::string_view name) {
  for (const OptionField& field : kOptionFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

bool parseOptionNumber(std::string_view text, int32_t& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int32_t parsed = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
  if (ec != std::errc() || ptr != end) return false;
  value = parsed;
  return true;
}

AssignOutcome assignOptionValue(ProcessingOptions& opts, const OptionField& field, int32_t value) {
  AssignOutcome out;
  switch (field.rule) {
    case OptionRule::Flag:
      if (value != 0 && value != 1) {
        out.message = std::string(field.name) + " must be 0 or 1, not " + std::to_string(value);
        return out;
      }
      break;
    case OptionRule::Clamp:
      if (value < field.min) value = field.min;
      if (value > field.max) value = field.max;
      break;
    case OptionRule::Refuse:
      if (value < field.min || value > field.max) {
        out.message = std::string(field.refusalMessage);
        return out;
      }
      break;
    case OptionRule::None:
      break;
  }
  opts.*field.member = value;
  out.ok = true;
  return out;
}

AssignOutcome assignOption(ProcessingOptions& opts, std::string_view name, std::string_view text) {
  AssignOutcome out;
  if (name == "outputFolder") {
    opts.setOutputFolder(text);
    out.ok = true;
    return out;
  }
  const OptionField* field = findOptionField(name);
  if (field == nullptr) {
    out.message = "unknown option \"" + std::string(name) + "\"";
    return out;
  }
  int32_t value = 0;
  if (!parseOptionNumber(text, value)) {
    out.message = std::string(name) + " takes a whole number, not \"" + std::string(text) + "\"";
    return out;
  }
  return assignOptionValue(opts, *field, value);
}

std::string describeOptionField(const OptionField& field) {
  std::string line(field.name);
  line += " (default " + std::to_string(field.defaultValue) + "): ";
  switch (field.rule) {
    case OptionRule::Flag:
      line += "0 or 1";
      break;
    case OptionRule::Clamp:
      line += std::to_string(field.min) + ".." + std::to_string(field.max) + ", clamped";
      break;
    case OptionRule::Refuse:
      line += std::to_string(field.min) + ".." + std::to_string(field.max);
      break;
    case OptionRule::None:
      line += "any whole number";
      break;
  }
  if (!field.label.empty()) {
    line += "  [";
    line += field.label;
    line += "]";
  }
  return line;
}

}  // namespace kelvo

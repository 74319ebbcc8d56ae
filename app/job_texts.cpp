#include "app/job_texts.h"

#include "core/messages.h"

namespace kelvo {
namespace {

// Replaces the "%s" markers of format, in order, with the arguments.
std::string substitute(const char* format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's' && next != args.end()) {
      out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

void showMessage(std::string_view text) {
  if (MessageSink* sink = currentMessageSink()) sink->showNotice(text, false);
}

std::string formatText(const char* format, std::string_view a) { return substitute(format, {a}); }

std::string formatText(const char* format, std::string_view a, std::string_view b) {
  return substitute(format, {a, b});
}

std::string formatText(const char* format, std::string_view a, std::string_view b,
                       std::string_view c) {
  return substitute(format, {a, b, c});
}

}  // namespace kelvo

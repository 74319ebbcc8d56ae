// The name a batch entry's messages carry, from the entry's path as the batch list holds it.
#include "app/entry_messages.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(EntryMessagePrefix, IsTheEntrysFileNameOrItsNumber) {
  struct Case {
    const char* path;
    size_t index;
    const char* prefix;
  };
  const Case cases[] = {
      {"/media/clips/take 1.avi", 0, "take 1.avi: "},
      {"C:\\clips\\take2.mov", 1, "take2.mov: "},
      {"/media/clips/take3.mxf\r", 2, "take3.mxf: "},  // a batch line's CR
      {"take4.m2t", 3, "take4.m2t: "},
      {"", 4, "entry 5: "},  // an empty batch line
      {"/media/clips/", 5, "entry 6: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(entryMessagePrefix(c.path, c.index), c.prefix);
  }
}

}  // namespace
}  // namespace kelvo

// The ProRes family of movie codec types: each FourCC names one profile of the codec, and a
// sample written under that FourCC must be coded in that profile and its chroma layout, because
// readers take the profile from the FourCC and the layout from the picture.
#pragma once

#include "core/fourcc.h"

namespace kelvo {

// One ProRes profile.
struct ProResProfile {
  FourCC type;       // the sample entry's codec type
  int profile;       // the encoder's profile number (0 Proxy ... 4 4444)
  bool chroma444;    // 4:4:4 10-bit pictures (else 4:2:2 10-bit)
  const char* name;  // as the settings dialog shows it
};

inline constexpr ProResProfile kProResProfiles[] = {
    {FourCC("apco"), 0, false, "Apple ProRes 422 Proxy"},
    {FourCC("apcs"), 1, false, "Apple ProRes 422 LT"},
    {FourCC("apcn"), 2, false, "Apple ProRes 422"},
    {FourCC("apch"), 3, false, "Apple ProRes 422 HQ"},
    {FourCC("ap4h"), 4, true, "Apple ProRes 4444"},
};

// The profile codecType names; nullptr when it is no ProRes type written here.
constexpr const ProResProfile* findProResProfile(FourCC codecType) {
  for (const ProResProfile& p : kProResProfiles)
    if (p.type == codecType) return &p;
  return nullptr;
}

}  // namespace kelvo

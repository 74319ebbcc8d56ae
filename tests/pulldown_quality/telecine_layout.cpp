#include "tests/pulldown_quality/telecine_layout.h"

#include <algorithm>
#include <random>
#include <set>

namespace kelvo::pulldown {

std::vector<FrameFields> telecineFrames(const Telecine& telecine, int frames) {
  std::vector<int> fieldFilm;  // film frame of each field, in display order
  for (int film = 0; static_cast<int>(fieldFilm.size()) < 2 * frames; ++film) {
    const int shown = telecine.pattern[film % telecine.pattern.size()] - '0';
    fieldFilm.insert(fieldFilm.end(), shown, film);
  }
  std::vector<FrameFields> out(frames);
  for (int f = 0; f < frames; ++f) {
    const int first = fieldFilm[2 * f], second = fieldFilm[2 * f + 1];
    out[f] = telecine.topFieldFirst ? FrameFields{first, second} : FrameFields{second, first};
  }
  return out;
}

std::vector<FrameFields> joinSegments(const std::vector<FrameFields>& stream,
                                      const std::vector<Segment>& segments) {
  std::vector<FrameFields> out;
  for (const Segment& s : segments) {
    out.insert(out.end(), stream.begin() + s.begin, stream.begin() + s.end);
  }
  return out;
}

std::vector<int> completeFilmFrames(const std::vector<FrameFields>& frames) {
  std::set<int> tops, bottoms;
  for (const FrameFields& f : frames) {
    tops.insert(f.top);
    bottoms.insert(f.bottom);
  }
  std::vector<int> out;
  std::set_intersection(tops.begin(), tops.end(), bottoms.begin(), bottoms.end(),
                        std::back_inserter(out));
  return out;
}

int filmFramesUsed(const Telecine& telecine, int frames) {
  int highest = 0;
  for (const FrameFields& f : telecineFrames(telecine, frames)) {
    highest = std::max({highest, f.top, f.bottom});
  }
  return highest + 1;
}

namespace {

// True when both film frames of the clip's last frame are whole in the clip.
bool endsOnWholeFilmFrame(const std::vector<FrameFields>& stream,
                          const std::vector<Segment>& segments) {
  const std::vector<FrameFields> clip = joinSegments(stream, segments);
  const std::vector<int> whole = completeFilmFrames(clip);
  auto isWhole = [&](int film) { return std::binary_search(whole.begin(), whole.end(), film); };
  return isWhole(clip.back().top) && isWhole(clip.back().bottom);
}

}  // namespace

std::vector<Segment> editedSegments(const Telecine& telecine, int totalFrames, int minLength,
                                    int maxLength, unsigned seed) {
  totalFrames -= totalFrames % 5;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(minLength, maxLength), trimmed(1, 4);
  std::vector<Segment> segments;
  int used = 0, pos = 0;
  while (totalFrames - used > maxLength) {
    const int n = length(rng);
    segments.push_back({pos, pos + n});
    used += n;
    pos += n + trimmed(rng);
  }
  // The last piece takes what is left; its start moves by the editor's trim (and its length by
  // whole groups) until the clip ends on a whole film frame.
  const std::vector<FrameFields> stream = telecineFrames(telecine, pos + 2 * maxLength + 20);
  const int lastStart = segments.empty() ? 0 : segments.back().end;
  for (int grow = 0; grow <= 20; grow += 5) {
    for (int trim = segments.empty() ? 0 : 1; trim <= (segments.empty() ? 0 : 4); ++trim) {
      std::vector<Segment> tried = segments;
      const int begin = lastStart + trim;
      tried.push_back({begin, begin + totalFrames - used + grow});
      if (endsOnWholeFilmFrame(stream, tried)) return tried;
    }
  }
  segments.push_back({lastStart + 1, lastStart + 1 + totalFrames - used});
  return segments;
}

}  // namespace kelvo::pulldown

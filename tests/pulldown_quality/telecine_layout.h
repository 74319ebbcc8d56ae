// Which film frame each field of a telecined 60i clip carries, worked out from the pulldown pattern
// the clip was made with, and the edited clips cut from it.
#pragma once

#include <string>
#include <vector>

namespace kelvo::pulldown {

// The film frames of one 60i frame's two fields.
struct FrameFields {
  int top = 0;     // film frame of the even rows (0, 2, 4, ...)
  int bottom = 0;  // film frame of the odd rows
};

// A telecine as the ffmpeg telecine filter makes it: film frame i is shown for pattern[i % size]
// fields ("23" for 3:2, "2332" for 2:3:3:2), the fields alternate parity starting with the first
// field, and two consecutive fields make one 60i frame.
struct Telecine {
  std::string pattern = "23";
  bool topFieldFirst = false;
};

// The first frames 60i frames of the telecine of enough film frames.
std::vector<FrameFields> telecineFrames(const Telecine& telecine, int frames);

// A run [begin, end) of 60i frames of the telecined stream, one piece of an edited clip.
struct Segment {
  int begin = 0;
  int end = 0;
};

// The 60i frames of the segments joined one after the other.
std::vector<FrameFields> joinSegments(const std::vector<FrameFields>& stream,
                                      const std::vector<Segment>& segments);

// The film frames both of whose fields (an even and an odd one) are somewhere in frames, in
// ascending order: the frames a perfect removal gives back.
std::vector<int> completeFilmFrames(const std::vector<FrameFields>& frames);

// How many film frames the first frames 60i frames of the telecine draw from (the highest index
// plus one).
int filmFramesUsed(const Telecine& telecine, int frames);

// An edited clip as an editor of 60i leaves it: pieces of about minLength to maxLength frames of a
// telecined stream, each cut at a random point of the cadence and the next piece starting 1 to 4
// frames later (what the editor trimmed), so the cadence breaks at every join. The clip starts at
// the stream's first frame, holds a multiple of 5 frames in all, and ends on a whole film frame.
// The same seed gives the same cuts.
std::vector<Segment> editedSegments(const Telecine& telecine, int totalFrames, int minLength,
                                    int maxLength, unsigned seed);

}  // namespace kelvo::pulldown

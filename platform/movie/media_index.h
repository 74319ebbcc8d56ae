// Building the sample tables of one media (internal to platform/): from the index libavformat
// read from a movie header, from a scan of the packets where the index lacks presentation
// times, or from the fixed frames of a raw DV stream, an AIFF file's sound data or a still.
#pragma once

#include <vector>

#include "platform/movie/media_tables.h"

namespace kelvo::movie_detail {

// Media time of a stream timestamp: the media counts in 1/den of a second, so a time base of
// 1001/30000 becomes steps of 1001 in a scale of 30000.
inline int64_t toMedia(int64_t ts, AVRational tb) { return ts * tb.num; }

// The image description of a video stream, and whether its pictures depend on each other.
void describeImage(MediaTables& t, const AVCodecParameters* cp);
// Video samples of a movie track with intra-only pictures, from the movie's index.
int indexVideo(MediaTables& t, AVStream* st);
// The sound description and runs of a movie track.
int indexSound(MediaTables& t, AVStream* st);
// Presentation times of the reordered video streams (byStream: the tables of each stream).
int scanReorderedVideo(AVFormatContext* fc, std::vector<MediaTables*>& byStream);
// A raw DV stream's frames.
int indexDvStream(AVFormatContext* fc, int64_t fileSize, MediaTables& t, int videoIndex);
// An AIFF file's sound data as one run.
int indexSoundFile(AVFormatContext* fc, int64_t fileSize, MediaTables& t, int index);
// A still image as one picture.
int indexStill(AVFormatContext* fc, int64_t fileSize, MediaTables& t, int index);
// Orders the pictures for display and derives the media's step and duration.
int finishVideo(MediaTables& t);

}  // namespace kelvo::movie_detail

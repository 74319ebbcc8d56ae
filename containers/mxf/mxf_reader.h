// The MXF reader: P2 camera clips, one video file (DV, DVCPRO50 or DVCPRO HD in one
// clip-wrapped DV-DIF element) and up to two audio files (one clip-wrapped AES3 element each).
//
// Opening walks the file's KLV packets up to the essence, taking the picture size, edit rate,
// duration and aspect ratio from the picture descriptor, and derives the fixed size of one
// frame. Frames are then read by number or in sequence straight from the essence; the first
// frame read in sequence also gives the start timecode. Everything the reader learns about the
// open clip is published in MxfSource, which the caller owns and passes by reference.
//
// Files are only ever read. Every length and position taken from a file is checked against the
// file's size before it is used: a damaged or hostile file ends in a result code (and, where the
// user must know, a message), never in an over-read, an endless walk or a division by zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "containers/mxf/mxf_file.h"
#include "containers/mxf/mxf_format.h"
#include "containers/mxf/mxf_timecode.h"

namespace kelvo {

struct ProcessingOptions;

// Results of openMxf.
enum MxfOpenResult : int {
  kMxfNoEssence = 0,  // not opened: no essence, a refused file, or a file that cannot be read
  kMxfVideoFile = 1,  // opened as the video file
  kMxfAudioFile = 2,  // opened as one more audio file
};

// What the caller opens a file for.
enum class MxfOpenPurpose {
  kVideo,  // the clip's video file (an audio file opened this way is still kept as one)
  kAudio,  // one of the clip's audio files; a video file is refused and the open one stays
};

// Negative results of the frame and audio reads.
inline constexpr int64_t kMxfReadError = -1;      // the read came up short (the file changed)
inline constexpr int64_t kMxfFrameTooLarge = -2;  // the frame does not fit the caller's buffer

inline constexpr int kMxfMaxAudioFiles = 2;
// The most of a descriptor's value the reader parses; the rest is passed over.
inline constexpr size_t kMxfMaxDescriptorBytes = 1 << 20;

// The out values of openMxf, all from the file just opened.
struct MxfOpenInfo {
  int64_t duration = 0;  // frames (edit units)
  int height = 0;        // frame height: 1080 for 1920-wide pictures, twice the stored
                         // field height for 720-wide ones
  int width = 0;
  int audioBits = 0;       // bits per audio sample
  float rate = 0.0f;       // edit rate
  int64_t frameBytes = 0;  // bytes per video frame (video files)
  float aspect = 0.0f;     // picture aspect ratio; 0 when the descriptor states none
};

// One open P2 audio file.
struct MxfAudioFile {
  MxfFile file;
  int64_t essenceStart = 0;   // file position of the first byte of the sound
  int64_t essenceLength = 0;  // bytes of sound in the file
  int64_t position = 0;       // bytes of the essence already read
  int64_t bytesPerFrame = 0;  // bytes of sound per video frame
  int bitsPerSample = 0;
  int64_t statedLength = 0;  // bytes of sound the essence packet states: more than
                             // essenceLength when the file is cut short
  std::string path;          // the file's path, for messages
};

// The open MXF clip.
struct MxfSource {
  MxfFile videoFile;
  int64_t videoEssenceStart = 0;   // file position of the first byte of the video essence
  int64_t videoEssenceLength = 0;  // bytes of video essence present in the file
  int64_t frameBytes = 0;          // bytes per video frame
  int64_t nextFrame = 0;           // frame readNextMxfFrame delivers next

  // The video file's picture, as published to the loops.
  int width = 0;
  int height = 0;
  int64_t duration = 0;     // frames the essence holds
  int64_t statedDuration = 0;  // frames the file states (its descriptor's duration, else its
                               // essence packet's length): more than duration when cut short
  std::string videoPath;       // the video file's path, for messages
  float rate = 0.0f;        // edit rate
  int framesPerSecond = 0;  // edit rate rounded
  float aspect = 0.0f;      // 0 when not stated

  // Set by setUpMxfDecoding.
  int formatCode = kMxfFormatUnsupported;
  MxfDecoderPlan decoder;
  std::vector<uint8_t> compressedFrame;  // kMxfMaxFrameBytes, made once

  // Audio files in the order opened.
  MxfAudioFile audioFiles[kMxfMaxAudioFiles];
  int audioFileCount = 0;
  int64_t audioBytesPerFrame = 0;  // of the last audio file opened

  MxfTimecode startTimecode;

  std::vector<uint8_t> scratch;  // descriptor values and the essence head while opening
};

// Opens path read-only and walks its KLV packets up to the essence. An open for the video
// starts a new clip: the open video file is closed and the published picture cleared first,
// even when this open fails. A video file becomes videoFile; an audio file is added to
// audioFiles (a third is refused). When no essence is found or the file is refused the file is
// closed again and info is all zero. A refusal of ours is shown as an error for a video open;
// an audio open stays silent, since the caller warns about missing audio files itself. Returns
// an MxfOpenResult.
int openMxf(MxfSource& src, const std::string& path, MxfOpenInfo& info, MxfOpenPurpose purpose);

// Closes the video file. The audio files stay open.
void closeMxf(MxfSource& src);
// Closes the most recently added audio file and removes it from audioFiles.
void closeMxfAudio(MxfSource& src);

// Reads the next frame into buffer and returns frameBytes; 0 when the frame would run past the
// end of the essence (or no video file is open). The first frame of the essence also gives
// startTimecode (scaled to 24 frames when options convert 30-frame video to 24P).
int64_t readNextMxfFrame(MxfSource& src, const ProcessingOptions& options, uint8_t* buffer,
                         size_t capacity);
// Reads frame n (from 0) with the same end test; the next frame in sequence is then n + 1.
int64_t readMxfFrame(MxfSource& src, int64_t n, uint8_t* buffer, size_t capacity);
// The next frame in sequence becomes the first one.
void rewindMxf(MxfSource& src);

// Reads up to n bytes from audio file 1 or 2 at its current position, never past the end of its
// essence. Returns the count (0 at the end), 0 when that audio file is absent, or kMxfReadError.
int64_t readMxfAudio(MxfSource& src, int fileIndex, uint8_t* buffer, size_t n);

// Chooses formatCode for height x width with frameBytes-byte frames, fills the decoder plan and
// makes the compressed-frame buffer. Returns 1, or 0 after "This format/frame size is not
// supported." when the size has no format code. Decoders are not started here: the platform
// decoder prepares itself from src.decoder.
int setUpMxfDecoding(MxfSource& src, int height, int width, int64_t frameBytes);

}  // namespace kelvo

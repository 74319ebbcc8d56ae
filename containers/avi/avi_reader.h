// The one open AVI source: a RIFF parser for DV-AVI and uncompressed AVI files, including
// OpenDML files beyond 4 GiB (a first RIFF 'AVI ' piece and any number of RIFF 'AVIX' pieces).
//
// Opening parses the header list up to the first 'movi' list and publishes the stream
// parameters; frames are then delivered one after another as raw chunk payloads (DV frames or
// bottom-up DIB frames). While the reader searches for the next frame it hands every audio chunk
// it passes to an optional sink. Seeking to a numbered frame goes through the OpenDML super index
// or, without one, through 'idx1'.
//
// The file is only ever read. Every size in the file is distrusted: reads are bounded by the
// file's length and by the caller's buffer, so a damaged or hostile file ends in a result code,
// never in an over-read or a loop without end.
//
// RIFF pads an odd-sized payload with one byte, which the chunk's size does not count; older
// files of ours lack that byte. Wherever the reader walks from chunk to chunk (top level, header
// lists, stream lists, frame data, the idx1 search), the byte behind an odd-sized payload is
// taken as a pad only when it is zero and is followed by something that reads as a chunk id
// (four printable characters) or by the end of the file. A chunk id that starts right at the
// stated end means the file has no pad there, and nothing is skipped.
//
// Every open starts from a fresh state: nothing of a file opened before (its frame size, rate,
// stream headers, audio format) survives into the next one, whatever the new file lacks.
//
// The sound is the file's first 'auds' stream. With several audio streams only that stream's
// chunks are handed on (a chunk's stream number is its first two characters); with one, every
// audio chunk is, whatever its number.
//
// An uncompressed stream may store its rows top-down (a negative bitmap height, as the ffmpeg
// muxer writes raw RGB). Such frames are delivered bottom-up like every other DIB frame, and the
// kept bitmap header states the positive height that matches them.
//
// With a path containing "quorviddebug" the reader writes a plain-text trace "avidebug.txt" in
// the current folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "containers/avi/avi_writer.h"
#include "core/fourcc.h"

namespace kelvo {

// Results of openAviSource; aviErrorMessage gives the text shown for each.
enum AviOpenResult : int {
  kAviOpenOk = 0,
  kAviMissingPart = 1,       // the file ended before the frame data
  kAviFormatError = 2,       // not a RIFF 'AVI ' file
  kAviNonDvCompression = 3,  // used by callers that refuse other compressions
  kAviCannotOpen = 4,        // the file could not be opened for reading
  kAviCannotCreateOutput = 5,  // used by the writer's callers
  kAviAlphaNotSupported = 6,   // uncompressed video above 24 bits per pixel
};

// Negative results of readAviFrame and readCurrentAviFrame.
inline constexpr int64_t kAviReadError = -1;      // a read came up short (truncated or damaged file)
inline constexpr int64_t kAviFrameTooLarge = -2;  // the frame is larger than the caller's buffer

// Results of probeContainerKind.
enum ContainerKind : int {
  kContainerQuickTime = 0,  // a file the movie toolbox opens itself (QuickTime movie, JPEG)
  kContainerOther = 2,      // anything else (AVI, MPEG-2, ...)
  kContainerUnreadable = 4, // cannot be opened or shorter than 8 bytes
};

// Capacities of the reader.
inline constexpr uint32_t kAviMainHeaderBytes = 56;        // main header bytes kept
inline constexpr uint32_t kAviStreamHeaderBytes = 56;      // stream header bytes kept
inline constexpr uint32_t kAviWaveFormatBytes = 18;        // wave format bytes kept
inline constexpr uint32_t kAviMaxSuperIndex = 256;         // super index entries kept
inline constexpr uint32_t kAviMaxStandardIndex = 1048576;  // standard index entries used
inline constexpr uint32_t kAviMaxAudioChunk = 16 * 1048576;  // audio bytes kept of one chunk
inline constexpr uint32_t kAviMaxWaveExtraBytes = 2048;      // wave format bytes kept behind the 18

// Receives the audio chunks the reader passes.
class AviAudioSink {
 public:
  virtual ~AviAudioSink() = default;
  // One audio chunk: its id (e.g. '01wb') and payload. Returning false refuses it, which ends
  // transferAviAudio with failure; during a frame read a refusal is ignored.
  virtual bool audioChunk(FourCC id, const uint8_t* data, size_t size) = 0;
};

// The main header ('avih') fields.
struct AviMainHeader {
  uint32_t microSecPerFrame = 0;     // frame period in microseconds
  uint32_t maxBytesPerSec = 0;       // maximum data rate
  uint32_t paddingGranularity = 0;   // alignment of the data
  uint32_t flags = 0;                // AVIF_* flags
  uint32_t totalFrames = 0;          // frames in the first piece (or the file)
  uint32_t initialFrames = 0;        // frames before the first for interleaved files
  uint32_t streams = 0;              // streams in the file
  uint32_t suggestedBufferSize = 0;  // largest chunk, as the writer saw it
  uint32_t width = 0;                // frame width in pixels
  uint32_t height = 0;               // frame height in pixels
};

// A stream header ('strh') as kept.
struct AviStreamHeader {
  FourCC type;                       // 'vids', 'auds', 'iavs', 'ivas', ...
  FourCC handler;                    // codec handler
  uint32_t flags = 0;                // stream flags
  uint16_t priority = 0;             // stream priority
  uint16_t language = 0;             // language code
  uint32_t initialFrames = 0;        // frames before the first
  uint32_t scale = 0;                // time scale divisor
  uint32_t rate = 0;                 // rate / scale = samples per second
  uint32_t start = 0;                // first sample time
  uint32_t length = 0;               // samples in the stream
  uint32_t suggestedBufferSize = 0;  // largest chunk
  uint32_t quality = 0;              // quality indicator
  uint32_t sampleSize = 0;           // bytes per sample, 0 when samples vary
  int16_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;  // frame rectangle
};

// The wave format of the audio stream as kept (first 18 bytes).
struct AviWaveFormat {
  uint16_t formatTag = 1;             // 1 = PCM
  uint16_t channels = 2;              // interleaved channels
  uint32_t samplesPerSec = 48000;     // sample rate
  uint32_t avgBytesPerSec = 192000;   // data rate
  uint16_t blockAlign = 4;            // bytes per sample frame
  uint16_t bitsPerSample = 16;        // bits per sample
  uint16_t extraSize = 0;             // bytes of format data behind these fields
  // The format data behind the 18 bytes, as far as the chunk holds it (at most
  // kAviMaxWaveExtraBytes); kept for formats other than PCM only.
  std::vector<uint8_t> extra;
};

// One entry of the OpenDML super index.
struct AviSuperIndexEntry {
  uint64_t offset = 0;    // file position of a standard index chunk
  uint32_t size = 0;      // size of that chunk
  uint32_t duration = 0;  // frames it covers
};

struct AviSource {
 public:
  AviSource();
  ~AviSource();
  AviSource(const AviSource&) = delete;
  AviSource& operator=(const AviSource&) = delete;

  // Opens path read-only, parses the headers up to the first 'movi' list and leaves the file at
  // the first byte of frame data. frameCount receives the frame count; continuation is 1 when a
  // RIFF piece follows the first one (an OpenDML file), else 0. Returns an AviOpenResult.
  int openAviSource(const std::string& path, uint32_t& frameCount, int& continuation);
  // The same without the out values.
  int openAviSource(const std::string& path);

  // Reads the next video frame into buffer and returns its size. Audio chunks passed on the way
  // go to audio when it is given. Once every frame has been delivered, the last frame is
  // delivered again. Returns 0 at the end of the data (and for an empty frame chunk), kAviReadError
  // when a read comes up short, kAviFrameTooLarge (the chunk is passed over) when the frame does
  // not fit capacity.
  int64_t readAviFrame(uint8_t* buffer, size_t capacity, AviAudioSink* audio = nullptr);
  // Walks from the current position to the end of the file and hands every audio chunk to
  // audio. Returns 1 when the end of the file was reached, 0 on a damaged piece, a failed read
  // or a refusal by audio.
  int transferAviAudio(AviAudioSink& audio);
  // Positions the file at the payload of frame n (from 0). Returns 1, or 0 when the frame
  // cannot be found.
  int seekAviFrame(uint32_t n);
  // Reads the payload found by the last seekAviFrame. Returns its size, 0 when the seek found
  // none, or kAviReadError / kAviFrameTooLarge.
  int64_t readCurrentAviFrame(uint8_t* buffer, size_t capacity);
  // Closes the file.
  void closeAviSource();

  // A file is open.
  bool isOpen() const { return file_ != nullptr; }
  // Result of the last open.
  int resultCode() const { return resultCode_; }
  // Frames of the file: the main header's total, replaced by the OpenDML 'dmlh' total.
  uint32_t frameCount() const { return frameCount_; }
  // Frame width and height from the main header.
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // Video stream header rate and scale; framesPerSecond is rate / scale (set when scale != 0).
  uint32_t rate() const { return rate_; }
  uint32_t scale() const { return scale_; }
  int framesPerSecond() const { return framesPerSecond_; }
  // Video bitmap header bits per pixel and image size.
  int bitsPerPixel() const { return bitsPerPixel_; }
  uint32_t frameBytes() const { return frameBytes_; }
  // Audio format from the audio stream's wave format.
  int audioChannels() const { return audioChannels_; }
  int audioSampleRate() const { return audioSampleRate_; }
  int audioBitsPerSample() const { return audioBitsPerSample_; }
  // The video is DV ('dvsd' or 'DVSD' handler or compression).
  bool isDv() const { return isDv_; }
  // The video is uncompressed RGB.
  bool isUncompressed() const { return isUncompressed_; }
  // The last stream header read has type 'ivas' or 'iavs': an interleaved (Type 1) DV-AVI.
  bool isInterleavedDv() const { return isInterleavedDv_; }
  // The uncompressed stream stores top-down rows; its frames are turned bottom-up on reading.
  bool storesTopDownRows() const { return topDownRows_; }
  // Video stream handler and bitmap compression codes.
  FourCC handler() const { return videoStream_.handler; }
  FourCC compression() const { return bitmap_.compression; }

  // The headers as kept.
  const AviMainHeader& mainHeader() const { return mainHeader_; }
  const AviStreamHeader& videoStreamHeader() const { return videoStream_; }
  const AviWaveFormat& waveFormat() const { return wave_; }
  // The video bitmap header with the bytes behind its first 40 (colour table, codec data).
  const AviBitmapHeader& bitmapHeader() const { return bitmap_; }
  // What the video stream's OpenDML properties header says of the frames (aspect 0:0 when the
  // file has none).
  const AviVideoProperties& videoProperties() const { return videoProperties_; }
  // The start timecode the INFO list names as text ('ISMP', "01:00:00;00" as AVI writers put
  // it); empty when the file names none.
  const std::string& infoTimecode() const { return infoTimecode_; }
  // The audio format as the writer takes it: PCM from the wave format, any other sound with
  // the source's own wave format and stream units, since its chunks are copied as they are.
  AviAudioFormat audioFormat() const;
  // The file has an 'auds' stream; its stream number and header, and how many there are.
  bool hasAudioStream() const { return audioStreamNumber_ >= 0; }
  int audioStreamNumber() const { return audioStreamNumber_; }
  int audioStreamCount() const { return audioStreamCount_; }
  const AviStreamHeader& audioStreamHeader() const { return audioStream_; }

  // Most frames the file could hold behind its frame data start (each frame chunk takes at least
  // its 8-byte header): a frame count above this cannot be true.
  uint64_t framesTheFileCanHold() const;
  // Counts the whole frames of the frame data from the first one on, stopping at the first
  // damage: a frame chunk that runs past the end of the file, a frame chunk that is not empty
  // but smaller than minFrameBytes, a chunk that cannot be read or a bad piece. *damaged (when
  // given) tells whether the count stopped at such damage rather than at the end of the data.
  // Reads no frame payload; the reader is left where it was.
  uint32_t countWholeFrames(uint32_t minFrameBytes, bool* damaged = nullptr);
  // Makes n the frame count (the whole frames of a damaged file). damaged: the data behind the
  // n-th frame is damaged, so its sound is left out too (endsAtDamage).
  void limitFrameCount(uint32_t n, bool damaged);
  bool frameCountLimited() const { return frameCountLimited_; }
  bool endsAtDamage() const { return endsAtDamage_; }

  // OpenDML super index of the video stream.
  uint32_t superIndexCount() const { return superIndexCount_; }
  const AviSuperIndexEntry& superIndexEntry(uint32_t i) const { return superIndex_[i]; }

  // Position just behind the first 'movi' list type.
  int64_t moviDataStart() const { return moviDataStart_; }
  // Bytes left in the current RIFF piece and the current 'movi' list.
  int64_t riffLeft() const { return riffLeft_; }
  int64_t listLeft() const { return listLeft_; }
  // Frames delivered so far.
  uint32_t framesRead() const { return framesRead_; }
  // Payload size and position of the last frame chunk read.
  uint32_t lastFrameBytes() const { return lastFrameBytes_; }
  int64_t lastFramePosition() const { return lastFramePosition_; }
  // The first frame an 'idx1' seek could not reach; -1 until one failed.
  int64_t lastReachableFrame() const { return lastReachableFrame_; }
  // The payload of the last audio chunk read (bytes kept of it).
  const uint8_t* audioData() const { return audioBuffer_.data(); }
  size_t audioBytes() const { return audioBytes_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const;
  };
  using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

  // Primitive reads: each logs "Input End of file" or "Input File error" when it fails.
  bool readBytes(void* data, size_t size);
  bool readFourCC(FourCC& out);
  bool read16(uint16_t& out);
  bool read32(uint32_t& out);
  bool read64(uint64_t& out);
  bool skip(int64_t size);
  bool seekTo(int64_t position);
  // Behind a payload of the given size: passes over the pad byte of an odd size when the file
  // has one there (see above). Returns the bytes passed over, 0 or 1.
  int64_t skipPad(uint32_t payloadSize);
  int64_t position() const;
  // True when the file ends exactly at the current position.
  bool atEnd();

  // Header parsing.
  void resetForOpen();
  int parsePieces(int& continuation);
  void parseHeaderList(uint32_t listSize);
  void parseStreamList(uint32_t listSize, int n);
  void parseOdmlList(uint32_t listSize);
  bool parseInfoList(uint32_t listSize);
  bool readStreamHeader(uint32_t size, AviStreamHeader& h);
  bool readBitmapHeader(uint32_t size);
  bool readVideoProperties(uint32_t size);
  bool readWaveFormat(uint32_t size);
  bool readSuperIndex(uint32_t size);
  int finishOpen();

  // The movi walk shared by frame reading and audio transfer.
  enum class Walk { Continue, Frame, EndOfData, BadPiece, Failed, Refused };
  Walk nextPiece();
  Walk walkPieceChunk();
  Walk walkMovi(bool transfer, AviAudioSink* audio, uint32_t& frameSize);
  // An audio chunk of the file's sound stream (see the top of this file).
  bool isSoundChunk(FourCC id) const;
  bool readAudioChunk(FourCC id, uint32_t size, AviAudioSink* audio, bool& refused);
  int64_t repeatLastFrame(uint8_t* buffer, size_t capacity);
  // Turns a frame of a top-down stream (size bytes in buffer) bottom-up; others stay as read.
  void turnFrameBottomUp(uint8_t* buffer, size_t size) const;

  // Index lookups.
  int seekBySuperIndex(uint32_t n);
  int seekByIdx1(uint32_t n);
  bool findIdx1();

  // The debug trace.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logChunk(const char* format, FourCC id);  // format holds one %s for the code
  void logCodes(const char* format, FourCC id);  // format holds %s and four %02X for its bytes
  void openLog(bool append);
  void closeLog();

  FilePtr file_;
  int64_t fileSize_ = 0;
  FilePtr log_;
  bool logging_ = false;

  int resultCode_ = 0;
  uint32_t frameCount_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t rate_ = 0;
  uint32_t scale_ = 0;
  int framesPerSecond_ = 0;
  int bitsPerPixel_ = 24;
  uint32_t frameBytes_ = 120000;
  int audioChannels_ = 2;
  int audioSampleRate_ = 48000;
  int audioBitsPerSample_ = 16;
  bool isDv_ = false;
  bool isUncompressed_ = false;
  bool isInterleavedDv_ = false;
  bool topDownRows_ = false;

  AviMainHeader mainHeader_;
  AviStreamHeader videoStream_;
  AviStreamHeader audioStream_;  // header of the first 'auds' stream
  AviWaveFormat wave_;           // wave format of the first 'auds' stream
  AviBitmapHeader bitmap_;
  AviVideoProperties videoProperties_;
  std::string infoTimecode_;
  AviSuperIndexEntry superIndex_[kAviMaxSuperIndex];
  uint32_t superIndexCount_ = 0;
  int streamsSeen_ = 0;         // stream lists parsed so far
  int audioStreamNumber_ = -1;  // stream number of the first 'auds' stream; -1 for none
  int audioStreamCount_ = 0;    // 'auds' streams in the file
  bool frameCountLimited_ = false;
  bool endsAtDamage_ = false;

  int64_t moviDataStart_ = 0;
  int64_t moviListBytes_ = 0;  // size of the first movi list behind its type
  int64_t riffLeftAtOpen_ = 0;  // riffLeft at the first byte of frame data
  int64_t riffLeft_ = 0;
  int64_t listLeft_ = 0;
  uint32_t framesRead_ = 0;
  uint32_t lastFrameBytes_ = 0;
  int64_t lastFramePosition_ = 0;

  // Seek results and caches (kept until the next open).
  int64_t seekPosition_ = -1;   // payload of the frame found by the last seek; -1 for none
  uint32_t seekBytes_ = 0;      // its size
  int64_t idx1Position_ = -1;   // payload position of 'idx1'; -1 until found
  uint32_t idx1Size_ = 0;       // its size
  bool idx1Missing_ = false;    // a search found no 'idx1'
  int64_t lastReachableFrame_ = -1;

  std::vector<uint8_t> audioBuffer_;  // grows to the largest audio chunk kept
  size_t audioBytes_ = 0;
};

// The message text for an AviOpenResult code; empty for 0 and unknown codes.
const char* aviErrorMessage(int code);

// Tells a file the movie toolbox opens itself (0) from any other file (2); 4 when it cannot be
// opened or is shorter than 8 bytes.
int probeContainerKind(const std::string& path);

}  // namespace kelvo

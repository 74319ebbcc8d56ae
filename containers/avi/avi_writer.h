// The one AVI output: an OpenDML file of unlimited length, written strictly forward.
//
// Layout: a first RIFF 'AVI ' piece (fixed-size header list, INFO list, Tdat list, movi list,
// idx1) followed by as many RIFF 'AVIX' pieces as needed. Every movi list starts with two
// reserved JUNK slots that become its ix00 (video) and ix01 (audio) standard indexes when the
// piece closes; the super indexes, sizes and totals sit in fixed-size placeholders that are
// patched in place. Nothing is ever read back, so no second pass over the data is needed.
// A payload of odd size is followed by one zero pad byte: its chunk's size field and its index
// entries state the payload alone, the sizes of the lists and pieces around it count the pad.
//
// Write errors are sticky: after the first short write (disk full, read-only folder, file in
// use) the message is shown once, writing goes on as far as the system lets it, and every write
// call and the finish report failure, so a caller never takes a half-written file for done.
// The writer only ever opens the path it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fourcc.h"

namespace kelvo {

// A device-independent bitmap header as stored in a video stream's strf chunk.
struct AviBitmapHeader {
  uint32_t size = 40;            // header bytes, including extra (at least 40 in the file)
  int32_t width = 0;             // frame width in pixels
  int32_t height = 0;            // frame height in pixels (positive: bottom-up rows)
  uint16_t planes = 1;           // always 1
  uint16_t bitCount = 24;        // bits per pixel
  FourCC compression;            // codec code; zero for uncompressed RGB
  uint32_t imageSize = 0;        // bytes of one frame
  int32_t xPelsPerMeter = 0;     // horizontal resolution; 0 is written as 2835
  int32_t yPelsPerMeter = 0;     // vertical resolution; 0 is written as 2835
  uint32_t colorsUsed = 0;       // colour table entries in use
  uint32_t colorsImportant = 0;  // colour table entries that matter
  std::vector<uint8_t> extra;    // bytes behind the 40-byte header (colour table, codec data)
};

// The format of the audio stream written into the header. PCM (formatTag 1) is described by
// the first three fields alone: block align = channels x bytes per sample, one stream unit per
// sample frame. Any other sound is copied as it is from a source, so the header carries that
// source's own wave format and stream units. 0 channels: the output has no sound stream.
struct AviAudioFormat {
  AviAudioFormat() = default;
  // PCM of the given layout.
  AviAudioFormat(int channelCount, int rate, int bits)
      : channels(channelCount), sampleRate(rate), bitsPerSample(bits) {}

  int channels = 2;         // interleaved channels; 0 for an output without sound
  int sampleRate = 48000;   // samples per second per channel
  int bitsPerSample = 16;   // bits of one sample
  uint16_t formatTag = 1;   // wave format tag; 1 = PCM
  uint16_t blockAlign = 0;  // not PCM: bytes of one block
  uint32_t avgBytesPerSec = 0;    // not PCM: data rate
  std::vector<uint8_t> extra;     // not PCM: the format data behind the 18-byte wave format
  bool hasStreamUnits = false;    // not PCM: the three stream header values below are given
  uint32_t streamScale = 0;       // stream header scale, rate and sample size (0: every
  uint32_t streamRate = 0;        //   chunk is one unit); without them block align, bytes
  uint32_t streamSampleSize = 0;  //   per second and block align
};

// The recording timecode of an output's first frame, as its digits.
struct AviTimecode {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  bool dropFrame = false;  // counted drop-frame (shown with ';' before the frames)
};

// What the OpenDML video properties header ('vprp', inside the video stream's list) says of the
// frames: the shape they are shown at and how their fields lie. No header is written while the
// aspect is 0:0.
struct AviVideoProperties {
  uint16_t aspectX = 0;  // the whole frame's display aspect, x:y (16:9, 4:3)
  uint16_t aspectY = 0;
  bool progressive = false;      // one field per frame; else two
  bool upperFieldFirst = false;  // two fields: the upper (first line's) field is shown first
};

// The id of every audio chunk written: the output's sound is stream 1.
inline constexpr FourCC kAviAudioChunkId("01wb");

// Fixed sizes of the layout; readers and tests rely on them.
inline constexpr uint32_t kAviHeaderListSize = 96768;   // LIST hdrl size field
inline constexpr uint32_t kAviInfoListSize = 8192;      // LIST INFO size field
inline constexpr uint32_t kAviIndexSlotSize = 32248;    // JUNK/ix00/ix01/indx payload bytes
inline constexpr uint32_t kAviMaxFramesPerPiece = 3500;  // most frames (and audio chunks) per piece
inline constexpr uint32_t kAviMaxIdx1Entries = 10500;   // most idx1 entries per piece
inline constexpr uint32_t kAviMaxSuperIndexEntries = 2014;  // entries that fit one indx chunk
inline constexpr uint32_t kAviMaxBitmapHeaderSize = 4136;   // largest strf of a video stream
inline constexpr int64_t kAviMaxListBytes = 1073741824;     // a movi list closes beyond this

// Texts shown by the writer.
inline constexpr const char* kAviOpenFailedFormat = "Could not open %s for writing.";
inline constexpr const char* kAviWriteErrorText =
    "Write AVI file error - disk full, or folder read-only, or file in use by another application?";
inline constexpr const char* kAviIdx1FullText = "Indx1 buffer size exceeded, contact ";
inline constexpr const char* kAviSupportAddress = "support@quorvid.example";

class OutputFile;

class AviWriter {
 public:
  AviWriter();
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Sets the format written into the audio stream header of the next output and used to count
  // its units (samples for PCM). Defaults: PCM, 2 channels, 48000 Hz, 16 bits. A format of 0
  // channels begins outputs with the video stream alone: readers take an audio stream without
  // samples for a sound track that never delivers.
  void setAudioFormat(const AviAudioFormat& format);
  // The audio format in use.
  const AviAudioFormat& audioFormat() const { return audio_; }
  // Sets what the video properties header of the next output begun says (that output only).
  void setVideoProperties(const AviVideoProperties& properties) { videoProperties_ = properties; }

  // Sets the recording timecode of the next output's first frame (none: the output has no
  // timecode). The INFO list then carries it as an 'ISMP' text ("01:00:00;00"), where readers
  // of AVI files look for a start timecode, and the start time of TCOD, TCDO and the Tdat list
  // counts from it instead of the startTimecode argument. It applies to one output only.
  void setStartTimecode(const std::optional<AviTimecode>& timecode) { timecode_ = timecode; }

  // Opens path (created, truncated) and writes the header, the INFO and Tdat lists and the start
  // of the first movi list. startTimecode is in 100-ns units. Returns 1, or 0 after showing
  // "Could not open <path> for writing." (the writer then stays closed). An output still open
  // is finished first.
  int beginAviOutput(const std::string& path, uint32_t frameCount, uint32_t scale, uint32_t rate,
                     const std::string& tapeName, int64_t startTimecode,
                     const AviBitmapHeader& header);
  // DV25 output, 720x480 ('dvsd', 120000 bytes) or 720x576 (144000 bytes) when isPal; with
  // uncompressed set, 24-bit RGB frames of width x height x 3 bytes instead.
  // The typed entry points below write tapeName as the tape name, or path when it is empty.
  int beginDvAviOutput(const std::string& path, uint32_t frameCount, bool isPal, uint32_t rate,
                       uint32_t scale, bool uncompressed, int64_t startTimecode = 0,
                       const std::string& tapeName = {});
  // DVCPRO50 output, 720x480 ('dv50', 240000 bytes) or 720x576 (288000 bytes) when isPal.
  int beginDvcpro50AviOutput(const std::string& path, uint32_t frameCount, bool isPal,
                             uint32_t rate, uint32_t scale, int64_t startTimecode = 0,
                             const std::string& tapeName = {});
  // Uncompressed 24-bit RGB output of width x height.
  int beginRgbAviOutput(const std::string& path, uint32_t frameCount, uint32_t rate,
                        uint32_t scale, int height, int width, int64_t startTimecode = 0,
                        const std::string& tapeName = {});
  // Output in the source AVI's own video format (its bitmap header, rate and scale).
  int beginSameFormatAviOutput(const std::string& path, uint32_t frameCount,
                               const AviBitmapHeader& sourceHeader, uint32_t rate,
                               uint32_t scale, int64_t startTimecode = 0,
                               const std::string& tapeName = {});

  // Records the size of one output frame for the loops: 120000 bytes, 144000 when height is
  // 576, width x height x 3 when uncompressed is set.
  void setAviOutputGeometry(int width, int height, bool uncompressed);
  // The frame size recorded by setAviOutputGeometry.
  uint32_t outputFrameBytes() const { return outputFrameBytes_; }

  // Appends one video frame as a '00db' chunk. Returns 1, or 0 when no output is open or a
  // write of this output has failed.
  int writeAviVideoChunk(const uint8_t* data, uint32_t size);
  // Appends one audio block as a '01wb' chunk, the id the header gives the output's sound,
  // whatever chunkId says (a source's own id may name another stream). Same results. An output
  // without a sound stream drops the block (1).
  int writeAviAudioChunk(FourCC chunkId, const uint8_t* data, uint32_t size);
  // Closes the open piece, patches the header totals and closes the file. Returns 1 when the
  // whole file was written, 0 after any write failure, and 0 (doing nothing) when none is open.
  int finishAviOutput();

  // An output file is open.
  bool isOpen() const;
  // Some write of the current (or last) output failed.
  bool writeFailed() const { return writeFailed_; }
  // Frames written to the current (or last) output.
  uint32_t totalFrames() const { return totalFrames_; }
  // Audio stream units written to the current (or last) output: sample frames for PCM.
  uint64_t totalAudioSamples() const { return totalAudioSamples_; }
  // The current (or last) output has an audio stream.
  bool hasAudioStream() const { return hasAudio_; }
  // Pieces closed so far (RIFF 'AVI ' and 'AVIX').
  uint32_t pieceNumber() const { return pieceNumber_; }
  // Most frames (and audio chunks) one piece holds for the current output.
  uint32_t framesPerPiece() const { return framesPerPiece_; }

 private:
  struct ChunkRef {
    int64_t position;  // payload position in the file
    uint32_t size;     // payload bytes
    bool isVideo;      // video ('00db') or audio
  };

  int appendChunk(FourCC id, const uint8_t* data, uint32_t size, bool isVideo);
  void openContinuationPiece();
  void closePiece();
  void writeStandardIndex(int64_t slotPos, FourCC indexId, FourCC chunkId,
                          const std::vector<ChunkRef>& chunks);
  void writeSuperIndexEntry(int64_t indxPos, uint32_t entry, int64_t slotPos, uint32_t duration,
                            uint32_t& entriesWritten);
  void writeHeaderList(uint32_t frameCount, uint32_t scale, uint32_t rate,
                       const AviBitmapHeader& header, uint32_t expectedPieces);
  void writeAudioStreamList(uint32_t expectedPieces);
  void writeInfoLists(const std::string& tapeName, int64_t startTimecode,
                      const std::optional<AviTimecode>& timecode, uint32_t frameCount,
                      uint32_t scale, uint32_t rate);
  void writeMoviStart();

  // Byte output that counts into riffBytes and listBytes.
  void put(const void* data, size_t size);
  void putZeros(size_t size);
  void putFourCC(FourCC f);
  void put16(uint16_t v);
  void put32(uint32_t v);
  void put64(uint64_t v);
  void patch32(int64_t pos, uint32_t v);
  void patch64(int64_t pos, uint64_t v);
  void noteWriteResult(bool ok);
  int64_t position() const;

  // The audio stream header's scale, rate and sample size for audio_.
  struct AudioUnits {
    uint32_t scale, rate, sampleSize;
  };
  AudioUnits audioUnits() const;

  void writeVideoProperties(const AviBitmapHeader& header, uint32_t scale, uint32_t rate);
  uint32_t videoPropertiesBytes() const;  // the 'vprp' chunk with its header, 0 for none

  std::unique_ptr<OutputFile> file_;
  std::optional<AviTimecode> timecode_;  // the next output's recording timecode
  AviAudioFormat audio_;
  AviVideoProperties videoProperties_;
  bool hasAudio_ = true;        // the output has its audio stream (audio_ has channels)
  int64_t audioUnitBytes_ = 4;  // bytes of one audio stream unit; 0: one per chunk; -1: none
  uint32_t outputFrameBytes_ = 120000;
  bool writeErrorShown_ = false;
  bool writeFailed_ = false;
  uint32_t framesPerPiece_ = 0;
  uint32_t pieceNumber_ = 0;
  bool newPieceDue_ = false;
  int64_t riffBytes_ = 0;
  int64_t listBytes_ = 0;
  int64_t riffSizePos_ = 0;
  int64_t moviSizePos_ = 0;
  int64_t videoIndexSlotPos_ = 0;
  int64_t audioIndexSlotPos_ = 0;
  std::vector<ChunkRef> pieceVideo_;
  std::vector<ChunkRef> pieceAudio_;
  std::vector<ChunkRef> idx1Entries_;
  uint64_t pieceAudioSamples_ = 0;
  uint32_t totalFrames_ = 0;
  uint64_t totalAudioSamples_ = 0;
  uint32_t maxVideoChunk_ = 0;
  uint32_t maxAudioChunk_ = 0;
  int64_t moviDataStart_ = 0;
  // Patch positions in the header.
  int64_t avihTotalFramesPos_ = 0;
  int64_t avihBufferSizePos_ = 0;
  int64_t videoLengthPos_ = 0;
  int64_t videoBufferSizePos_ = 0;
  int64_t audioLengthPos_ = 0;
  int64_t audioBufferSizePos_ = 0;
  int64_t dmlhTotalFramesPos_ = 0;
  int64_t videoSuperIndexPos_ = 0;  // payload position of the video indx chunk
  int64_t audioSuperIndexPos_ = 0;  // payload position of the audio indx chunk
  uint32_t videoSuperEntries_ = 0;  // video super index entries written (highest slot + 1)
  uint32_t audioSuperEntries_ = 0;  // audio super index entries written (highest slot + 1)
};

}  // namespace kelvo

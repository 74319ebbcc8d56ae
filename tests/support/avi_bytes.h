// Crafted AVI byte strings for tests: RIFF/LIST/chunk pieces, the header chunks, both index
// kinds, and a whole-file builder with frames, audio chunks, OpenDML pieces and indexes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::test {

// Little-endian numbers as bytes.
std::string le16(uint16_t v);
std::string le32(uint32_t v);
std::string le64(uint64_t v);

// id, size, payload (no pad byte after an odd size).
std::string chunk(const std::string& id, const std::string& payload);
// id, size, payload and, after an odd size, the zero pad byte RIFF writers put there.
std::string paddedChunk(const std::string& id, const std::string& payload);
// id, the given size field, payload: for chunks whose size lies.
std::string chunkWithSize(const std::string& id, uint32_t size, const std::string& payload);
// "LIST", size, type, contents.
std::string list(const std::string& type, const std::string& contents);
// "RIFF", size, form, contents.
std::string riff(const std::string& form, const std::string& contents);

// The main header 'avih' (56 bytes).
std::string avih(uint32_t totalFrames, uint32_t width, uint32_t height,
                 uint32_t suggestedBufferSize = 0, uint32_t streams = 1);
// A stream header 'strh' (56 bytes).
std::string strh(const std::string& type, const std::string& handler, uint32_t scale,
                 uint32_t rate, uint32_t length = 0);
// A video 'strf': a 40-byte bitmap header. compression is four characters, or empty for 0.
std::string strfVideo(int32_t width, int32_t height, uint16_t bitCount,
                      const std::string& compression, uint32_t imageSize);
// An audio 'strf': an 18-byte PCM wave format.
std::string strfAudio(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample);
// A wave format payload of any numbers (18 bytes, then extra).
std::string waveFormatBytes(uint16_t tag, uint16_t channels, uint32_t sampleRate,
                            uint32_t avgBytesPerSec, uint16_t blockAlign, uint16_t bitsPerSample,
                            const std::string& extra = "");
// LIST 'odml' holding 'dmlh' with its total frame count.
std::string odmlList(uint32_t totalFrames);

// One entry of a super index 'indx'.
struct SuperEntry {
  uint64_t offset;    // file position of the standard index chunk
  uint32_t size;      // its size
  uint32_t duration;  // frames it covers
};
std::string superIndex(const std::string& chunkId, const std::vector<SuperEntry>& entries);
// One entry of a standard index 'ix00': payload offset from the base, size (bit 31: not key).
struct StdEntry {
  uint32_t offset;
  uint32_t size;
};
std::string standardIndex(const std::string& chunkId, uint64_t baseOffset,
                          const std::vector<StdEntry>& entries);
// One entry of 'idx1': offsets count from the 'movi' list type.
struct Idx1Entry {
  std::string id;
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
};
std::string idx1(const std::vector<Idx1Entry>& entries);

// A whole file.
struct AviSpec {
  std::string videoType = "vids";      // stream type of the video stream ("iavs" for Type 1)
  std::string handler = "dvsd";        // video handler; empty for four zero bytes
  std::string compression = "dvsd";    // bitmap compression; empty for 0
  uint16_t bitCount = 24;
  uint32_t width = 720, height = 480;
  uint32_t rate = 30000, scale = 1001;
  uint32_t imageSize = 120000;
  uint32_t suggestedBufferSize = 120000;
  bool audioStream = true;             // a second stream with a PCM wave format
  uint16_t channels = 2;
  uint32_t sampleRate = 48000;
  uint16_t bitsPerSample = 16;
  std::string waveFormat;              // the audio strf payload as given; empty: PCM of the above
  std::vector<std::string> frames;     // video payloads, in order, as '00dc'
  std::vector<std::string> audio;      // audio payload before frame i ('01wb'); empty: none
  std::string audioAtEnd;              // an audio chunk behind the last frame; empty: none
  std::string moviExtra;               // raw chunk bytes put in front of the first frame
  bool padOddChunks = false;           // frames and audio chunks of odd size get a pad byte
  uint32_t framesPerPiece = 0;         // frames per RIFF piece; 0: all in the first
  bool withSuperIndex = false;         // 'indx' in the video strl and 'ix00' per piece
  bool withIdx1 = true;                // 'idx1' behind the first movi list
  bool withOdml = false;               // LIST 'odml' with 'dmlh'
  int64_t mainTotalFrames = -1;        // avih total frames; -1: frames of the first piece
  int64_t dmlhTotalFrames = -1;        // dmlh total frames; -1: all frames
};

// Where the builder put things.
struct AviLayout {
  std::vector<uint64_t> framePayloads;  // file position of each frame payload
  std::vector<uint64_t> audioPayloads;  // file position of each audio payload (file order)
  uint64_t moviDataStart = 0;           // behind the first 'movi' list type
  uint64_t firstPieceEnd = 0;           // behind the first RIFF piece
};

std::string buildAvi(const AviSpec& desc, AviLayout* layout = nullptr);

// A payload of n bytes whose content depends on seed.
std::string patternBytes(size_t n, int seed);

}  // namespace kelvo::test

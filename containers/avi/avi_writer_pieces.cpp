// Appending chunks to an AVI output, closing its pieces with their indexes, and finishing it.
#include <algorithm>
#include <cstring>
#include <string>

#include "containers/avi/avi_writer.h"
#include "core/output_file.h"
#include "core/byte_order.h"
#include "core/messages.h"

namespace kelvo {

namespace {
constexpr uint32_t kIndexSlotChunkSize = kAviIndexSlotSize + 8;  // slot with its chunk header
constexpr uint32_t kIndexHeaderSize = 24;  // indx/ix## payload bytes before the entries
constexpr uint32_t kKeyFrameFlag = 0x10;
}  // namespace

int AviWriter::writeAviVideoChunk(const uint8_t* data, uint32_t size) {
  return appendChunk(FourCC("00db"), data, size, true);
}

int AviWriter::writeAviAudioChunk(FourCC, const uint8_t* data, uint32_t size) {
  if (!file_) return 0;
  if (!hasAudio_) return 1;
  return appendChunk(kAviAudioChunkId, data, size, false);
}

int AviWriter::appendChunk(FourCC id, const uint8_t* data, uint32_t size, bool isVideo) {
  if (!file_ || (data == nullptr && size > 0)) return 0;
  if (newPieceDue_) openContinuationPiece();

  putFourCC(id);
  put32(size);
  const int64_t payload = position();
  put(data, size);
  if (size % 2 != 0) putZeros(1);  // the pad byte, outside the size but inside the lists

  if (isVideo) {
    maxVideoChunk_ = std::max(maxVideoChunk_, size);
    pieceVideo_.push_back({payload, size, true});
    totalFrames_ += 1;
  } else {
    maxAudioChunk_ = std::max(maxAudioChunk_, size);
    pieceAudio_.push_back({payload, size, false});
    if (audioUnitBytes_ >= 0) {
      const uint64_t units =
          audioUnitBytes_ == 0 ? 1 : size / static_cast<uint64_t>(audioUnitBytes_);
      pieceAudioSamples_ += units;
      totalAudioSamples_ += units;
    }
  }
  idx1Entries_.push_back({payload, size, isVideo});

  const size_t pieceCount = isVideo ? pieceVideo_.size() : pieceAudio_.size();
  if (idx1Entries_.size() >= kAviMaxIdx1Entries) {
    noticeBox(std::string(kAviIdx1FullText) + kAviSupportAddress);
    closePiece();
    newPieceDue_ = true;
  } else if (listBytes_ > kAviMaxListBytes || pieceCount >= framesPerPiece_) {
    closePiece();
    newPieceDue_ = true;
  }
  return writeFailed_ ? 0 : 1;
}

void AviWriter::openContinuationPiece() {
  putFourCC("RIFF");
  riffSizePos_ = position();
  put32(0);
  riffBytes_ = 0;
  putFourCC("AVIX");
  writeMoviStart();
  newPieceDue_ = false;
}

void AviWriter::closePiece() {
  patch32(moviSizePos_, static_cast<uint32_t>(listBytes_));

  if (pieceNumber_ == 0) {
    // idx1: a leading entry for the movi list, then every chunk in write order with the
    // absolute position of its chunk header.
    std::vector<uint8_t> idx1((idx1Entries_.size() + 1) * 16 + 8);
    uint8_t* p = idx1.data();
    std::memcpy(p, "idx1", 4);
    writeLE32(p + 4, static_cast<uint32_t>((idx1Entries_.size() + 1) * 16));
    p += 8;
    std::memcpy(p, "7Fxx", 4);
    writeLE32(p + 4, 0);
    writeLE32(p + 8, static_cast<uint32_t>(moviDataStart_));
    writeLE32(p + 12, 0);
    p += 16;
    for (const ChunkRef& c : idx1Entries_) {
      std::memcpy(p, c.isVideo ? "00db" : "01wb", 4);
      writeLE32(p + 4, c.isVideo ? kKeyFrameFlag : 0);
      writeLE32(p + 8, static_cast<uint32_t>(c.position - 8));
      writeLE32(p + 12, c.size);
      p += 16;
    }
    put(idx1.data(), idx1.size());
  }

  writeStandardIndex(videoIndexSlotPos_, FourCC("ix00"), FourCC("00db"), pieceVideo_);
  if (!pieceAudio_.empty())
    writeStandardIndex(audioIndexSlotPos_, FourCC("ix01"), FourCC("01wb"), pieceAudio_);

  patch32(riffSizePos_, static_cast<uint32_t>(riffBytes_));

  if (!pieceVideo_.empty())
    writeSuperIndexEntry(videoSuperIndexPos_, pieceNumber_, videoIndexSlotPos_,
                         static_cast<uint32_t>(pieceVideo_.size()), videoSuperEntries_);
  if (!pieceAudio_.empty())
    writeSuperIndexEntry(audioSuperIndexPos_, pieceNumber_, audioIndexSlotPos_,
                         static_cast<uint32_t>(pieceAudioSamples_), audioSuperEntries_);

  pieceNumber_ += 1;
  pieceVideo_.clear();
  pieceAudio_.clear();
  pieceAudioSamples_ = 0;
  idx1Entries_.clear();
}

void AviWriter::writeStandardIndex(int64_t slotPos, FourCC indexId, FourCC chunkId,
                                   const std::vector<ChunkRef>& chunks) {
  const size_t count = std::min<size_t>(chunks.size(), kAviMaxFramesPerPiece);
  const int64_t base = chunks.empty() ? 0 : chunks.front().position - 8;
  std::vector<uint8_t> index(8 + kIndexHeaderSize + count * 8);
  uint8_t* p = index.data();
  std::memcpy(p, indexId.bytes, 4);
  writeLE32(p + 4, kAviIndexSlotSize);
  writeLE16(p + 8, 2);  // longs per entry
  p[10] = 0;            // sub-type
  p[11] = 1;            // index of chunks
  writeLE32(p + 12, static_cast<uint32_t>(count));
  std::memcpy(p + 16, chunkId.bytes, 4);
  writeLE64(p + 20, static_cast<uint64_t>(base));
  writeLE32(p + 28, 0);
  p += 32;
  for (size_t i = 0; i < count; ++i) {
    writeLE32(p, static_cast<uint32_t>(chunks[i].position - base));
    writeLE32(p + 4, chunks[i].size & 0x7fffffffu);  // bit 31 clear: a key frame
    p += 8;
  }
  noteWriteResult(file_->patch(slotPos, index.data(), index.size()));
}

void AviWriter::writeSuperIndexEntry(int64_t indxPos, uint32_t entry, int64_t slotPos,
                                     uint32_t duration, uint32_t& entriesWritten) {
  // Pieces beyond the room of the indx chunk stay out of it rather than overwrite what follows.
  if (entry >= kAviMaxSuperIndexEntries) return;
  patch64(indxPos + kIndexHeaderSize + 16 * static_cast<int64_t>(entry),
          static_cast<uint64_t>(slotPos));
  patch32(indxPos + kIndexHeaderSize + 16 * static_cast<int64_t>(entry) + 8, kIndexSlotChunkSize);
  patch32(indxPos + kIndexHeaderSize + 16 * static_cast<int64_t>(entry) + 12, duration);
  entriesWritten = entry + 1;
  patch32(indxPos + 4, entriesWritten);
}

int AviWriter::finishAviOutput() {
  if (!file_) return 0;
  if (!newPieceDue_) closePiece();

  patch32(avihTotalFramesPos_, totalFrames_);
  patch32(videoLengthPos_, totalFrames_);
  patch32(dmlhTotalFramesPos_, totalFrames_);
  patch32(videoBufferSizePos_, maxVideoChunk_ + 16);
  patch32(avihBufferSizePos_, 2 * std::max(maxVideoChunk_, maxAudioChunk_));
  // The super indexes were sized for the expected piece count; say how many entries exist.
  patch32(videoSuperIndexPos_ + 4, videoSuperEntries_);
  if (hasAudio_) {
    patch32(audioLengthPos_, static_cast<uint32_t>(totalAudioSamples_));
    patch32(audioBufferSizePos_, maxAudioChunk_ + 16);
    patch32(audioSuperIndexPos_ + 4, audioSuperEntries_);
  }

  noteWriteResult(file_->close());
  file_.reset();
  return writeFailed_ ? 0 : 1;
}

void AviWriter::noteWriteResult(bool ok) {
  if (ok) return;
  writeFailed_ = true;
  if (!writeErrorShown_) {
    writeErrorShown_ = true;
    errorBox(kAviWriteErrorText);
  }
}

int64_t AviWriter::position() const { return file_->position(); }

void AviWriter::put(const void* data, size_t size) {
  if (size == 0) return;
  noteWriteResult(file_->append(data, size));
  riffBytes_ += static_cast<int64_t>(size);
  listBytes_ += static_cast<int64_t>(size);
}

void AviWriter::putZeros(size_t size) {
  noteWriteResult(file_->appendZeros(size));
  riffBytes_ += static_cast<int64_t>(size);
  listBytes_ += static_cast<int64_t>(size);
}

void AviWriter::putFourCC(FourCC f) { put(f.bytes, 4); }

void AviWriter::put16(uint16_t v) {
  uint8_t b[2];
  writeLE16(b, v);
  put(b, 2);
}

void AviWriter::put32(uint32_t v) {
  uint8_t b[4];
  writeLE32(b, v);
  put(b, 4);
}

void AviWriter::put64(uint64_t v) {
  uint8_t b[8];
  writeLE64(b, v);
  put(b, 8);
}

void AviWriter::patch32(int64_t pos, uint32_t v) {
  uint8_t b[4];
  writeLE32(b, v);
  noteWriteResult(file_->patch(pos, b, 4));
}

void AviWriter::patch64(int64_t pos, uint64_t v) {
  uint8_t b[8];
  writeLE64(b, v);
  noteWriteResult(file_->patch(pos, b, 8));
}

}  // namespace kelvo

// The sample table of one track as it grows: durations, sizes, sync samples and chunks, kept
// run-length coded where the movie's atoms are, and written out as the 'stbl' children.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/quicktime/mov_atom_buffer.h"

namespace kelvo {

class MovSampleTable {
 public:
  // Records one chunk of count samples of bytesEach bytes and duration each, stored at offset.
  void addChunk(uint64_t offset, uint32_t count, uint32_t bytesEach, uint32_t duration, bool sync);
  // Sum of the samples' durations, in the media's time scale.
  uint64_t duration() const { return duration_; }
  uint64_t sampleCount() const { return samples_; }
  bool empty() const { return samples_ == 0; }
  // True when a chunk lies beyond limit, so the offsets need 'co64'.
  bool needsLargeOffsets(uint64_t limit) const {
    return !offsets_.empty() && offsets_.back() > limit;
  }

  // Writes 'stts', 'stss' (when some sample is not a sync sample), 'stsc', 'stsz' and 'stco'
  // or, with large offsets, 'co64'.
  void write(MovAtomBuffer& out, bool largeOffsets) const;

 private:
  struct Run {
    uint32_t count;
    uint32_t value;
  };
  struct ChunkRun {
    uint32_t firstChunk;  // 1-based
    uint32_t samplesPerChunk;
  };

  std::vector<Run> durations_;       // 'stts'
  std::vector<ChunkRun> chunkRuns_;  // 'stsc'
  std::vector<uint64_t> offsets_;    // one per chunk
  uint32_t uniformSize_ = 0;         // the size of every sample, while they are all alike
  bool sizesVary_ = false;
  std::vector<uint32_t> sizes_;        // one per sample, once the sizes vary
  std::vector<uint32_t> syncSamples_;  // 1-based, once some sample is not a sync sample
  bool allSync_ = true;
  uint64_t samples_ = 0;
  uint64_t duration_ = 0;
};

}  // namespace kelvo

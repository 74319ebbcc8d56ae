#include "containers/quicktime/mov_sample_table.h"

namespace kelvo {

void MovSampleTable::addChunk(uint64_t offset, uint32_t count, uint32_t bytesEach,
                              uint32_t duration, bool sync) {
  if (count == 0) return;
  const uint32_t chunkNumber = static_cast<uint32_t>(offsets_.size()) + 1;
  offsets_.push_back(offset);
  if (chunkRuns_.empty() || chunkRuns_.back().samplesPerChunk != count)
    chunkRuns_.push_back({chunkNumber, count});

  if (!durations_.empty() && durations_.back().value == duration)
    durations_.back().count += count;
  else
    durations_.push_back({count, duration});

  if (samples_ == 0) uniformSize_ = bytesEach;
  if (!sizesVary_ && bytesEach != uniformSize_) {
    sizesVary_ = true;
    sizes_.assign(static_cast<size_t>(samples_), uniformSize_);
  }
  if (sizesVary_) sizes_.insert(sizes_.end(), count, bytesEach);

  if (!sync && allSync_) {
    allSync_ = false;
    for (uint64_t s = 1; s <= samples_; ++s) syncSamples_.push_back(static_cast<uint32_t>(s));
  }
  if (!allSync_ && sync)
    for (uint32_t k = 1; k <= count; ++k)
      syncSamples_.push_back(static_cast<uint32_t>(samples_ + k));

  samples_ += count;
  duration_ += static_cast<uint64_t>(count) * duration;
}

void MovSampleTable::write(MovAtomBuffer& out, bool largeOffsets) const {
  size_t m = out.beginFull(FourCC("stts"), 0, 0);
  out.u32(static_cast<uint32_t>(durations_.size()));
  for (const Run& r : durations_) {
    out.u32(r.count);
    out.u32(r.value);
  }
  out.end(m);

  if (!allSync_) {
    m = out.beginFull(FourCC("stss"), 0, 0);
    out.u32(static_cast<uint32_t>(syncSamples_.size()));
    for (uint32_t s : syncSamples_) out.u32(s);
    out.end(m);
  }

  m = out.beginFull(FourCC("stsc"), 0, 0);
  out.u32(static_cast<uint32_t>(chunkRuns_.size()));
  for (const ChunkRun& r : chunkRuns_) {
    out.u32(r.firstChunk);
    out.u32(r.samplesPerChunk);
    out.u32(1);  // sample description 1
  }
  out.end(m);

  m = out.beginFull(FourCC("stsz"), 0, 0);
  out.u32(sizesVary_ ? 0 : uniformSize_);
  out.u32(static_cast<uint32_t>(samples_));
  if (sizesVary_)
    for (uint32_t s : sizes_) out.u32(s);
  out.end(m);

  m = out.beginFull(largeOffsets ? FourCC("co64") : FourCC("stco"), 0, 0);
  out.u32(static_cast<uint32_t>(offsets_.size()));
  for (uint64_t o : offsets_) {
    if (largeOffsets)
      out.u64(o);
    else
      out.u32(static_cast<uint32_t>(o));
  }
  out.end(m);
}

}  // namespace kelvo

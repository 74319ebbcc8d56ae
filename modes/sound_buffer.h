// A byte buffer for sound that grows on demand and never shrinks, so a steady copy allocates
// nothing once it has seen its largest step. Growing reports failure instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvo {

class SoundBuffer {
 public:
  // Makes room for at least bytes; the contents are not kept. false when memory ran out (the
  // buffer is then as it was).
  [[nodiscard]] bool reserve(size_t bytes);
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

}  // namespace kelvo

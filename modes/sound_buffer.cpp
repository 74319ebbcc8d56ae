#include "modes/sound_buffer.h"

#include <new>

namespace kelvo {

bool SoundBuffer::reserve(size_t bytes) {
  if (bytes <= capacity_) return true;
  uint8_t* grown = new (std::nothrow) uint8_t[bytes];
  if (!grown) return false;
  data_.reset(grown);
  capacity_ = bytes;
  return true;
}

}  // namespace kelvo

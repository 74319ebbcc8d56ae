// The quick-start guide's 37 topics. Topic 3 (after a job) has a second wording for AVI output.
#pragma once

namespace kelvo {

inline constexpr int kGuideTopicCount = 37;

// The text of topic 0..36 (an empty text outside that range). aviWording selects the AVI
// wording of topic 3; other topics have one wording.
const char* guideText(int topic, bool aviWording = false);

}  // namespace kelvo

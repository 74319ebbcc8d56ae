#include "tests/pulldown_quality/removal_check.h"

#include <algorithm>
#include <set>

namespace kelvo::pulldown {

std::string RemovalReport::summary() const {
  return "recovered " + std::to_string(recovered) + " lost " + std::to_string(lost.size()) +
         " repeated " + std::to_string(repeated.size()) + " combed " + std::to_string(combed) +
         " unidentified " + std::to_string(unidentified) + " out-of-order " +
         std::to_string(outOfOrder) + " (of " + std::to_string(frames.size()) + " outputs)";
}

namespace {

struct Match {
  int film = -1;
  double best = 0, second = 0;
};

// The closest and second closest film frames of [from, to) to frame.
Match closest(const std::vector<uint8_t>& frame, const LumaClip& film, int from, int to) {
  Match m;
  from = std::max(from, 0);
  to = std::min(to, static_cast<int>(film.frames.size()));
  for (int f = from; f < to; ++f) {
    const double p = psnr(film.frames[f], frame);
    if (m.film < 0 || p > m.best) {
      m.second = m.best;
      m.best = p;
      m.film = f;
    } else if (p > m.second) {
      m.second = p;
    }
  }
  return m;
}

bool isMatch(const Match& m, const CheckLimits& limits) {
  return m.film >= 0 && m.best >= limits.minPsnr && m.best - m.second >= limits.minMargin;
}

}  // namespace

RemovalReport checkRemoval(const LumaClip& output, const LumaClip& film,
                           const std::vector<int>& expected, const CheckLimits& limits) {
  RemovalReport report;
  const int filmCount = static_cast<int>(film.frames.size());
  int next = expected.empty() ? 0 : expected.front();  // the film frame expected next
  for (const std::vector<uint8_t>& frame : output.frames) {
    OutputFrame o;
    o.comb = combRatio(frame, output.width, output.height);
    o.combed = o.comb > limits.maxComb;
    Match m = closest(frame, film, next - limits.searchRadius, next + limits.searchRadius + 1);
    if (!isMatch(m, limits)) m = closest(frame, film, 0, filmCount);
    o.psnr = m.best;
    if (!o.combed && isMatch(m, limits)) {
      o.film = m.film;
      next = m.film + 1;
    }
    report.frames.push_back(o);
  }

  std::set<int> seen;
  int highest = -1;
  for (const OutputFrame& o : report.frames) {
    if (o.combed) {
      ++report.combed;
      continue;
    }
    if (o.film < 0) {
      ++report.unidentified;
      continue;
    }
    if (!seen.insert(o.film).second) report.repeated.push_back(o.film);
    if (o.film < highest) ++report.outOfOrder;
    highest = std::max(highest, o.film);
    if (!std::binary_search(expected.begin(), expected.end(), o.film)) {
      report.unexpected.push_back(o.film);
    }
  }
  for (int f : expected) {
    if (seen.count(f)) {
      ++report.recovered;
    } else {
      report.lost.push_back(f);
    }
  }
  return report;
}

}  // namespace kelvo::pulldown

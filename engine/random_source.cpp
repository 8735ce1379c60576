#include "random_source.h"

#include <cstdint>
#include <random>

namespace sealdoor {
namespace {

// SplitMix64 (Steele, Lea and Flood): a 64-bit counter through a mixing
// function. Filler letters and working names need numbers evenly spread and
// unlike the next run's, not secrets; it gives a head's nine hundred draws
// in about a microsecond, where the Mersenne twister took several (a
// twentieth of a small file's lock).
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}
  std::uint64_t operator()() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

SplitMix64 SeededEngine() {
  std::random_device rd;
  const std::uint64_t high = rd(), low = rd();
  return SplitMix64((high << 32) ^ low);
}

SplitMix64& Engine() {
  thread_local SplitMix64 engine = SeededEngine();
  return engine;
}

// The top 53 bits of a 64-bit draw as the fraction of a double: every
// number in [0, 1) that is a multiple of 2^-53 equally likely, and never 1.
double Unit(std::uint64_t bits) noexcept { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

}  // namespace

double SystemRandom::Next() { return Unit(Engine()()); }

void SystemRandom::Fill(std::span<double> out) {
  SplitMix64& engine = Engine();
  for (double& r : out) r = Unit(engine());
}

}  // namespace sealdoor

// SHA-256 (FIPS 180-4), small and of our own: the song identity needs nothing more, and the
// browser build then needs no crypto library for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lb {

class Sha256 {
public:
  Sha256();
  void Update(const void* data, std::size_t bytes);
  /// The digest of everything updated so far; the object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();
  /// The digest as 64 lower-case hex digits.
  std::string FinishHex();

private:
  void Block(const std::uint8_t* block);
  std::array<std::uint32_t, 8> h{};
  std::array<std::uint8_t, 64> buffer{};
  std::size_t used = 0;
  std::uint64_t length = 0;
};

}  // namespace lb

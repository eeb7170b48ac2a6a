// The SHA-256 sums of a backup's lists, in lower-case hex as sha256sum writes them.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <string>

namespace quarvel::backups {

class Sha256 {
  public:
    Sha256();
    void add(const void* bytes, std::size_t n);
    std::string hex();

  private:
    sha256_ctx ctx_;
};

std::string sha256_hex(const std::string& bytes);

}  // namespace quarvel::backups

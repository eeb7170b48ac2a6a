#include "backups/sha256.h"

#include <cstdint>

namespace quarvel::backups {

Sha256::Sha256() {
    sha256_init(&ctx_);
}

void Sha256::add(const void* bytes, std::size_t n) {
    sha256_update(&ctx_, n, static_cast<const std::uint8_t*>(bytes));
}

std::string Sha256::hex() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx_, SHA256_DIGEST_SIZE, digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string sha256_hex(const std::string& bytes) {
    Sha256 s;
    s.add(bytes.data(), bytes.size());
    return s.hex();
}

}  // namespace quarvel::backups

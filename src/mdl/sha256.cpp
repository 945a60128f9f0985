// SHA-256 from the system's own cryptography: OpenSSL on Linux, BCrypt on
// Windows.

#include "common/text_forms.h"
#include "mdl/file_access.h"

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <memory>
#else
#include <openssl/evp.h>
#endif

namespace korvel::mdl {

#ifdef _WIN32
namespace {

// Both handles start null, so the deleter can tell which of the two system objects was opened and
// close just those.
struct HashState {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

HashState& state_of(void* context) { return *static_cast<HashState*>(context); }

}  // namespace

// The state is built as a HashState but held as an untyped pointer: release hands ownership to
// context_, whose deleter casts it back.
Sha256::Sha256() : context_(std::make_unique<HashState>().release()) {
    HashState& state = state_of(context_.get());
    if (::BCryptOpenAlgorithmProvider(&state.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
        (void)::BCryptCreateHash(state.algorithm, &state.hash, nullptr, 0, nullptr, 0, 0);
    }
}

void Sha256::Free::operator()(void* context) const {
    // Taking the pointer back into a unique_ptr frees the struct at the end of the function, after
    // both handles are closed. The hash goes first because it was created from the algorithm
    // provider.
    const std::unique_ptr<HashState> state(static_cast<HashState*>(context));
    if (state->hash != nullptr) {
        (void)::BCryptDestroyHash(state->hash);
    }
    if (state->algorithm != nullptr) {
        (void)::BCryptCloseAlgorithmProvider(state->algorithm, 0);
    }
}

void Sha256::update(std::string_view bytes) {
    // BCrypt takes at most 4 GiB at a time.
    constexpr std::size_t CHUNK = std::size_t{1} << 30;
    // With a 1 GiB chunk, 2.5 GiB of input goes in as 1, 1 and 0.5 GiB; empty input makes no call.
    for (std::size_t offset = 0; offset < bytes.size(); offset += CHUNK) {
        const std::size_t count = std::min(CHUNK, bytes.size() - offset);
        (void)::BCryptHashData(state_of(context_.get()).hash,
                               reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + offset)),
                               static_cast<ULONG>(count), 0);
    }
}

std::string Sha256::hex_digest() {
    std::array<unsigned char, 32> digest{};
    (void)::BCryptFinishHash(state_of(context_.get()).hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return common::hex_lower(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}
#else
Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha256(), nullptr);
}

void Sha256::Free::operator()(void* context) const { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    // OpenSSL reports the length it wrote, 32 bytes for SHA-256, and just that part of the larger
    // buffer becomes the 64 hex digits.
    unsigned int length = 0;
    // Finishing ends the running hash, so every update has to come before this and the digest is
    // taken once per object.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_.get()), digest, &length);
    return common::hex_lower(std::string_view(reinterpret_cast<const char*>(digest), length));
}
#endif

}  // namespace korvel::mdl

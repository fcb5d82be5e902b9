/*
 * Computes HMAC-SHA256 from the hash states after the key's inner and outer pad blocks, which the
 * constructor makes once. mac() streams a message of any length through 64-byte blocks and pads it
 * itself. oneBlock() lays out a message of at most 55 bytes as one padded block, so that macs()
 * can run several such blocks through the group kernel, first the inner pass and then the outer
 * pass.
 */
#include "files/CardHasher.h"

#include "text/ShortCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sodium.h>

namespace cardgen {

namespace {

// Up to this many message bytes leave room in one block for the 0x80 byte and the
// 8-byte length.
constexpr std::size_t kOneBlockMessage = kSha256Block - 9;

// The hash state after one block of the key, each byte XORed with pad.
Sha256Words padded(const HashKey& key, unsigned char pad, Sha256Kernel kernel) noexcept {
    // The 32 key bytes are followed by 32 zero bytes, and each byte is then XORed with pad; with
    // 0x36 and 0x5c these give HMAC's inner and outer states.
    unsigned char block[kSha256Block];
    for (std::size_t i = 0; i < kSha256Block; ++i) {
        block[i] = static_cast<unsigned char>((i < HashKey::kBytes ? key.bytes()[i] : 0) ^ pad);
    }
    Sha256Words state = kSha256Initial;
    sha256Blocks(kernel, state, block, 1);
    sodium_memzero(block, sizeof block);
    return state;
}

// The message's length in bits, the key's block included, at the end of its last block.
void putLength(unsigned char* block, std::uint64_t messageBytes) noexcept {
    // The 64-byte key block is counted because the state already went through it: 25 message bytes
    // give (64 + 25) * 8 = 712 bits, stored big-endian in the block's last eight bytes.
    const std::uint64_t bits = (kSha256Block + messageBytes) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        block[kSha256Block - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

// SHA-256's padding after `used` message bytes of a last block that has room for it.
void pad(unsigned char* block, std::size_t used, std::uint64_t messageBytes) noexcept {
    block[used] = 0x80;
    // Zeroes from just after the 0x80 up to index 55, so with used 55 nothing is zeroed and the
    // length fills bytes 56 to 63.
    std::memset(block + used + 1, 0, kOneBlockMessage - used);
    putLength(block, messageBytes);
}

// The outer hash's only block: the inner digest and the padding of 32 bytes.
void outerBlock(const Sha256Words& inner, unsigned char* block) noexcept {
    sha256Digest(inner, block);
    // The 32-byte digest is the outer message, so its length is (64 + 32) * 8 = 768 bits.
    pad(block, std::tuple_size_v<CardHasher::Mac>, std::tuple_size_v<CardHasher::Mac>);
}

} // namespace

CardHasher::CardHasher(const HashKey& key, Sha256Kernel kernel)
    : inner_(padded(key, 0x36, kernel)), outer_(padded(key, 0x5c, kernel)), kernel_(kernel) {
}

CardHasher::~CardHasher() {
    // Wipes the pad states, because any MAC under the key can be made from them.
    sodium_memzero(inner_.data(), sizeof inner_);
    sodium_memzero(outer_.data(), sizeof outer_);
}

bool CardHasher::oneBlock(std::string_view cardNumber, std::string_view password, Block& block) noexcept {
    // Example: a 16-byte number and an 8-byte password make 25 bytes, within the 55 that fit; all
    // 64 bytes of the block are then written.
    const std::size_t size = cardNumber.size() + 1 + password.size();
    if (size > kOneBlockMessage) {
        return false;
    }
    char* const bytes = reinterpret_cast<char*>(block.data());
    copyShort(bytes, cardNumber.data(), cardNumber.size());
    bytes[cardNumber.size()] = 0;
    copyShort(bytes + cardNumber.size() + 1, password.data(), password.size());
    pad(block.data(), size, size);
    return true;
}

CardHasher::Mac CardHasher::mac(std::string_view cardNumber, std::string_view password) const noexcept {
    Sha256Words state = inner_;
    unsigned char block[kSha256Block];
    std::size_t used = 0;
    const auto feed = [&](const char* bytes, std::size_t size) {
        while (size > 0) {
            // A full block is compressed at once, so after each feed used stays below 64 and
            // block[used] is in range.
            const std::size_t take = std::min(size, kSha256Block - used);
            std::memcpy(block + used, bytes, take);
            used += take;
            bytes += take;
            size -= take;
            if (used == kSha256Block) {
                sha256Blocks(kernel_, state, block, 1);
                used = 0;
            }
        }
    };
    static constexpr char kZero = 0;
    feed(cardNumber.data(), cardNumber.size());
    feed(&kZero, 1);
    feed(password.data(), password.size());
    const std::size_t messageBytes = cardNumber.size() + 1 + password.size();
    if (used > kOneBlockMessage) {
        // No room left for the length: it goes in a block of its own.
        block[used] = 0x80;
        std::memset(block + used + 1, 0, kSha256Block - used - 1);
        sha256Blocks(kernel_, state, block, 1);
        // Everything but the last eight bytes of the length block is zero; putLength fills those
        // eight.
        std::memset(block, 0, kSha256Block - 8);
        putLength(block, messageBytes);
    } else {
        pad(block, used, messageBytes);
    }
    sha256Blocks(kernel_, state, block, 1);
    return outerMac(state);
}

CardHasher::Mac CardHasher::outerMac(const Sha256Words& inner) const noexcept {
    unsigned char block[kSha256Block];
    outerBlock(inner, block);
    Sha256Words state = outer_;
    sha256Blocks(kernel_, state, block, 1);
    Mac result;
    sha256Digest(state, result.data());
    return result;
}

void CardHasher::macs(std::span<const Block> blocks, Mac* macs) const noexcept {
    std::size_t i = 0;
    // Whole groups of kSha256Group blocks go through the group kernel and the rest go one at a
    // time below; with a group of four, 10 blocks make two groups and two single cards.
    for (; i + kSha256Group <= blocks.size(); i += kSha256Group) {
        Sha256Words states[kSha256Group];
        Sha256Words* stateOf[kSha256Group];
        Block outer[kSha256Group];
        const unsigned char* blockOf[kSha256Group];
        for (std::size_t j = 0; j < kSha256Group; ++j) {
            states[j] = inner_;
            stateOf[j] = &states[j];
            blockOf[j] = blocks[i + j].data();
        }
        sha256BlockGroup(kernel_, stateOf, blockOf);
        for (std::size_t j = 0; j < kSha256Group; ++j) {
            outerBlock(states[j], outer[j].data());
            // The same state slots and pointers serve the outer pass: each state now starts from
            // the outer pad state and takes its padded inner digest as its block.
            states[j] = outer_;
            blockOf[j] = outer[j].data();
        }
        sha256BlockGroup(kernel_, stateOf, blockOf);
        for (std::size_t j = 0; j < kSha256Group; ++j) {
            sha256Digest(states[j], macs[i + j].data());
        }
    }
    for (; i < blocks.size(); ++i) {
        Sha256Words state = inner_;
        sha256Blocks(kernel_, state, blocks[i].data(), 1);
        macs[i] = outerMac(state);
    }
}

} // namespace cardgen

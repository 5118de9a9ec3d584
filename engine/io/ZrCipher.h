#pragma once
// The engine's symmetric cipher and its 160-bit digest.
//
// `ZrCipher` is Blowfish (64-bit blocks, 16 rounds, tables from the digits of
// pi) in electronic-codebook mode: every 8-byte block is enciphered on its
// own, so any block can be deciphered alone, which the cipher streams use to
// seek. It serves the cipher streams and the enciphered archives.
//
// Byte order: a data block is two 32-bit words read in little-endian order
// (the first four bytes are the left half) and stored back the same way, while
// the key enters the schedule in big-endian groups of four bytes as in the
// published algorithm. Data written by the engine reads back only through a
// cipher that keeps both rules.
//
//   ZrCipher cipher;            // starts with the default key, no schedule yet
//   cipher.setKey(key);         // the text is not copied: it must outlive the schedule calls
//   cipher.schedule();
//   uint32_t n = cipher.encrypt(src, dst, size);   // n = size rounded up to 8
//
// Cost: a schedule is 521 block encryptions and two allocations from the
// global heap (allocator slot 1). One object belongs to one thread at a time.

#include <cstdint>

class ZrCipher {
public:
    /// The values this product chooses for the cipher. They are the same everywhere:
    /// change them only at start-up, before any cipher or digest is used.
    struct Settings {
        static constexpr uint32_t KEY_LENGTH = 20;
        /// The key text of a new cipher: 20 printable characters and a terminator.
        char mDefaultKey[KEY_LENGTH + 1];
        /// The digest's five initial state words.
        uint32_t mDigestInit[5];
        /// The digest's round constants, one for each group of 20 rounds.
        uint32_t mDigestRound[4];
    };
    /// The values the settings start with.
    static constexpr Settings DEFAULT_SETTINGS = {
        "ZrEngineCipherKey#01",
        {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u},
        {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u},
    };
    /// The settings in force.
    static Settings sSettings;

    static constexpr uint32_t BLOCK_SIZE = 8;
    static constexpr uint32_t P_WORDS = 18;
    static constexpr uint32_t S_WORDS = 1024;

    /// Key = the default key of the settings; no schedule.
    ZrCipher();
    /// Frees both tables through the global heap.
    virtual ~ZrCipher();
    ZrCipher(const ZrCipher&) = delete;
    ZrCipher& operator=(const ZrCipher&) = delete;

    /// Stores the pointer to a zero-terminated key and its length; the text is not copied.
    void setKey(const char* key);
    /// Builds the P-array and S-boxes for the current key, replacing earlier ones.
    /// False (and no schedule) for an empty key or when the global heap refuses.
    [[nodiscard]] bool schedule();
    /// True once a schedule exists.
    bool hasSchedule() const { return mpP && mpS; }

    /// One block in place; needs a schedule.
    void encryptBlock(uint32_t& left, uint32_t& right) const;
    void decryptBlock(uint32_t& left, uint32_t& right) const;

    /// Enciphers `length` bytes; a final partial block is padded with zeros. Returns the
    /// length rounded up to a multiple of 8, all of which is written to `dst` (which may be
    /// `src`). Returns 0 and writes nothing without a schedule or when the rounded length
    /// does not fit 32 bits.
    uint32_t encrypt(const void* src, void* dst, uint32_t length) const;
    /// Deciphers: `src` holds `length` rounded up to 8 bytes; exactly `length` bytes are
    /// written (`dst` may be `src`). Writes nothing without a schedule.
    void decrypt(const void* src, void* dst, uint32_t length) const;

    /// The 160-bit digest of `length` bytes into five words.
    static void digest(const void* data, uint32_t length, uint32_t result[5]);

    const char* getKey() const { return mpKey; }
    uint32_t getKeyLength() const { return mKeyLength; }
    /// The tables of the current schedule, or null.
    const uint32_t* getPArray() const { return mpP; }
    const uint32_t* getSBoxes() const { return mpS; }

private:
    uint32_t f(uint32_t x) const;
    /// One block through the 16 rounds, forwards or backwards.
    void runBlock(uint32_t& left, uint32_t& right, bool decrypt) const;
    /// Whole blocks of a buffer in little-endian word order, then the partial one.
    void runBuffer(const uint8_t* in, uint8_t* out, uint32_t length, bool decrypt) const;
    void freeTables();

    const char* mpKey = nullptr;
    uint32_t mKeyLength = 0;
    uint32_t* mpP = nullptr;
    uint32_t* mpS = nullptr;
};

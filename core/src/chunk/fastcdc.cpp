#include "chunk/fastcdc.hpp"

#include <openssl/evp.h>

#include "base/error.hpp"

namespace tarvex {

namespace {

GearTables build_gear_tables() {
    GearTables t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned char msg[64];
        for (unsigned char& c : msg) c = static_cast<unsigned char>(b);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_Digest(msg, sizeof msg, md, &len, EVP_md5(), nullptr) != 1 || len < 8) fatal("md5 hesaplanamadı");
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 8) | md[k];
        t.gear[b] = v;
        t.gear_ls[b] = v << 1;
    }
    return t;
}

// Scans steps [i, end) of two bytes each; returns the cut or 0 when none hit.
// The hash is carried in and out so that the two mask phases share it.
template <std::uint64_t MaskLs, std::uint64_t Mask>
inline std::size_t scan(const unsigned char* p, std::size_t& i, std::size_t end, std::uint64_t& hash,
                        const std::uint64_t* gear, const std::uint64_t* gear_ls) {
    std::uint64_t h = hash;
    std::size_t k = i;
    // Unrolled by four steps; the loop test and the index update are the
    // only overhead besides the table lookups.
    for (; k + 4 <= end; k += 4) {
        const unsigned char* q = p + 2 * k;
        h = (h << 2) + gear_ls[q[0]];
        if (!(h & MaskLs)) return 2 * k;
        h += gear[q[1]];
        if (!(h & Mask)) return 2 * k + 1;
        h = (h << 2) + gear_ls[q[2]];
        if (!(h & MaskLs)) return 2 * k + 2;
        h += gear[q[3]];
        if (!(h & Mask)) return 2 * k + 3;
        h = (h << 2) + gear_ls[q[4]];
        if (!(h & MaskLs)) return 2 * k + 4;
        h += gear[q[5]];
        if (!(h & Mask)) return 2 * k + 5;
        h = (h << 2) + gear_ls[q[6]];
        if (!(h & MaskLs)) return 2 * k + 6;
        h += gear[q[7]];
        if (!(h & Mask)) return 2 * k + 7;
    }
    for (; k < end; ++k) {
        const std::size_t a = 2 * k;
        h = (h << 2) + gear_ls[p[a]];
        if (!(h & MaskLs)) return a;
        h += gear[p[a + 1]];
        if (!(h & Mask)) return a + 1;
    }
    i = k;
    hash = h;
    return 0;
}

}  // namespace

const GearTables& gear_tables() {
    static const GearTables tables = build_gear_tables();
    return tables;
}

std::size_t fastcdc_cut(std::span<const unsigned char> rest) {
    const std::size_t len = rest.size();
    if (len <= CHUNK_MIN_SIZE) return len;
    std::size_t limit = len;
    std::size_t center = CHUNK_AVG_SIZE;
    if (len > CHUNK_MAX_SIZE)
        limit = CHUNK_MAX_SIZE;
    else if (len < CHUNK_AVG_SIZE)
        center = len;

    const GearTables& t = gear_tables();
    const unsigned char* p = rest.data();
    std::uint64_t hash = 0;
    std::size_t i = CHUNK_MIN_SIZE / 2;
    // A cut is never at 0 (scanning starts past the minimum), so 0 means "none".
    if (std::size_t cut = scan<MASK_S_LS, MASK_S>(p, i, center / 2, hash, t.gear.data(), t.gear_ls.data())) return cut;
    if (std::size_t cut = scan<MASK_L_LS, MASK_L>(p, i, limit / 2, hash, t.gear.data(), t.gear_ls.data())) return cut;
    return limit;
}

}  // namespace tarvex

/*
 * Builds a zip archive through libzip from entries held in memory. A name ending in a slash with
 * no content becomes a folder; anything else becomes a file.
 */
#include "support/zip_builder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

namespace tarvex::testing {

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr) << "zip_open " << err;
    for (const ZipEntry& e : entries) {
        zip_int64_t index = -1;
        if (!e.name.empty() && e.name.back() == '/' && e.content.empty()) {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The source points into e.content without copying it, and libzip reads it only at
            // zip_close, so the entries must live unchanged until then.
            zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
            ASSERT_NE(src, nullptr);
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
            if (index < 0) zip_source_free(src);
        }
        ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(za);
        if (e.stored) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // Unix modes sit in the upper 16 bits of the attributes: 0x81A4 becomes 0x81A40000.
        if (e.mode != 0)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, e.mode << 16);
    }
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

}  // namespace tarvex::testing

#pragma once
// What the shard web site answers: the news reply with its items and the
// online status, decoded strictly and written back for the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex {

struct Duyuru {
    std::string date;
    std::string title;
    std::optional<std::string> summary;
    std::optional<std::string> image;
    std::optional<std::string> url;
    bool operator==(const Duyuru&) const = default;
};

struct DuyuruYaniti {
    std::vector<Duyuru> items;
    bool operator==(const DuyuruYaniti&) const = default;
};

struct Durum {
    std::optional<std::uint32_t> online;
    std::optional<bool> up;
    bool operator==(const Durum&) const = default;
};

// Each decodes a whole response body; the error is the JSON reader's message
// with its line and column.
Result<DuyuruYaniti> decode_duyuru_yaniti(std::string_view body);
Result<Durum> decode_durum(std::string_view body);

// Compact JSON for the page: every key always present, in declaration order.
std::string news_json(const std::vector<Duyuru>& items);
std::string status_json(const std::optional<Durum>& status);

}  // namespace tarvex

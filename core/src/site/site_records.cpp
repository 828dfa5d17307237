#include "site/site_records.hpp"

#include "lib/json_reader.hpp"
#include "lib/json_writer.hpp"

namespace tarvex {

namespace {

constexpr json::FieldSpec DUYURU_FIELDS[] = {
    {"date", true}, {"title", true}, {"summary", false}, {"image", false}, {"url", false},
};
constexpr json::RecordSpec DUYURU{"Duyuru", DUYURU_FIELDS};

constexpr json::FieldSpec YANIT_FIELDS[] = {{"items", false}};
constexpr json::RecordSpec YANIT{"DuyuruYaniti", YANIT_FIELDS};

constexpr json::FieldSpec DURUM_FIELDS[] = {{"online", false}, {"up", false}};
constexpr json::RecordSpec DURUM{"Durum", DURUM_FIELDS};

Status read_duyuru(json::Reader& r, Duyuru& d) {
    return r.read_record(DUYURU, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(d.date);
            case 1: return r.read_string(d.title);
            case 2: return r.read_optional_string(d.summary);
            case 3: return r.read_optional_string(d.image);
            default: return r.read_optional_string(d.url);
        }
    });
}

Status read_yanit(json::Reader& r, DuyuruYaniti& y) {
    return r.read_record(YANIT, [&](std::size_t) -> Status {
        y.items.clear();
        return r.read_seq([&]() -> Status {
            Duyuru d;
            if (auto s = read_duyuru(r, d); !s) return s;
            y.items.push_back(std::move(d));
            return {};
        });
    });
}

Status read_durum(json::Reader& r, Durum& d) {
    return r.read_record(DURUM, [&](std::size_t i) -> Status {
        if (i == 0) return r.read_optional(d.online, [&](std::uint32_t& v) { return r.read_uint(v); });
        return r.read_optional(d.up, [&](bool& v) { return r.read_bool(v); });
    });
}

template <class T, class F>
Result<T> decode_whole(std::string_view body, F read) {
    json::Reader r(body);
    T out;
    if (auto s = read(r, out); !s) return std::unexpected(std::move(s.error()));
    if (auto s = r.finish(); !s) return std::unexpected(std::move(s.error()));
    return out;
}

}  // namespace

Result<DuyuruYaniti> decode_duyuru_yaniti(std::string_view body) {
    return decode_whole<DuyuruYaniti>(body, read_yanit);
}

Result<Durum> decode_durum(std::string_view body) { return decode_whole<Durum>(body, read_durum); }

std::string news_json(const std::vector<Duyuru>& items) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_array();
    for (const Duyuru& d : items) {
        w.begin_object();
        w.key("date");
        w.string(d.date);
        w.key("title");
        w.string(d.title);
        w.key("summary");
        w.optional_string(d.summary);
        w.key("image");
        w.optional_string(d.image);
        w.key("url");
        w.optional_string(d.url);
        w.end_object();
    }
    w.end_array();
    return std::move(w).take();
}

std::string status_json(const std::optional<Durum>& status) {
    json::Writer w(json::Writer::Layout::Compact);
    if (!status) {
        w.null();
        return std::move(w).take();
    }
    w.begin_object();
    w.key("online");
    if (status->online) w.uint(*status->online);
    else w.null();
    w.key("up");
    if (status->up) w.boolean(*status->up);
    else w.null();
    w.end_object();
    return std::move(w).take();
}

}  // namespace tarvex

// TEMPORARY stub until the strict reader lands.
#include "site/site_records.hpp"
#include <nlohmann/json.hpp>
namespace tarvex {
Result<DuyuruYaniti> decode_duyuru_yaniti(std::string_view body) {
    try {
        auto j = nlohmann::json::parse(body);
        DuyuruYaniti r;
        if (j.is_object() && j.contains("items"))
            for (auto& i : j["items"]) {
                Duyuru d{i.at("date").get<std::string>(), i.at("title").get<std::string>(), {}, {}, {}};
                if (i.contains("summary") && !i["summary"].is_null()) d.summary = i["summary"].get<std::string>();
                r.items.push_back(d);
            }
        return r;
    } catch (const std::exception& e) { return fail(e.what()); }
}
Result<Durum> decode_durum(std::string_view body) {
    try {
        auto j = nlohmann::json::parse(body);
        if (!j.is_object() && !j.is_array()) return fail("type");
        Durum d;
        if (j.is_array() && j.size() > 0) d.online = j[0].get<std::uint32_t>();
        if (j.is_object() && j.contains("online")) { if (j["online"].get<long>() < 0) return fail("neg"); d.online = j["online"].get<std::uint32_t>(); }
        if (j.is_object() && j.contains("up")) d.up = j["up"].get<bool>();
        return d;
    } catch (const std::exception& e) { return fail(e.what()); }
}
std::string news_json(const std::vector<Duyuru>&) { return "[]"; }
std::string status_json(const std::optional<Durum>&) { return "null"; }
}

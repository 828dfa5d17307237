/*
 * Fetches the news, limited to NEWS_LIMIT, and the status from the given site and returns each as
 * JSON text.
 */
#include "main/site_commands.hpp"

#include "site/site_client.hpp"
#include "site/site_records.hpp"

namespace tarvex {

std::string duyurular_command(const std::string& site, const std::string& dil) {
    return news_json(fetch_news(site, dil, NEWS_LIMIT));
}

std::string sunucu_durumu_command(const std::string& site, const std::string& dil) {
    return status_json(fetch_status(site, dil));
}

}  // namespace tarvex

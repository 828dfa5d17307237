/*
 * Compares the current manifest with what is installed and reports the work left as one JSON
 * reply. pending_update supplies the manifest and the file plan, preflight adds the verdict on the
 * ClassicUO artifact, and preflight_json writes the result once the launcher lock is gone.
 */
#include "main/preflight.hpp"

#include "base/json_writer.hpp"
#include "sync/classicuo_install.hpp"
#include "sync/pending_update.hpp"

namespace tarvex {

Result<PreflightReply> preflight(Launcher& launcher) {
    auto pending = TRY(pending_update(launcher));
    const Manifest& manifest = pending.manifest;
    const UpdatePlan& plan = pending.plan;

    PreflightReply r;
    if (auto artifact = pick_artifact(manifest)) {
        // Judged from the recorded digest alone, byte for byte.
        r.cuo_needed = artifact->sha256 != launcher.state.cuo_sha;
        // A matching digest gives 0; with a different digest and an artifact of 5000 bytes this is
        // 5000.
        r.cuo_bytes = r.cuo_needed ? artifact->size : 0;
    } else {
        // With no artifact to compare, ClassicUO counts as needed at size 0, so up_to_date stays
        // false even when no file is planned.
        r.cuo_needed = true;
        r.cuo_bytes = 0;
    }
    r.shard = manifest.shard;
    // A host in the config wins here, while r.shard.host keeps the manifest's value, so the reply
    // can carry two different hosts.
    r.host = launcher.config.shard_host.value_or(manifest.shard.host);
    r.generated = manifest.generated;
    r.files = plan.files;
    r.chunks = plan.chunks;
    r.bytes = plan.download_bytes;
    r.reused = plan.local_bytes;
    r.cuo_version = manifest.classicuo.version;
    // Decided by the file list, not by r.bytes: one planned file makes this false even if nothing
    // has to be downloaded for it.
    r.up_to_date = !r.cuo_needed && r.files.empty();
    return r;
}

namespace {

void optional_member(json::Writer& w, const char* key, const std::optional<std::string>& v) {
    if (!v) return;
    w.key(key);
    w.string(*v);
}

// The calls stand in key order, optional members included, so a new member belongs at its
// alphabetical place.
void shard_json(json::Writer& w, const Shard& s) {
    w.begin_object();
    w.key("client_version");
    w.string(s.client_version);
    optional_member(w, "discord", s.discord);
    w.key("encryption");
    w.uint(s.encryption);
    w.key("host");
    w.string(s.host);
    optional_member(w, "link_color", s.link_color);
    w.key("name");
    w.string(s.name);
    optional_member(w, "news_url", s.news_url);
    w.key("port");
    w.uint(s.port);
    optional_member(w, "website", s.website);
    w.end_object();
}

}  // namespace

std::string preflight_json(const PreflightReply& r) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("bytes");
    w.uint(r.bytes);
    w.key("chunks");
    w.uint(r.chunks);
    w.key("cuo_bytes");
    w.uint(r.cuo_bytes);
    w.key("cuo_needed");
    w.boolean(r.cuo_needed);
    w.key("cuo_version");
    w.string(r.cuo_version);
    w.key("files");
    w.begin_array();
    for (const std::string& f : r.files) w.string(f);
    w.end_array();
    w.key("generated");
    w.string(r.generated);
    w.key("host");
    w.string(r.host);
    w.key("reused");
    w.uint(r.reused);
    w.key("shard");
    shard_json(w, r.shard);
    w.key("up_to_date");
    w.boolean(r.up_to_date);
    w.end_object();
    return std::move(w).take();
}

Result<std::string> preflight_command(AppState& state) {
    // The lambda limits the lock to preflight itself; TRY stands outside it, so an error leaves
    // the whole command.
    const PreflightReply reply = TRY([&] {
        std::lock_guard lock(state.launcher_lock);
        return preflight(state.launcher);
    }());
    return preflight_json(reply);
}

}  // namespace tarvex

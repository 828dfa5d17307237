#include "shell/shell_scripts.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace tarvex::shell {

namespace {

// Calls go out as the run's bridge key followed by one JSON text {cmd, args};
// the reply is a text whose first character says resolved ('r') or rejected
// ('e'), followed by the JSON value. Events come in through deliver(), called
// by the native side.
//
// The key lives only in this closure of the top frame's script: the channel
// itself is visible to every frame, but the native side refuses a message
// without the key, so no other frame reaches a command. What the key passes
// through is taken before the page's own scripts run.
constexpr const char* CHANNEL_SCRIPT = R"JS((function () {
  'use strict';
  if (window.__tarvexShellCore || window.top !== window) return;
  const KEY = '@TARVEX_BRIDGE_KEY@';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.tarvexShell) return;
  const channel = handlers.tarvexShell;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  function invoke(name, args) {
    return new Promise(function (resolve, reject) {
      let text;
      try {
        text = KEY + stringify({ cmd: String(name), args: args === undefined ? {} : args });
      } catch (e) {
        reject(String(e));
        return;
      }
      post(text).then(function (reply) {
        let value;
        try {
          value = parse(reply.slice(1));
        } catch (e) {
          reject(String(e));
          return;
        }
        if (reply[0] === 'r') resolve(value); else reject(value);
      }, function (e) {
        reject(String((e && e.message) || e));
      });
    });
  }
  const listeners = new Map();
  let nextId = 1;
  function listen(event, handler) {
    const id = nextId++;
    return invoke('event|listen', { event: event, handler: id }).then(function () {
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return function unlisten() {
        const set = listeners.get(event);
        if (set) set.delete(id);
        return invoke('event|unlisten', { event: event, eventId: id });
      };
    });
  }
  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const [id, handler] of Array.from(set)) {
      try { handler({ event: event, id: id, payload: payload }); } catch (e) { console.error(e); }
    }
  }
  Object.defineProperty(window, '__tarvexShellCore', {
    value: Object.freeze({ invoke: invoke, listen: listen, deliver: deliver })
  });
})();
)JS";

constexpr const char* GLOBAL_SCRIPT = R"JS((function () {
  'use strict';
  const core = window.__tarvexShellCore;
  if (!core || window.tarvexShell) return;
  function op(name) {
    return function () { return core.invoke(name, {}); };
  }
  const shell = {
    core: Object.freeze({ invoke: core.invoke, listen: core.listen }),
    window: Object.freeze({
      minimize: op('window|minimize'),
      close: op('window|close'),
      startDragging: op('window|start_dragging'),
      toggleMaximize: op('window|internal_toggle_maximize')
    }),
    dialog: Object.freeze({
      open: function (options) { return core.invoke('dialog|open', { options: options || {} }); }
    }),
    updater: Object.freeze({
      check: op('updater|check'),
      download: op('updater|download'),
      install: op('updater|install'),
      downloadAndInstall: op('updater|download_and_install')
    })
  };
  Object.defineProperty(window, 'tarvexShell', { value: Object.freeze(shell), enumerable: true });
  // Only the element that carries the attribute drags, not its children.
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0) return;
    const t = e.target;
    if (!(t instanceof Element) || !t.hasAttribute('data-shell-drag-region')) return;
    e.preventDefault();
    core.invoke(e.detail === 2 ? 'window|internal_toggle_maximize' : 'window|start_dragging', {})
      .catch(function () {});
  });
})();
)JS";

}  // namespace

std::string with_bridge_key(std::string_view script, std::string_view key) {
    std::string out(script);
    const auto at = out.find(BRIDGE_KEY_PLACEHOLDER);
    if (at != std::string::npos) out.replace(at, BRIDGE_KEY_PLACEHOLDER.size(), key);
    return out;
}

const std::vector<std::string>& shell_scripts() {
    static const std::vector<std::string> scripts{CHANNEL_SCRIPT, GLOBAL_SCRIPT};
    return scripts;
}

std::string script_hash(std::string_view script) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
    unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::vector<std::string> shell_script_hashes() {
    std::vector<std::string> out;
    for (const auto& s : shell_scripts()) out.push_back(script_hash(s));
    return out;
}

}  // namespace tarvex::shell

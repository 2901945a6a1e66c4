/*
 * Serves the embedded, Brotli-compressed assets by path: find locates the entry, decompress
 * restores its bytes, and serve builds the response, adding a content policy with script hashes to
 * HTML pages.
 */
#include "config/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "config/csp.h"

namespace larkspur::config {

const assets::EmbeddedAsset* AssetStore::find(std::string_view path) const {
    const auto* first = table_;
    const auto* last = table_ + count_;
    // Binary search, so the table must be sorted by path in byte order.
    const auto* it = std::lower_bound(first, last, path,
                                      [](const assets::EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    if (it == last || std::string_view(it->path) != path) return nullptr;
    return it;
}

std::optional<std::string> AssetStore::decompress(const assets::EmbeddedAsset& a) {
    std::string out(a.raw_size, '\0');
    size_t n = a.raw_size;
    if (a.raw_size == 0) return out;
    // n is the buffer size going in and the written size coming out; any size other than raw_size
    // is treated as damage.
    if (BrotliDecoderDecompress(a.size, a.data, &n, reinterpret_cast<uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        n != a.raw_size)
        return std::nullopt;
    return out;
}

AssetResponse AssetStore::serve(std::string_view path, const std::string& policy) const {
    AssetResponse r;
    const auto* a = find(path);
    if (!a) {
        r.status = 404;
        r.mime = "text/plain; charset=utf-8";
        r.body = "not found";
        return r;
    }
    auto bytes = decompress(*a);
    if (!bytes) {
        r.status = 500;
        r.mime = "text/plain; charset=utf-8";
        r.body = "damaged asset";
        return r;
    }
    r.status = 200;
    r.mime = a->mime;
    r.body = std::move(*bytes);
    if (r.mime.rfind("text/html", 0) == 0) {
        // The injected scripts' hashes apply to every HTML page, plus any hashes listed for this
        // path.
        std::vector<std::string> hashes = asset_script_hashes;
        if (auto it = page_script_hashes.find(std::string(path)); it != page_script_hashes.end())
            hashes.insert(hashes.end(), it->second.begin(), it->second.end());
        r.csp = policy_with_script_hashes(policy, hashes);
    }
    return r;
}

AssetStore embedded_asset_store() {
    AssetStore s(assets::kEmbeddedAssets, assets::kEmbeddedAssetCount);
    // An empty list, so /index.html gets only the injected scripts' hashes.
    s.page_script_hashes["/index.html"] = {};
    return s;
}

}  // namespace larkspur::config

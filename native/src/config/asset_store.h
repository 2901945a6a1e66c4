#pragma once
// The embedded UI files: looked up by path, decompressed when the page asks for one.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.h"

namespace larkspur::config {

struct AssetResponse {
    int status = 404;
    std::string mime;
    std::string body;                // decompressed bytes
    std::optional<std::string> csp;  // the policy header, for pages
};

class AssetStore {
public:
    AssetStore() = default;
    AssetStore(const assets::EmbeddedAsset* table, std::size_t count) : table_(table), count_(count) {}

    // The table is sorted by path (the embedder writes it so).
    const assets::EmbeddedAsset* find(std::string_view path) const;
    std::size_t size() const { return count_; }
    const assets::EmbeddedAsset* begin() const { return table_; }
    const assets::EmbeddedAsset* end() const { return table_ + count_; }

    // The asset's bytes, or nothing when the stream is damaged.
    static std::optional<std::string> decompress(const assets::EmbeddedAsset& a);

    // Serves one request path of the application's origin. Pages get `policy` plus the page hashes.
    AssetResponse serve(std::string_view path, const std::string& policy) const;

    // Hashes of the shell's injected scripts ('sha256-…'), for every page; and per page (none for "/index.html").
    std::vector<std::string> asset_script_hashes;
    std::map<std::string, std::vector<std::string>> page_script_hashes;

private:
    const assets::EmbeddedAsset* table_ = nullptr;
    std::size_t count_ = 0;
};

// The store the build embedded.
AssetStore embedded_asset_store();

}  // namespace larkspur::config

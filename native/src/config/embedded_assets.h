#pragma once
// The UI build, embedded at build time: each file one Brotli stream, sorted by path; and the script the
// shell injects as the page's transport.
#include <cstddef>

namespace larkspur::assets {

struct EmbeddedAsset {
    const char* path;  // "/index.html", "/assets/…"
    const unsigned char* data;
    std::size_t size;      // compressed bytes
    std::size_t raw_size;  // bytes after decompression
    const char* mime;
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

// The page's transport (src/config/transport.js), byte for byte and NUL-terminated.
extern const char kTransportScript[];
extern const std::size_t kTransportScript_size;

}  // namespace larkspur::assets

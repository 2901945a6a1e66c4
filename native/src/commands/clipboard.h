/*
 * Declares the check for an image on the clipboard.
 */
#pragma once
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

Result<bool> clipboard_has_image(platform::App& app);

}  // namespace larkspur
